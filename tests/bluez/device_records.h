#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace vornik::bluez {

// Attribute lists of real kinds of devices, written out from the SDP data element rules: each
// attribute is its ID (09 = 16-bit unsigned) and its value. 35 nn opens a sequence of nn bytes,
// 36 nnnn one with a 16-bit length; 19 is a 16-bit UUID, 1C a 128-bit one, 25 nn a text,
// 08/09/0A unsigned numbers of 1, 2 and 4 bytes.
inline std::vector<std::uint8_t> Join(std::initializer_list<std::initializer_list<std::uint8_t>> lines) {
  std::vector<std::uint8_t> bytes;
  for (const auto& line : lines) bytes.insert(bytes.end(), line.begin(), line.end());
  return bytes;
}

// A GPS receiver's serial port on RFCOMM channel 2.
inline std::vector<std::uint8_t> GpsSerialPortRecord() {
  return Join({
      {0x35, 0x30},                                         // record: 48 bytes
      {0x09, 0x00, 0x00, 0x0A, 0x00, 0x01, 0x00, 0x00},     // handle 0x00010000
      {0x09, 0x00, 0x01, 0x35, 0x03, 0x19, 0x11, 0x01},     // classes: Serial Port
      {0x09, 0x00, 0x04, 0x35, 0x0C},                       // protocol descriptors:
      {0x35, 0x03, 0x19, 0x01, 0x00},                       //   L2CAP
      {0x35, 0x05, 0x19, 0x00, 0x03, 0x08, 0x02},           //   RFCOMM channel 2
      {0x09, 0x01, 0x00, 0x25, 0x0A,                        // name "GPS Serial"
       'G', 'P', 'S', ' ', 'S', 'e', 'r', 'i', 'a', 'l'},
  });
}

// A phone's Object Push, its texts in ISO 8859-1 after its language base.
inline std::vector<std::uint8_t> PhoneObjectPushRecord() {
  return Join({
      {0x35, 0x4B},                                         // record: 75 bytes
      {0x09, 0x00, 0x00, 0x0A, 0x00, 0x01, 0x00, 0x01},     // handle 0x00010001
      {0x09, 0x00, 0x01, 0x35, 0x03, 0x19, 0x11, 0x05},     // classes: OBEX Object Push
      {0x09, 0x00, 0x04, 0x35, 0x11},                       // protocol descriptors:
      {0x35, 0x03, 0x19, 0x01, 0x00},                       //   L2CAP
      {0x35, 0x05, 0x19, 0x00, 0x03, 0x08, 0x09},           //   RFCOMM channel 9
      {0x35, 0x03, 0x19, 0x00, 0x08},                       //   OBEX
      {0x09, 0x00, 0x06, 0x35, 0x09,                        // language base: "de",
       0x09, 0x64, 0x65, 0x09, 0x00, 0x04, 0x09, 0x01, 0x00},  //   ISO 8859-1, at 0x0100
      {0x09, 0x01, 0x00, 0x25, 0x07,                        // name "Blätter" in ISO 8859-1
       'B', 'l', 0xE4, 't', 't', 'e', 'r'},
      {0x09, 0x03, 0x03, 0x35, 0x06,                        // formats: vCard 2.1, vCard 3.0,
       0x08, 0x01, 0x08, 0x02, 0x08, 0x06},                 //   vMessage
  });
}

// A printer's Hardcopy Cable Replacement print service: the control channel in the protocol
// descriptor list, data and notification in the additional lists.
inline std::vector<std::uint8_t> PrinterHcrpRecord() {
  return Join({
      {0x35, 0x56},                                         // record: 86 bytes
      {0x09, 0x00, 0x00, 0x0A, 0x00, 0x01, 0x00, 0x02},     // handle 0x00010002
      {0x09, 0x00, 0x01, 0x35, 0x03, 0x19, 0x11, 0x26},     // classes: HCR Print
      {0x09, 0x00, 0x04, 0x35, 0x0D},                       // protocol descriptors:
      {0x35, 0x06, 0x19, 0x01, 0x00, 0x09, 0x10, 0x03},     //   L2CAP PSM 0x1003
      {0x35, 0x03, 0x19, 0x00, 0x12},                       //   Hardcopy Control Channel
      {0x09, 0x00, 0x0D, 0x35, 0x1E},                       // additional descriptor lists:
      {0x35, 0x0D},                                         //   one:
      {0x35, 0x06, 0x19, 0x01, 0x00, 0x09, 0x10, 0x01},     //     L2CAP PSM 0x1001
      {0x35, 0x03, 0x19, 0x00, 0x14},                       //     Hardcopy Data Channel
      {0x35, 0x0D},                                         //   two:
      {0x35, 0x06, 0x19, 0x01, 0x00, 0x09, 0x10, 0x05},     //     L2CAP PSM 0x1005
      {0x35, 0x03, 0x19, 0x00, 0x16},                       //     Hardcopy Notification
      {0x09, 0x01, 0x00, 0x25, 0x05, 'D', 'r', 'u', 'c', 'k'},  // name "Druck"
      {0x09, 0x01, 0x02, 0x25, 0x02, 'H', 'P'},             // provider "HP"
  });
}

// A keyboard's HID service: L2CAP only, on PSM 0x0011.
inline std::vector<std::uint8_t> KeyboardHidRecord() {
  return Join({
      {0x35, 0x22},                                         // record: 34 bytes
      {0x09, 0x00, 0x00, 0x0A, 0x00, 0x01, 0x00, 0x03},     // handle 0x00010003
      {0x09, 0x00, 0x01, 0x35, 0x03, 0x19, 0x11, 0x24},     // classes: HID
      {0x09, 0x00, 0x04, 0x35, 0x0D},                       // protocol descriptors:
      {0x35, 0x06, 0x19, 0x01, 0x00, 0x09, 0x00, 0x11},     //   L2CAP PSM 0x0011
      {0x35, 0x03, 0x19, 0x00, 0x11},                       //   HIDP
  });
}

// A 128-bit service class on RFCOMM channel 5, with a description and no name.
inline std::vector<std::uint8_t> OwnPrinterPortRecord() {
  return Join({
      {0x35, 0x3A},                                         // record: 58 bytes
      {0x09, 0x00, 0x00, 0x0A, 0x00, 0x01, 0x00, 0x04},     // handle 0x00010004
      {0x09, 0x00, 0x01, 0x35, 0x11, 0x1C,                  // classes: a 128-bit UUID
       0x71, 0xB4, 0xE2, 0xC6, 0x3A, 0x5D, 0x11, 0xD4,
       0x9F, 0x27, 0x00, 0x40, 0xF4, 0xA1, 0xC2, 0xB7},
      {0x09, 0x00, 0x04, 0x35, 0x0C},                       // protocol descriptors:
      {0x35, 0x03, 0x19, 0x01, 0x00},                       //   L2CAP
      {0x35, 0x05, 0x19, 0x00, 0x03, 0x08, 0x05},           //   RFCOMM channel 5
      {0x09, 0x01, 0x01, 0x25, 0x06, 'L', 'P', 'T', '-', 'G', 'W'},  // description "LPT-GW"
  });
}

// A data logger's second serial port, with the same service class as the first, on RFCOMM
// channel 7.
inline std::vector<std::uint8_t> LoggerSerialPortRecord() {
  return Join({
      {0x35, 0x2C},                                         // record: 44 bytes
      {0x09, 0x00, 0x00, 0x0A, 0x00, 0x01, 0x00, 0x05},     // handle 0x00010005
      {0x09, 0x00, 0x01, 0x35, 0x03, 0x19, 0x11, 0x01},     // classes: Serial Port
      {0x09, 0x00, 0x04, 0x35, 0x0C},                       // protocol descriptors:
      {0x35, 0x03, 0x19, 0x01, 0x00},                       //   L2CAP
      {0x35, 0x05, 0x19, 0x00, 0x03, 0x08, 0x07},           //   RFCOMM channel 7
      {0x09, 0x01, 0x00, 0x25, 0x06, 'L', 'o', 'g', 'g', 'e', 'r'},  // name "Logger"
  });
}

// The attribute lists of a device with two serial ports and an Object Push: a sequence of
// 50 + 46 + 77 = 173 = 0xAD bytes.
inline std::vector<std::uint8_t> TwoSerialPortsAndObjectPush() {
  std::vector<std::uint8_t> lists = {0x35, 0xAD};
  for (const auto& record : {GpsSerialPortRecord(), LoggerSerialPortRecord(), PhoneObjectPushRecord()}) {
    lists.insert(lists.end(), record.begin(), record.end());
  }
  return lists;
}

// The attribute lists of all five records: a sequence with a 16-bit length (50 + 77 + 88 + 36
// + 60 = 311 = 0x0137 bytes).
inline std::vector<std::uint8_t> FiveDeviceRecords() {
  std::vector<std::uint8_t> lists = {0x36, 0x01, 0x37};
  for (const auto& record : {GpsSerialPortRecord(), PhoneObjectPushRecord(), PrinterHcrpRecord(),
                             KeyboardHidRecord(), OwnPrinterPortRecord()}) {
    lists.insert(lists.end(), record.begin(), record.end());
  }
  return lists;
}

}  // namespace vornik::bluez

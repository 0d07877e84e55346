/*
 * Checks DriverInterface against a FakeDriver that listens under a temporary root. It covers the
 * code, input bytes and output size the driver receives for each request, how answers are turned
 * into values, which failures show the German DeviceIoControl box, and how a closed handle
 * behaves. The fixture opens the interface on kChannelDevice in SetUp. Reply sets what the fake
 * driver answers next. The failure cases build their own interface and FakeUiServices, so each
 * one's box list starts empty.
 */
#include "osspecific/driver_interface.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "fake_driver_end.h"
#include "platform/codepage.h"
#include "platform/device_control_server.h"
#include "platform/root_dir.h"
#include "platform/temp_root.h"
#include "ui/fake_ui_services.h"

namespace vornik {
namespace {

using Bytes = std::vector<std::uint8_t>;

class DriverInterfaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Stops SetUp before opening if the fake driver could not start.
    ASSERT_TRUE(driver_.ok());
    interface_.Open(OpenDriverDevice(root_.path(), kChannelDevice));
  }

  // Members are built in declaration order, so the root's path exists before the driver and the
  // interface use it.
  TempRoot root_;
  FakeDriver driver_{root_.path()};
  FakeUiServices ui_;
  DriverInterface interface_{ui_};
};

struct RequestCase {
  const char* name;
  std::function<bool(DriverInterface&)> request;
  // What the fake driver logs for the request: a code, the bytes sent and an output size, for
  // example 4 for GET_SECURITY_MODE and 256 for the firmware version.
  Received expected;
};

TEST_F(DriverInterfaceTest, RequestsCarryTheirCodesAndSizes) {
  // SET_SECURITY_MODE sends 0x15 as four little-endian bytes. SET_PIN keeps only the first 16 of
  // 20 characters and adds a NUL, which makes 17 bytes.
  const std::vector<RequestCase> cases = {
      {"START_SETUP", [](DriverInterface& d) { return d.StartSetup(); }, {0x222003, {}, 1}},
      {"READ_FIRMWARE_VESION",
       [](DriverInterface& d) { return d.ReadFirmwareVersion().has_value(); },
       {0x22200B, {}, 256}},
      {"GET_SECURITY_MODE",
       [](DriverInterface& d) { return d.GetSecurityMode().has_value(); },
       {0x222017, {}, 4}},
      {"SET_SECURITY_MODE",
       [](DriverInterface& d) { return d.SetSecurityMode(0x15); },
       {0x22201B, {0x15, 0, 0, 0}, 0}},
      {"GET_PIN", [](DriverInterface& d) { return d.GetPin().has_value(); }, {0x22202F, {}, 17}},
      {"SET_PIN",
       [](DriverInterface& d) { return d.SetPin("12345678901234567890"); },
       {0x222033,
        {'1', '2', '3', '4', '5', '6', '7', '8', '9', '0', '1', '2', '3', '4', '5', '6', 0},
        0}},
      {"SET_LOCAL_NAME",
       [](DriverInterface& d) { return d.SetLocalName("PC"); },
       {0x222023, {'P', 'C', 0}, 0}},
      {"RENUMERATE_PORTS",
       [](DriverInterface& d) { return d.RenumeratePorts(); },
       {0x22202B, {}, 0}},
      {"GET_PORT_LIST",
       [](DriverInterface& d) { return d.GetPortList(4095).has_value(); },
       {0x222027, {}, 4095}},
      {"GET_VCOM_STATUS",
       [](DriverInterface& d) { return d.GetVcomStatus().has_value(); },
       {0x22203F, {}, 4096}},
      {"INFORM_OF_START",
       [](DriverInterface& d) {
         return d.InformOfStart({1, 2, 3, 4, 5, 6});
       },
       {0x222037, {1, 2, 3, 4, 5, 6}, 0}},
      {"INFORM_OF_END", [](DriverInterface& d) { return d.InformOfEnd(); }, {0x22203B, {}, 0}},
  };
  for (const RequestCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Counting before each request lets every case check exactly one new record, whatever earlier
    // cases left behind.
    const std::size_t before = driver_.received().size();
    EXPECT_TRUE(c.request(interface_));
    const auto received = driver_.received();
    ASSERT_EQ(received.size(), before + 1);
    EXPECT_EQ(received.back(), c.expected);
  }
  EXPECT_TRUE(ui_.boxes.empty());
}

TEST_F(DriverInterfaceTest, AnswersAreDecoded) {
  driver_.Reply({kErrorSuccess, {0x15, 0x00, 0x00, 0x00}});
  // The four answer bytes are read little-endian, so 15 00 00 00 gives 0x15.
  EXPECT_EQ(interface_.GetSecurityMode(), 0x15u);

  Bytes pin(17, 0);
  for (std::size_t i = 0; i < 17; ++i) pin[i] = static_cast<std::uint8_t>('a' + i);
  driver_.Reply({kErrorSuccess, pin});
  EXPECT_EQ(interface_.GetPin(), "abcdefghijklmnop");  // byte 16 is never part of the PIN

  driver_.Reply({kErrorSuccess, {'1', '2', 0, '9'}});
  // The NUL at index 2 ends the PIN, so the '9' after it is dropped.
  EXPECT_EQ(interface_.GetPin(), "12");

  driver_.Reply({kErrorSuccess, {'F', 'W', ' ', '1', '.', '2'}});
  EXPECT_EQ(interface_.ReadFirmwareVersion(), "FW 1.2");

  driver_.Reply({kErrorSuccess, Bytes(256, 'x')});
  // A full 256-byte answer yields 255 characters, so the last byte is never part of the version.
  EXPECT_EQ(interface_.ReadFirmwareVersion(), std::string(255, 'x'));

  // The NUL that ends the port list is not part of the returned string.
  driver_.Reply({kErrorSuccess, {'C', 'O', 'M', '1', ',', 'L', 'P', 'T', '1', 0}});
  EXPECT_EQ(interface_.GetPortList(4095), "COM1,LPT1");
  driver_.Reply({kErrorSuccess, {'C', 'O', 'M', '1', ','}});
  EXPECT_EQ(interface_.GetPortList(5), "COM1");  // at most size - 1 bytes
}

struct FailureCase {
  const char* name;
  std::function<bool(DriverInterface&)> request;
  std::optional<std::string> box_text;  // empty: the request fails without a box
};

TEST_F(DriverInterfaceTest, FailuresShowTheBoxNamingTheRequest) {
  // One failing reply is set before the loop and serves every case's request.
  driver_.Reply({kErrorInvalidFunction, {}});
  const std::vector<FailureCase> cases = {
      {"START_SETUP", [](DriverInterface& d) { return d.StartSetup(); },
       "Fehler bei DeviceIoControl (für START_SETUP) setzen"},
      {"READ_FIRMWARE_VESION",
       [](DriverInterface& d) { return d.ReadFirmwareVersion().has_value(); },
       "Fehler bei DeviceIoControl (für READ_FIRMWARE_VESION) setzen"},
      {"GET_SECURITY_MODE", [](DriverInterface& d) { return d.GetSecurityMode().has_value(); },
       "Fehler bei DeviceIoControl (für DIOC_KOLVO_GET_SECURITY_MODE) setzen"},
      {"SET_SECURITY_MODE", [](DriverInterface& d) { return d.SetSecurityMode(1); },
       "Fehler bei DeviceIoControl (für DIOC_KOLVO_SET_SECURITY_MODE) setzen"},
      {"GET_PIN", [](DriverInterface& d) { return d.GetPin().has_value(); },
       "Fehler bei DeviceIoControl (für DIOC_KOLVO_GET_PIN) setzen"},
      {"SET_PIN", [](DriverInterface& d) { return d.SetPin("0000"); },
       "Fehler bei DeviceIoControl (für DIOC_KOLVO_SET_PIN) setzen"},
      {"SET_LOCAL_NAME", [](DriverInterface& d) { return d.SetLocalName("PC"); },
       "Fehler bei DeviceIoControl (für SET_LOCAL_NAME) setzen"},
      {"RENUMERATE_PORTS", [](DriverInterface& d) { return d.RenumeratePorts(); },
       "Fehler bei DeviceIoControl (für RENUMERATE_PORTS) setzen"},
      {"INFORM_OF_START", [](DriverInterface& d) { return d.InformOfStart({}); },
       "Fehler bei DeviceIoControl (für INFORM_OF_START) setzen"},
      {"INFORM_OF_END", [](DriverInterface& d) { return d.InformOfEnd(); },
       "Fehler bei DeviceIoControl (für INFORM_OF_END) setzen"},
      {"GET_PORT_LIST", [](DriverInterface& d) { return d.GetPortList(4095).has_value(); },
       std::nullopt},
      {"GET_VCOM_STATUS", [](DriverInterface& d) { return d.GetVcomStatus().has_value(); },
       std::nullopt},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeUiServices ui;
    DriverInterface driver(ui);
    driver.Open(OpenDriverDevice(root_.path(), kChannelDevice));
    EXPECT_FALSE(c.request(driver));
    // GET_SECURITY_MODE, SET_SECURITY_MODE, GET_PIN and SET_PIN name their request with a
    // DIOC_KOLVO_ prefix. GET_PORT_LIST and GET_VCOM_STATUS return no value and show no box.
    if (c.box_text) {
      const MessageBoxSpec box = {.text = Ansi(*c.box_text),
                                  .caption = "Fehler bei DeviceIoControl",
                                  .icon = MsgIcon::kError};
      EXPECT_EQ(ui.boxes, std::vector<MessageBoxSpec>{box});
    } else {
      EXPECT_TRUE(ui.boxes.empty());
    }
  }
}

TEST_F(DriverInterfaceTest, ClosedHandleFailsWithoutReachingTheDriver) {
  // After Close the handle is null. Of the two failing calls only one box is expected, and the
  // driver logs nothing.
  interface_.Close();
  EXPECT_FALSE(interface_.IsOpen());
  EXPECT_EQ(interface_.Handle(), nullptr);
  EXPECT_FALSE(interface_.GetVcomStatus().has_value());
  EXPECT_FALSE(interface_.RenumeratePorts());
  EXPECT_EQ(ui_.boxes.size(), 1u);
  EXPECT_TRUE(driver_.received().empty());
}

TEST(OpenDriverDeviceTest, NamesTheDevicesRequestSocket) {
  const std::filesystem::path root = "/r";
  // Each device name maps to a .ctl socket file under root/devices, for example kKolvoDevice to
  // kolvo.vxd.ctl.
  EXPECT_EQ(OpenDriverDevice(root, kChannelDevice).socket_path(), "/r/devices/COM99.ctl");
  EXPECT_EQ(OpenDriverDevice(root, kKolvoDevice).socket_path(), "/r/devices/kolvo.vxd.ctl");
  EXPECT_EQ(OpenDriverDevice(root, kSarnetDevice).socket_path(), "/r/devices/sarnet.vxd.ctl");
}

}  // namespace
}  // namespace vornik

/*
 * Supplies the built-in scenario as a single JSON text in the scenario file format: an adapter
 * object followed by a devices array. The adapter gives its own address, name, revision text,
 * firmware, feature bytes, HCRP switch, security mode, PIN, class, and the system ports that are
 * already taken. Each device gives an address and class, and most also give a name, an inquiry
 * response time and an SDP service list. Nothing here parses or checks the text; it is only
 * returned.
 */
#include "sim/default_scenario.h"

namespace vornik::sim {

// Returns a view of a string literal, which has static storage, so callers can keep the view for
// the whole run without copying. Because the literal is raw, the \r\n inside the revision stays as
// backslash characters here. It becomes a real carriage return and line feed only when a JSON
// parser reads the string.
std::string_view DefaultScenarioJson() {
  // The devices cover distinct cases. Some carry a PIN with authentication and link figures, and
  // some set an SDP delay. Services appear as rfcomm with a channel, obex-push with a formats
  // mask, scn, hcrp with three PSMs and its texts, and 128-bit UUIDs with a bare PSM. Some devices
  // share one channel between two services. One device has an in_range entry starting from 1800,
  // one has a failed connection test with code 5, and the last has no name or services but a name
  // delay of 500. The address used as the example in the ctl usage text belongs to one of these
  // devices.
  return R"json({
  "adapter": {
    "address": "00-10-60-A3-7B-21",
    "name": "Kolvo",
    "revision": "Kolvo BT-Karte HCI 1.1, LMP 1.1\r\nBuild 1613",
    "firmware": "1.16.13",
    "features": "FF FF 0F 00 08 08 00 00",
    "hcrp": true,
    "security_mode": 0,
    "pin": "0000",
    "class": "0x02010C",
    "system_ports": ["COM1", "COM2", "LPT1"]
  },
  "devices": [
    {
      "address": "00-02-EE-51-C4-A1", "class": "0x520204", "name": "Nokia 6310i",
      "inquiry_response_ms": 400, "pin": "1234", "authentication": true,
      "link": {"level": 2, "quality": 230, "rssi": 65530, "master": true},
      "sdp": {"delay_ms": 900, "services": [
        {"uuid": "0x1103", "type": "rfcomm", "scn": 1, "name": "Dial-up networking",
         "provider": "Nokia", "behaviour": "modem"},
        {"uuid": "0x1111", "type": "rfcomm", "scn": 1, "name": "Fax", "provider": "Nokia",
         "behaviour": "modem"},
        {"uuid": "0x1105", "type": "obex-push", "scn": 9, "name": "OBEX Object Push",
         "formats": "0x07"},
        {"uuid": "0x111F", "type": "rfcomm", "scn": 13, "name": "Voice Gateway",
         "behaviour": "modem"}
      ]}
    },
    {
      "address": "00-80-37-1F-22-5B", "class": "0x52020C", "name": "T68i",
      "page_scan_repetition_mode": 2, "inquiry_response_ms": 1300,
      "sdp": {"services": [
        {"uuid": "0x1103", "type": "rfcomm", "scn": 2, "name": "Dial-up Networking",
         "behaviour": "modem"},
        {"uuid": "0x1101", "type": "rfcomm", "scn": 1, "name": "Serial Port"},
        {"uuid": "0x1105", "type": "obex-push", "scn": 10, "name": "OBEX Object Push",
         "formats": "0x3F"},
        {"uuid": "0x1106", "type": "scn", "scn": 10, "name": "OBEX File Transfer"}
      ]}
    },
    {
      "address": "00-10-DC-E9-6F-03", "class": "0x12010C", "name": "Notebook Anna",
      "inquiry_response_ms": 2100,
      "sdp": {"services": [
        {"uuid": "0x1101", "type": "rfcomm", "scn": 3, "name": "Serial Port",
         "description": "Bluetooth-COM-Port", "provider": "Teglar"},
        {"uuid": "0x1102", "type": "rfcomm", "scn": 4, "name": "LAN Access Using PPP"},
        {"uuid": "0x1105", "type": "obex-push", "scn": 5, "name": "Object Push",
         "formats": "0x03"}
      ]}
    },
    {
      "address": "00-20-E0-4A-11-8C", "class": "0x12010C", "name": "ThinkPad T30",
      "in_range": [{"from": 1800}], "inquiry_response_ms": 800,
      "sdp": {"services": [
        {"uuid": "0x1101", "type": "rfcomm", "scn": 1, "name": "Bluetooth Serial Port"}
      ]}
    },
    {
      "address": "00-50-F2-7A-3C-90", "class": "0x020104", "name": "Büro-PC Müller",
      "inquiry_response_ms": 3000,
      "sdp": {"services": [
        {"uuid": "0x1101", "type": "rfcomm", "scn": 1, "name": "Serielle Schnittstelle",
         "description": "Gerätesteuerung über COM3", "provider": "Büro"},
        {"uuid": "0x1111", "type": "rfcomm", "scn": 2, "name": "Fax", "behaviour": "modem"},
        {"uuid": "0x1102", "type": "rfcomm", "scn": 3, "name": "LAN-Zugang"}
      ]}
    },
    {
      "address": "00-60-B0-3D-82-4E", "class": "0x040680", "name": "HP Deskjet 995c",
      "inquiry_response_ms": 1700,
      "sdp": {"delay_ms": 1200, "services": [
        {"uuid": "0x1126", "type": "hcrp", "name": "Hardcopy Cable Replacement Print",
         "provider": "Hewlett-Packard", "data_psm": "0x1001", "control_psm": "0x1003",
         "notification_psm": "0x1005", "hcrp_texts": ["1284ID", "MFG:HP;MDL:DESKJET 995C;", ""]},
        {"uuid": "71B4E2C7-3A5D-11D4-9F27-0040F4A1C2B7", "psm": "0x1007",
         "name": "Geräte-Identifikation"},
        {"uuid": "0x1101", "type": "rfcomm", "scn": 1, "name": "Serial Port",
         "behaviour": "sink"}
      ]}
    },
    {
      "address": "00-80-37-0E-5D-77", "class": "0x200404", "name": "Ericsson HBH-30",
      "inquiry_response_ms": 4200, "pin": "0000", "authentication": true,
      "link": {"level": 2, "quality": 200, "master": false},
      "sdp": {"services": [
        {"uuid": "0x1108", "type": "rfcomm", "scn": 1, "name": "Headset",
         "behaviour": "modem"}
      ]}
    },
    {
      "address": "00-40-8C-55-B1-2E", "class": "0x020300", "name": "Axis 9010 Access Point",
      "inquiry_response_ms": 900,
      "sdp": {"services": [
        {"uuid": "0x1102", "type": "rfcomm", "scn": 1, "name": "LAN Access Using PPP",
         "provider": "Axis Communications"}
      ]}
    },
    {
      "address": "00-0A-3A-12-34-56", "class": "0x001F00", "name": "Mirel Datenlogger",
      "inquiry_response_ms": 2600,
      "sdp": {"services": [
        {"uuid": "5A1E9F30-7C2B-4D5E-9A61-0E3B2C4D5F60", "psm": "0x1011",
         "name": "Messwerte", "description": "Herstellereigener Dienst", "provider": "Mirel"},
        {"uuid": "0x1101", "type": "rfcomm", "scn": 2, "name": "Konfiguration"}
      ]}
    },
    {
      "address": "00-02-C7-18-4B-F1", "class": "0x100114", "name": "iPAQ 3870",
      "inquiry_response_ms": 5200,
      "connection_test": {"result": "failed", "code": 5},
      "sdp": {"services": [
        {"uuid": "0x1105", "type": "obex-push", "scn": 2, "name": "OBEX Object Push",
         "formats": "0x01"},
        {"uuid": "0x1101", "type": "rfcomm", "scn": 1, "name": "Serial Port"}
      ]}
    },
    {
      "address": "00-0B-24-90-D7-1A", "class": "0x000100", "inquiry_response_ms": 3600,
      "name_delay_ms": 500
    }
  ]
})json";
}

}  // namespace vornik::sim

/*
 * Runs whole vornikctl command lines against a FakeVornikClient seeded with an adapter, two
 * devices, three ports, one pairing and two settings. Each test checks the exact text or JSON
 * written and the exit code. Run parses the arguments, clears the output streams and calls
 * RunCtlCommand, while client_.calls records each call to the program in order. Canned answers in
 * client_.answers make a call fail with a chosen CallStatus. Across the tests, exit 0 means
 * success, 1 a refusal, 2 bad input or an ambiguous service, 4 something not found and 5 a failed
 * port test; the last test covers the remaining codes.
 */
#include "vornikctl/ctl_tool.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "vornikctl/fake_vornik_client.h"

namespace vornik::ctl {
namespace {

using Verb = CtlCommand::Verb;
using Kind = CallStatus::Kind;

// The device's object path repeats its address; Service builds service paths beneath this path.
constexpr const char* kT68i = "00-80-37-1F-22-5B";
constexpr const char* kT68iPath = "/de/vornik/Vornik1/device/dev_00_80_37_1F_22_5B";

// Builds a service record of the first device whose path ends in its number; that number is what
// the Nr column shows and what install accepts.
ServiceRecord Service(int number, std::string name, std::string uuid, std::string port = "") {
  return {std::string(kT68iPath) + "/service" + std::to_string(number), std::move(name), std::move(uuid),
          std::move(port)};
}

std::vector<ServiceRecord> T68iServices() {
  return {Service(1, "Dial-up Networking", "00001103-0000-1000-8000-00805F9B34FB"),
          Service(2, "Serial Port", "00001101-0000-1000-8000-00805F9B34FB"),
          Service(3, "OBEX Object Push", "00001105-0000-1000-8000-00805F9B34FB")};
}

class CtlToolTest : public ::testing::Test {
 protected:
  CtlToolTest() {
    client_.objects.adapter = {"Kolvo", false};
    // After path, address, name and class come the connection state and the installed flag. The
    // second device's empty name, state 2 and empty service list show in the table as "-",
    // "Verbunden" and 0.
    client_.objects.devices = {
        {kT68iPath, kT68i, "T68i", 0x52020C, 0, false, T68iServices()},
        {"/de/vornik/Vornik1/device/dev_00_0B_24_90_D7_1A", "00-0B-24-90-D7-1A", "", 0x000100, 2, true, {}},
    };
    // After port name, service, device path, address and device name come the authentication,
    // encryption and open flags. COM7 has no device, and its ninth flag makes it an own service
    // rather than a remote one.
    client_.objects.ports = {
        {"COM5", "Serial Port", "/r/devices/COM5", kT68i, "T68i", true, false, true},
        {"COM10", "Dial-up Networking", "/r/devices/COM10", kT68i, "T68i", false, false, false},
        {"COM7", "Serielle Schnittstelle", "/r/devices/COM7", "", "", false, false, false, true},
    };
    client_.objects.pairings = {{"00-02-EE-51-C4-A1", "Nokia 6310i"}};
    // Settings are stored typed; the Name setting is not stored here but is read from the
    // adapter's name, as the listing shows.
    client_.settings = {{"InquiryPause", SettingValue(std::int32_t{300})}, {"AutoSearch", SettingValue(true)}};
  }

  // Runs the command line `args` and returns its exit code.
  int Run(std::vector<std::string> args, bool interactive = false) {
    std::string error;
    const std::optional<CtlCommand> command = ParseCtlCommand(args, &error);
    // A parse failure fails the test and returns -1, which no expected exit code matches.
    EXPECT_TRUE(command.has_value()) << error;
    if (!command) return -1;
    out_.str("");
    err_.str("");
    // interactive tells the tool whether it may ask the person a question on in_.
    return RunCtlCommand(*command, client_, CtlStreams{in_, out_, err_, interactive});
  }

  FakeVornikClient client_;
  std::istringstream in_;
  std::ostringstream out_;
  std::ostringstream err_;
};

TEST_F(CtlToolTest, DevicesAsTableAndAsJson) {
  EXPECT_EQ(Run({"devices"}), 0);
  // Each column is padded to its widest entry plus two spaces, and an empty device name shows as
  // "-".
  EXPECT_EQ(out_.str(),
            "Adresse            Name  Klasse    Dienste  Installiert  Verbindung\n"
            "00-80-37-1F-22-5B  T68i  0x52020C  3        nein         -\n"
            "00-0B-24-90-D7-1A  -     0x000100  0        ja           Verbunden\n");
  EXPECT_EQ(Run({"devices", "--json"}), 0);
  const nlohmann::json json = nlohmann::json::parse(out_.str());
  ASSERT_EQ(json.size(), 2u);
  EXPECT_EQ(json[0]["address"], kT68i);
  EXPECT_EQ(json[0]["class"], 0x52020C);
  EXPECT_EQ(json[0]["services"][1]["name"], "Serial Port");
  EXPECT_EQ(json[0]["services"][1]["number"], 2);
  // A service without a port becomes JSON null, while an empty device name stays an empty string.
  EXPECT_TRUE(json[0]["services"][1]["port"].is_null());
  EXPECT_EQ(json[1]["name"], "");
  EXPECT_EQ(json[1]["connection_state"], 2);
}

TEST_F(CtlToolTest, SearchWaitsForTheEndAndListsTheDevices) {
  EXPECT_EQ(Run({"search"}), 0);
  // The device list is printed only after waiting for the search to end.
  EXPECT_EQ(client_.calls, (std::vector<std::string>{"StartSearch", "WaitForSearchEnd"}));
  EXPECT_NE(out_.str().find("T68i"), std::string::npos);
}

TEST_F(CtlToolTest, SearchJoinsARunningSearchButReportsAnyOtherRefusal) {
  const CallStatus not_possible = CallStatus::ProgramError(kErrorNotPossible, "Das ist im Moment nicht möglich.");
  client_.objects.adapter.searching = true;
  // The fake refuses StartSearch once; because the adapter reports a search running, the tool
  // joins it by waiting and still exits 0.
  client_.answers["StartSearch"] = {not_possible};
  EXPECT_EQ(Run({"search"}), 0);
  EXPECT_EQ(client_.calls.back(), "WaitForSearchEnd");

  client_.calls.clear();
  client_.objects.adapter.searching = false;
  client_.answers["StartSearch"] = {not_possible};
  // The same refusal with no search running goes to err_ with the program's message, exits 1 and
  // is not followed by a wait.
  EXPECT_EQ(Run({"search"}), 1);
  EXPECT_EQ(client_.calls, std::vector<std::string>{"StartSearch"});
  EXPECT_EQ(err_.str(), "vornikctl: Das ist im Moment nicht möglich.\n");
}

TEST_F(CtlToolTest, ServicesAreQueriedOnlyWhenNoneAreKnown) {
  EXPECT_EQ(Run({"services", kT68i}), 0);
  // The first device already has services, so the table is printed without a query.
  EXPECT_TRUE(client_.calls.empty());
  EXPECT_EQ(out_.str(),
            "Nr  Name                UUID                                  Port\n"
            "1   Dial-up Networking  00001103-0000-1000-8000-00805F9B34FB  -\n"
            "2   Serial Port         00001101-0000-1000-8000-00805F9B34FB  -\n"
            "3   OBEX Object Push    00001105-0000-1000-8000-00805F9B34FB  -\n");

  const std::string path = client_.objects.devices[1].path;
  // The fake returns this list once QueryServices is called on the second device, which has none.
  client_.services_after_query[path] = {{path + "/service1", "Serial Port", "00001101-0000-1000-8000-00805F9B34FB", ""}};
  EXPECT_EQ(Run({"services", "00:0b:24:90:d7:1a", "--json"}), 0);
  EXPECT_EQ(client_.calls, std::vector<std::string>{"QueryServices " + path});
  EXPECT_EQ(nlohmann::json::parse(out_.str())[0]["uuid"], "00001101-0000-1000-8000-00805F9B34FB");
}

TEST_F(CtlToolTest, AnUnknownDeviceIsNotFound) {
  // An address missing from the object list exits 4 before any call to the program.
  EXPECT_EQ(Run({"services", "00-00-00-00-00-01"}), 4);
  EXPECT_EQ(err_.str(), "vornikctl: Das Gerät 00-00-00-00-00-01 ist nicht bekannt.\n");
  EXPECT_TRUE(client_.calls.empty());
}

TEST_F(CtlToolTest, InstallChoosesTheServiceByNumberNameOrUuid) {
  struct Case {
    std::string service;
    int exit;
    std::string call;  // empty: no install
  };
  const std::string serial = std::string(kT68iPath) + "/service2";
  // A service matches by its number, by its name in any case, by a short 0x UUID form, or by its
  // full UUID in any case. "4" and "0" are numbers with no service and "Fax" names none, so each
  // of them exits 4 without an install call.
  const Case cases[] = {
      {"2", 0, "Install " + serial + " port= auth=0 enc=0 confirm=0"},
      {"serial port", 0, "Install " + serial + " port= auth=0 enc=0 confirm=0"},
      {"0x1101", 0, "Install " + serial + " port= auth=0 enc=0 confirm=0"},
      {"00001101-0000-1000-8000-00805f9b34fb", 0, "Install " + serial + " port= auth=0 enc=0 confirm=0"},
      {"4", 4, ""},
      {"0", 4, ""},
      {"Fax", 4, ""},
  };
  for (const Case& test : cases) {
    client_.calls.clear();
    EXPECT_EQ(Run({"install", kT68i, test.service}), test.exit) << test.service;
    EXPECT_EQ(client_.calls, test.call.empty() ? std::vector<std::string>{} : std::vector<std::string>{test.call})
        << test.service;
  }
}

TEST_F(CtlToolTest, InstallPassesTheOptionsAndTellsPortAndDevicePath) {
  EXPECT_EQ(Run({"install", kT68i, "Serial Port", "--port", "COM5", "--auth", "--encrypt"}), 0);
  // The recorded call carries the service path and each option, and the output gives the port with
  // its device path.
  EXPECT_EQ(client_.calls.back(), "Install " + std::string(kT68iPath) + "/service2 port=COM5 auth=1 enc=1 confirm=0");
  EXPECT_EQ(out_.str(), "COM5  /r/devices/COM5\n");
  // The JSON form carries the same two values under fixed keys.
  EXPECT_EQ(Run({"install", kT68i, "2", "--json"}), 0);
  EXPECT_EQ(nlohmann::json::parse(out_.str()), nlohmann::json({{"port", "COM5"}, {"device_path", "/r/devices/COM5"}}));
}

TEST_F(CtlToolTest, AServiceNameThatFitsTwiceAsksForTheNumber) {
  // A second service with the same name makes the name ambiguous: the tool exits 2, asks for the
  // number and installs nothing.
  client_.objects.devices[0].services.push_back(Service(4, "Serial Port", "00001101-0000-1000-8000-00805F9B34FB"));
  EXPECT_EQ(Run({"install", kT68i, "Serial Port"}), 2);
  EXPECT_NE(err_.str().find("bitte die Nummer"), std::string::npos);
  EXPECT_TRUE(client_.calls.empty());
}

TEST_F(CtlToolTest, TheProgramsQuestionIsAnsweredByYesByThePersonOrElseNo) {
  const std::string question =
      "Die von Ihnen ausgewählte Schnittstelle ist bereits belegt. Wollen Sie den vorhandenen Eintrag überschreiben?";
  struct Case {
    std::vector<std::string> extra;
    bool interactive;
    std::string typed;
    int exit;
    std::vector<std::string> confirms;  // the confirm flag of each install call
  };
  // Without --yes, the first install goes out unconfirmed and is repeated with confirm=1 only when
  // an interactive person types ja. No, no input, or a non-interactive run all end with exit 1 and
  // the question on err_.
  const Case cases[] = {
      {{}, false, "", 1, {"confirm=0"}},
      {{}, true, "ja\n", 0, {"confirm=0", "confirm=1"}},
      {{}, true, "nein\n", 1, {"confirm=0"}},
      {{}, true, "", 1, {"confirm=0"}},
      {{"--yes"}, false, "", 0, {"confirm=1"}},
  };
  for (const Case& test : cases) {
    client_.calls.clear();
    // Confirmed at once, the program asks nothing.
    client_.answers["Install"].clear();
    // Only runs without --yes get the question as a program error; with the answers cleared,
    // Install succeeds, as the --yes case's exit 0 shows.
    if (test.extra.empty()) client_.answers["Install"] = {CallStatus::ProgramError(kErrorQuestion, question)};
    // clear resets the end and fail flags left on in_ by the previous case before the new input is
    // set.
    in_.clear();
    in_.str(test.typed);
    std::vector<std::string> args = {"install", kT68i, "2", "--port", "COM5"};
    args.insert(args.end(), test.extra.begin(), test.extra.end());
    EXPECT_EQ(Run(args, test.interactive), test.exit) << test.typed;
    std::vector<std::string> confirms;
    // The confirm flag is the last space-separated word of each recorded call.
    for (const std::string& call : client_.calls) confirms.push_back(call.substr(call.rfind(' ') + 1));
    EXPECT_EQ(confirms, test.confirms) << test.typed;
    if (test.exit != 0) {
      EXPECT_NE(err_.str().find(question), std::string::npos);
    }
  }
}

TEST_F(CtlToolTest, UninstallReachesRemoteAndOwnServicesAndKnowsFreePorts) {
  // Port names match in any case, and a remote port and an own service are removed through
  // different calls.
  EXPECT_EQ(Run({"uninstall", "com10", "--yes"}), 0);
  EXPECT_EQ(Run({"uninstall", "COM7", "--yes"}), 0);
  EXPECT_EQ(client_.calls,
            (std::vector<std::string>{"UninstallPort COM10 confirm=1", "UninstallOwnService COM7 confirm=1"}));
  // A port with no service exits 4 and makes no call.
  EXPECT_EQ(Run({"uninstall", "COM6"}), 4);
  EXPECT_EQ(err_.str(), "vornikctl: Auf COM6 ist kein Dienst installiert.\n");
  EXPECT_EQ(client_.calls.size(), 2u);
}

TEST_F(CtlToolTest, TestTellsTheResultByItsExitCode) {
  EXPECT_EQ(Run({"test", "COM5"}), 0);
  EXPECT_EQ(out_.str(), "Es wurde erfolgreich eine Verbindung aufgebaut.\n");
  client_.test_result = {false, "Verbindung fehlgeschlagen."};
  // A failed connection test exits 5 and still writes its result as JSON.
  EXPECT_EQ(Run({"test", "COM5", "--json"}), 5);
  EXPECT_EQ(nlohmann::json::parse(out_.str()),
            nlohmann::json({{"port", "COM5"}, {"connected", false}, {"message", "Verbindung fehlgeschlagen."}}));
  // COM7 holds an own service, so there is no remote service to test; it exits 4 and makes no
  // TestPort call.
  EXPECT_EQ(Run({"test", "COM7"}), 4);
  EXPECT_EQ(err_.str(), "vornikctl: Auf COM7 ist kein fremder Dienst installiert.\n");
  EXPECT_EQ(client_.calls, (std::vector<std::string>{"TestPort COM5", "TestPort COM5"}));
}

TEST_F(CtlToolTest, PortsShowTheDevicePathOfEveryPort) {
  EXPECT_EQ(Run({"ports"}), 0);
  EXPECT_EQ(out_.str(),
            "Port   Art             Dienst                  Gerät  Adresse            Geöffnet  Gerätepfad\n"
            "COM5   Fremder Dienst  Serial Port             T68i   00-80-37-1F-22-5B  ja        /r/devices/COM5\n"
            "COM10  Fremder Dienst  Dial-up Networking      T68i   00-80-37-1F-22-5B  nein      /r/devices/COM10\n"
            "COM7   Eigener Dienst  Serielle Schnittstelle  -      -                  -         /r/devices/COM7\n");
  EXPECT_EQ(Run({"ports", "--json"}), 0);
  const nlohmann::json json = nlohmann::json::parse(out_.str());
  EXPECT_EQ(json[0], nlohmann::json({{"port", "COM5"},
                                     {"kind", "remote"},
                                     {"service", "Serial Port"},
                                     {"device_name", "T68i"},
                                     {"address", kT68i},
                                     {"authentication", true},
                                     {"encryption", false},
                                     {"open", true},
                                     {"device_path", "/r/devices/COM5"}}));
  EXPECT_EQ(json[1]["device_path"], "/r/devices/COM10");
  // In JSON an own service leaves out the device, address, security and open fields entirely,
  // while the table shows them as "-".
  EXPECT_EQ(json[2], nlohmann::json({{"port", "COM7"},
                                     {"kind", "own"},
                                     {"service", "Serielle Schnittstelle"},
                                     {"device_path", "/r/devices/COM7"}}));
}

TEST_F(CtlToolTest, ConnectionsKeepTheWindowsColumnOrder) {
  // The fake gives the fields in an arbitrary order, and the table puts them into its own fixed
  // column order.
  client_.objects.connections = {{"COM5",
                                  {{"Senderate kB/s", "0,0"},
                                   {"Status", "Verbunden [Master]"},
                                   {"Port", "COM5"},
                                   {"Gerät", "T68i"},
                                   {"empfangene Bytes", "1.234"}}}};
  EXPECT_EQ(Run({"connections"}), 0);
  EXPECT_EQ(out_.str(),
            "Gerät  Port  Status              empfangene Bytes  Senderate kB/s\n"
            "T68i   COM5  Verbunden [Master]  1.234             0,0\n");
}

TEST_F(CtlToolTest, PairingsAreReadAnewAndUnpairDeletesAKnownOneOnly) {
  EXPECT_EQ(Run({"pairings"}), 0);
  EXPECT_EQ(out_.str(), "Name         Bluetooth Adresse\nNokia 6310i  00-02-EE-51-C4-A1\n");
  EXPECT_EQ(Run({"unpair", "00:02:ee:51:c4:a1"}), 0);
  EXPECT_EQ(Run({"unpair", kT68i}), 4);
  EXPECT_EQ(err_.str(), "vornikctl: Mit 00-80-37-1F-22-5B besteht keine Kopplung.\n");
  // Listing and unpairing each reload the pairings first, so three commands make four calls; the
  // address with no pairing exits 4 without DeletePairing.
  EXPECT_EQ(client_.calls, (std::vector<std::string>{"ReloadPairings", "ReloadPairings",
                                                     "DeletePairing 00-02-EE-51-C4-A1", "ReloadPairings"}));
}

TEST_F(CtlToolTest, SettingsAreListedReadAndSetByTheirKind) {
  EXPECT_EQ(Run({"settings"}), 0);
  // Settings are listed sorted by name, with the adapter's name appearing as the Name setting.
  EXPECT_EQ(out_.str(), "Name          Wert\nAutoSearch    true\nInquiryPause  300\nName          Kolvo\n");
  EXPECT_EQ(Run({"settings", "--json"}), 0);
  EXPECT_EQ(nlohmann::json::parse(out_.str()),
            nlohmann::json({{"AutoSearch", true}, {"InquiryPause", 300}, {"Name", "Kolvo"}}));
  // The name matches in any case, and a single setting prints its value alone.
  EXPECT_EQ(Run({"settings", "inquirypause"}), 0);
  EXPECT_EQ(out_.str(), "300\n");

  struct Case {
    std::vector<std::string> args;
    int exit;
    std::string call;  // empty: none
  };
  // Values are parsed by the setting's type: an integer must be a whole number, and a boolean
  // takes words such as nein or digits such as 1. Name and Pin are set through their own calls.
  // Reading Pin and unparsable values exit 2, while an unknown name exits 4, and none of these
  // failures makes a call.
  const Case cases[] = {
      {{"settings", "InquiryPause", "60"}, 0, "SetSetting InquiryPause=60"},
      {{"settings", "AutoSearch", "nein"}, 0, "SetSetting AutoSearch=false"},
      {{"settings", "autosearch", "1"}, 0, "SetSetting AutoSearch=true"},
      {{"settings", "Name", "Büro"}, 0, "SetLocalName Büro"},
      {{"settings", "Pin", "1234"}, 0, "SetPin 1234"},
      {{"settings", "Pin"}, 2, ""},
      {{"settings", "InquiryPause", "60s"}, 2, ""},
      {{"settings", "AutoSearch", "vielleicht"}, 2, ""},
      {{"settings", "Volume", "3"}, 4, ""},
  };
  for (const Case& test : cases) {
    client_.calls.clear();
    EXPECT_EQ(Run(test.args), test.exit) << test.args[1];
    EXPECT_EQ(client_.calls, test.call.empty() ? std::vector<std::string>{} : std::vector<std::string>{test.call})
        << test.args[1];
  }
}

TEST_F(CtlToolTest, EveryKindOfFailureHasItsExitCode) {
  struct Case {
    CallStatus status;
    int exit;
  };
  const Case cases[] = {
      {CallStatus::NotRunning("Vornik läuft nicht."), 3},
      {CallStatus::BusError("org.freedesktop.DBus.Error.NoReply"), 6},
      {CallStatus::Timeout("Vornik hat nicht rechtzeitig geantwortet."), 7},
      {CallStatus::ProgramError(kErrorNotFound, "Das Objekt gibt es nicht mehr."), 4},
      {CallStatus::ProgramError("de.vornik.Vornik1.Error.Refused", "Der Port ist noch geöffnet."), 1},
      {CallStatus::ProgramError("de.vornik.Vornik1.Error.AccessDenied", "Zugriff verweigert"), 1},
  };
  for (const Case& test : cases) {
    // Failing the Objects call lets the devices command show how each status maps to an exit code.
    // Program errors other than not found give 1, the message goes to err_, and nothing is written
    // to out_.
    client_.answers["Objects"] = {test.status};
    EXPECT_EQ(Run({"devices"}), test.exit) << test.status.message;
    EXPECT_EQ(err_.str(), "vornikctl: " + test.status.message + "\n");
    EXPECT_TRUE(out_.str().empty());
  }
}

}  // namespace
}  // namespace vornik::ctl

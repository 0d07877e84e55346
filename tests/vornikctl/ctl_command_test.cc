/*
 * Tests ParseCtlCommand, which turns the arguments after the program name into one CtlCommand
 * value, and CanonicalAddress, which normalises device addresses. Successful cases compare whole
 * commands built by Command, so any field the parser sets by mistake makes the comparison fail.
 * Failing cases check that nothing is returned and that the error text contains a given part.
 * Addresses come back upper-cased with dashes, and port names come back upper-cased.
 */
#include "vornikctl/ctl_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vornik::ctl {
namespace {

using Verb = CtlCommand::Verb;

// Starts from a default command, sets the verb and lets the lambda change only the fields a case
// expects, so every other field must keep its default in the parsed result.
CtlCommand Command(Verb verb, auto change) {
  CtlCommand command;
  command.verb = verb;
  change(command);
  return command;
}

CtlCommand Command(Verb verb) {
  // The same, with nothing changed beyond the verb.
  return Command(verb, [](CtlCommand&) {});
}

TEST(CtlCommandTest, ParsesEveryCommandAndOption) {
  struct Case {
    std::vector<std::string> args;
    CtlCommand expected;
  };
  // Options may come before or after the verb, and -h after a verb still yields a plain help
  // command. A colon-separated lower-case address comes back with dashes in upper case.
  const Case cases[] = {
      {{"--help"}, Command(Verb::kHelp)},
      {{"devices", "-h"}, Command(Verb::kHelp)},
      {{"--version"}, Command(Verb::kVersion)},
      {{"devices"}, Command(Verb::kDevices)},
      {{"--json", "devices"}, Command(Verb::kDevices, [](auto& c) { c.json = true; })},
      {{"search", "--json"}, Command(Verb::kSearch, [](auto& c) { c.json = true; })},
      {{"services", "00:80:37:1f:22:5b"},
       Command(Verb::kServices, [](auto& c) { c.address = "00-80-37-1F-22-5B"; })},
      {{"install", "00-80-37-1F-22-5B", "Serial Port"},
       Command(Verb::kInstall,
               [](auto& c) {
                 c.address = "00-80-37-1F-22-5B";
                 c.service = "Serial Port";
               })},
      {{"install", "--auth", "00-80-37-1F-22-5B", "2", "--port", "com7", "--encrypt", "--yes"},
       Command(Verb::kInstall,
               [](auto& c) {
                 c.address = "00-80-37-1F-22-5B";
                 // The service stays a raw string; whether "2" is a number, a name or a UUID is
                 // decided later by the tool.
                 c.service = "2";
                 // --port takes the next argument and upper-cases it; the --port=VALUE form works
                 // too, as the next case shows.
                 c.port = "COM7";
                 c.authentication = true;
                 c.encryption = true;
                 c.confirm = true;
               })},
      {{"install", "00-80-37-1F-22-5B", "0x1101", "--port=LPT2"},
       Command(Verb::kInstall,
               [](auto& c) {
                 c.address = "00-80-37-1F-22-5B";
                 c.service = "0x1101";
                 c.port = "LPT2";
               })},
      {{"uninstall", "COM5", "--yes"},
       Command(Verb::kUninstall,
               [](auto& c) {
                 c.port = "COM5";
                 c.confirm = true;
               })},
      {{"test", "lpt1"}, Command(Verb::kTest, [](auto& c) { c.port = "LPT1"; })},
      {{"ports"}, Command(Verb::kPorts)},
      {{"connections"}, Command(Verb::kConnections)},
      {{"pairings"}, Command(Verb::kPairings)},
      {{"unpair", "00-02-ee-51-c4-a1"},
       Command(Verb::kUnpair, [](auto& c) { c.address = "00-02-EE-51-C4-A1"; })},
      {{"agent"}, Command(Verb::kAgent)},
      {{"settings"}, Command(Verb::kSettings)},
      {{"settings", "InquiryPause"}, Command(Verb::kSettings, [](auto& c) { c.name = "InquiryPause"; })},
      {{"settings", "Name", "Büro -1"},
       Command(Verb::kSettings,
               [](auto& c) {
                 c.name = "Name";
                 // The value is one argument even with a space inside it.
                 c.value = "Büro -1";
               })},
      {{"settings", "InquiryPause", "-5"},
       Command(Verb::kSettings,
               [](auto& c) {
                 c.name = "InquiryPause";
                 // A value beginning with a dash is taken as the setting's value, not as an
                 // unknown option.
                 c.value = "-5";
               })},
  };
  for (const Case& test : cases) {
    std::string error;
    const auto parsed = ParseCtlCommand(test.args, &error);
    // On failure, the first argument and the error text name the case that broke.
    ASSERT_TRUE(parsed.has_value()) << test.args.front() << ": " << error;
    EXPECT_EQ(*parsed, test.expected) << test.args.front();
    // A successful parse leaves the error string empty.
    EXPECT_TRUE(error.empty());
  }
}

TEST(CtlCommandTest, RefusesWhatIsNotItsCommandLine) {
  struct Case {
    std::vector<std::string> args;
    std::string message;  // a part of the German message
  };
  // COM0, COM05, COM129 and paths are all refused as ports. An option that belongs to other verbs
  // is refused with the names of those verbs.
  const Case cases[] = {
      {{}, "Kein Befehl"},
      {{"--json"}, "Kein Befehl"},
      {{"pair"}, "Unbekannter Befehl: pair"},
      {{"--verbose", "devices"}, "Unbekannte Option: --verbose"},
      {{"devices", "--all"}, "Unbekannte Option: --all"},
      {{"devices", "extra"}, "devices erwartet keine Angaben"},
      {{"services"}, "services erwartet ADDR"},
      {{"services", "00-80-37-1F-22"}, "Keine Bluetooth-Adresse: 00-80-37-1F-22"},
      {{"services", "00-80-37-1F-22-5G"}, "Keine Bluetooth-Adresse"},
      {{"install", "00-80-37-1F-22-5B"}, "install erwartet ADDR SERVICE"},
      {{"install", "00-80-37-1F-22-5B", ""}, "Kein Dienst"},
      {{"install", "00-80-37-1F-22-5B", "1", "--port"}, "--port fehlt"},
      {{"install", "00-80-37-1F-22-5B", "1", "--port", "COM0"}, "Kein Port: COM0"},
      {{"install", "00-80-37-1F-22-5B", "1", "--port", "COM129"}, "Kein Port: COM129"},
      {{"install", "00-80-37-1F-22-5B", "1", "--port", "/dev/ttyS0"}, "Kein Port"},
      {{"uninstall", "COM05"}, "Kein Port: COM05"},
      {{"uninstall", "../COM5"}, "Kein Port"},
      {{"test"}, "test erwartet COMn"},
      {{"ports", "--auth"}, "gehören zu install"},
      {{"unpair", "COM5", "--yes"}, "--yes gehört zu install und uninstall"},
      {{"settings", "A", "1", "2"}, "settings erwartet [NAME [VALUE]]"},
  };
  for (const Case& test : cases) {
    std::string error;
    const auto parsed = ParseCtlCommand(test.args, &error);
    EXPECT_FALSE(parsed.has_value()) << test.message;
    // Only a part of the message is matched, so the wording around it may change without breaking
    // the test.
    EXPECT_NE(error.find(test.message), std::string::npos) << error;
  }
}

TEST(CtlCommandTest, CanonicalAddressTakesBothSeparatorsAndEitherCase) {
  EXPECT_EQ(CanonicalAddress("00:0a:3a:12:34:56"), "00-0A-3A-12-34-56");
  EXPECT_EQ(CanonicalAddress("00-0A-3A-12-34-56"), "00-0A-3A-12-34-56");
  // An address without separators, or with a trailing space, is refused, so no trimming takes
  // place.
  EXPECT_EQ(CanonicalAddress("000A3A123456"), std::nullopt);
  EXPECT_EQ(CanonicalAddress("00-0A-3A-12-34-56 "), std::nullopt);
}

}  // namespace
}  // namespace vornik::ctl

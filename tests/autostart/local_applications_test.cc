/*
 * Tests how LocalApplications reads autostart settings from a registry kept under a temporary
 * root, builds an argument vector and hands it to a ProcessStarter. Most tests use
 * RecordingStarter to see the argument vector without starting anything. SpawnedApplicationTest
 * uses the real SpawningProcessStarter with a probe program that records what it receives. A
 * master switch at AutoStart\Enabled and a per-class section under OwnServices or RemoteServices,
 * keyed by UuidKeyText, must all allow the start. AppArgs is split at each '#', and ($PORTNAME) is
 * replaced by the port's device path.
 */
#include "autostart/local_applications.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "autostart/probe_runs.h"
#include "platform/registry.h"
#include "platform/root_dir.h"
#include "platform/temp_root.h"
#include "platform/win_error.h"

namespace vornik {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The section key of the serial-port class, used by every test that configures that class.
constexpr std::string_view kSerialKey = "00-00-11-01-00-00-10-00-80-80-00-80-5F-9B-34-FB";

// Records every start and answers with `result`.
class RecordingStarter final : public ProcessStarter {
 public:
  // Keeps a copy of each argument vector and answers with `result`, so a failed start can be
  // simulated.
  std::uint32_t Start(std::span<const std::string> argv) override {
    starts.emplace_back(argv.begin(), argv.end());
    return result;
  }
  std::vector<std::vector<std::string>> starts;
  std::uint32_t result = kErrorSuccess;
};

struct KeyCase {
  Uuid uuid;
  std::string_view text;
  const char* name;
};

class UuidKeyTextTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(UuidKeyTextTest, WritesTheNinthByteTwiceAndLeavesOutTheTenth) {
  EXPECT_EQ(UuidKeyText(GetParam().uuid), GetParam().text);
  // 16 bytes as two hex digits each plus 15 hyphens give 32 + 15 = 47 characters.
  EXPECT_EQ(UuidKeyText(GetParam().uuid).size(), 47u);
}

INSTANTIATE_TEST_SUITE_P(
    Classes, UuidKeyTextTest,
    ::testing::Values(KeyCase{UuidFrom16(0x1101), kSerialKey, "serial_port"},
                      KeyCase{UuidFrom16(0x1102), "00-00-11-02-00-00-10-00-80-80-00-80-5F-9B-34-FB",
                              "lan_access"},
                      KeyCase{OwnPrinterServiceUUID,
                              "71-B4-E2-C6-3A-5D-11-D4-9F-9F-00-40-F4-A1-C2-B7", "own_printer"}),
    [](const auto& info) { return std::string(info.param.name); });

struct SplitCase {
  std::string_view text;
  std::vector<std::string> arguments;
  const char* name;
};

class SplitArgumentsTest : public ::testing::TestWithParam<SplitCase> {};

// Splitting gives one piece more than there are '#' characters, except that the empty text gives
// none; "##" gives three empty strings.
TEST_P(SplitArgumentsTest, SplitsAtEveryHash) {
  EXPECT_EQ(SplitApplicationArguments(GetParam().text), GetParam().arguments);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SplitArgumentsTest,
    ::testing::Values(SplitCase{"", {}, "empty"}, SplitCase{"-x", {"-x"}, "one"},
                      SplitCase{"-port#COM6", {"-port", "COM6"}, "two"},
                      SplitCase{"a##b", {"a", "", "b"}, "two_hashes_in_a_row"},
                      SplitCase{"##", {"", "", ""}, "only_hashes"},
                      SplitCase{"a b#\"c d\"", {"a b", "\"c d\""}, "blanks_and_quotes_stay"}),
    [](const auto& info) { return std::string(info.param.name); });

// Autostart settings in a fresh store and the program's LocalApplications over them.
class LocalApplicationsTest : public ::testing::Test {
 protected:
  void Set(std::string_view section, std::string_view name, std::string_view text) {
    RegKey key;
    const std::string path = "Software\\Teglar\\Vornik\\" + std::string(section);
    // An ASSERT inside a void helper ends only the helper, so the calling test continues.
    ASSERT_EQ(key.Create(registry_, RegRoot::HKEY_CURRENT_USER, path), kErrorSuccess);
    ASSERT_EQ(key.WriteString(name, text), kErrorSuccess);
  }
  // The master switch on and an own Serial Port application with `args`.
  void ConfigureOwnSerial(std::string_view program, std::string_view args) {
    Set("AutoStart", "Enabled", "1");
    const std::string section = "AutoStart\\OwnServices\\" + std::string(kSerialKey);
    Set(section, "Enabled", "1");
    Set(section, "AppName", program);
    Set(section, "AppArgs", args);
  }
  // The expected path is built by the same DevicePath under the temporary root.
  std::string Device(std::string_view port) const { return DevicePath(root_.path(), port).string(); }

  // Declaration order matters: root_ is built first so registry_ and applications_ can use its
  // path.
  TempRoot root_;
  Registry registry_{root_.path()};
  RecordingStarter starter_;
  LocalApplications applications_{registry_, root_.path(), starter_};
};

TEST_F(LocalApplicationsTest, OwnSerialServiceStartsTheProgramWithThePortsDevicePath) {
  ConfigureOwnSerial("/usr/bin/terminal", "-port#($PORTNAME)");
  EXPECT_TRUE(applications_.StartApplication("COM6", UuidFrom16(0x1101), false));
  // The C++ literal is \\.\COM6; the prefixed name gives the same device path as plain COM6.
  EXPECT_TRUE(applications_.StartApplication("\\\\.\\COM6", UuidFrom16(0x1101), false));
  EXPECT_THAT(starter_.starts,
              ElementsAre(ElementsAre("/usr/bin/terminal", "-port", Device("COM6")),
                          ElementsAre("/usr/bin/terminal", "-port", Device("COM6"))));
}

struct ArgsCase {
  std::string_view args;
  std::vector<std::string> expected;  // after the program; "@" stands for COM6's device path
  const char* name;
};

class AutostartArgumentsTest : public LocalApplicationsTest,
                               public ::testing::WithParamInterface<ArgsCase> {};

TEST_P(AutostartArgumentsTest, ArgumentVector) {
  ConfigureOwnSerial("prog", GetParam().args);
  ASSERT_TRUE(applications_.StartApplication("COM6", UuidFrom16(0x1101), false));
  std::vector<std::string> expected{"prog"};
  for (const std::string& argument : GetParam().expected) {
    // "@" is replaced here because the device path depends on the temporary root.
    expected.push_back(argument == "@" ? Device("COM6") : argument);
  }
  ASSERT_EQ(starter_.starts.size(), 1u);
  EXPECT_EQ(starter_.starts[0], expected);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, AutostartArgumentsTest,
    ::testing::Values(ArgsCase{"", {}, "empty_arguments"},
                      ArgsCase{"-port#($PORTNAME)", {"-port", "@"}, "port_as_second_argument"},
                      ArgsCase{"##", {"", "", ""}, "two_hashes"},
                      ArgsCase{"$(touch x);ls#`id`#'q' \"r\"", {"$(touch x);ls", "`id`", "'q' \"r\""},
                               "shell_characters_stay_literal"}),
    [](const auto& info) { return std::string(info.param.name); });

// Every occurrence is replaced, including one inside a longer argument.
TEST_F(LocalApplicationsTest, PlaceholderTwiceGivesTheDevicePathTwice) {
  ConfigureOwnSerial("prog", "($PORTNAME)#--copy=($PORTNAME)");
  ASSERT_TRUE(applications_.StartApplication("COM6", UuidFrom16(0x1101), false));
  EXPECT_THAT(starter_.starts, ElementsAre(ElementsAre("prog", Device("COM6"), "--copy=" + Device("COM6"))));
}

// The steps run in order on the same settings and change one switch at a time. "on" is not a
// number and counts as off, while "2" counts as on.
TEST_F(LocalApplicationsTest, NothingStartsWithoutEverySwitchAndAProgram) {
  const Uuid serial = UuidFrom16(0x1101);
  const std::string own = "AutoStart\\OwnServices\\" + std::string(kSerialKey);

  ConfigureOwnSerial("prog", "");
  Set("AutoStart", "Enabled", "0");
  EXPECT_FALSE(applications_.StartApplication("COM6", serial, false)) << "master switch off";
  Set("AutoStart", "Enabled", "on");
  EXPECT_FALSE(applications_.StartApplication("COM6", serial, false)) << "not a number";
  Set("AutoStart", "Enabled", "2");
  // Asking for a remote service looks in RemoteServices, where nothing is set up.
  EXPECT_FALSE(applications_.StartApplication("COM6", serial, true)) << "only own services set up";
  EXPECT_FALSE(applications_.StartApplication("COM6", UuidFrom16(0x1102), false)) << "other class";
  Set(own, "Enabled", "0");
  EXPECT_FALSE(applications_.StartApplication("COM6", serial, false)) << "class switch off";
  Set(own, "Enabled", "1");
  Set(own, "AppName", "");
  EXPECT_FALSE(applications_.StartApplication("COM6", serial, false)) << "no program";
  EXPECT_THAT(starter_.starts, IsEmpty());
}

TEST_F(LocalApplicationsTest, KeyWrittenWithTheOrdinaryUuidTextIsNotFound) {
  Set("AutoStart", "Enabled", "1");
  // A section written with this text is not the one UuidKeyText gives, so the lookup misses it.
  const std::string section = "AutoStart\\OwnServices\\00-00-11-01-00-00-10-00-80-00-00-80-5F-9B-34-FB";
  Set(section, "Enabled", "1");
  Set(section, "AppName", "prog");
  EXPECT_FALSE(applications_.StartApplication("COM6", UuidFrom16(0x1101), false));
  EXPECT_THAT(starter_.starts, IsEmpty());
}

TEST_F(LocalApplicationsTest, RemoteServicesHaveTheirOwnKey) {
  Set("AutoStart", "Enabled", "1");
  const std::string section = "AutoStart\\RemoteServices\\" + std::string(kSerialKey);
  Set(section, "Enabled", "1");
  Set(section, "AppName", "dialer");
  Set(section, "AppArgs", "($PORTNAME)");
  // With the own-services flag the lookup goes to OwnServices, which is empty here; only the
  // remote lookup finds the section.
  EXPECT_FALSE(applications_.StartApplication("COM3", UuidFrom16(0x1101), false));
  EXPECT_TRUE(applications_.StartApplication("COM3", UuidFrom16(0x1101), true));
  EXPECT_THAT(starter_.starts, ElementsAre(ElementsAre("dialer", Device("COM3"))));
}

TEST_F(LocalApplicationsTest, NameThatIsNoPortNeverBecomesAPath) {
  ConfigureOwnSerial("prog", "($PORTNAME)");
  // Traversal, an empty name, the bare prefix, lower case and COM0 are all refused before any
  // start.
  for (const std::string_view port : {"COM6/../../etc", "..", "", "\\\\.\\", "com6", "COM0"}) {
    EXPECT_FALSE(applications_.StartApplication(port, UuidFrom16(0x1101), false)) << port;
  }
  EXPECT_THAT(starter_.starts, IsEmpty());
}

TEST_F(LocalApplicationsTest, ProgramThatCannotBeStartedCountsAsNotStarted) {
  ConfigureOwnSerial("prog", "");
  // The start is attempted once, but its error code makes StartApplication return false.
  starter_.result = kErrorFileNotFound;
  EXPECT_FALSE(applications_.StartApplication("COM6", UuidFrom16(0x1101), false));
  EXPECT_EQ(starter_.starts.size(), 1u);
}

// The system's process start with the probe program: what it records is what it was given.
class SpawnedApplicationTest : public LocalApplicationsTest {
 protected:
  // probe_dir_ is already built when this body runs; the variable tells the probe where to record,
  // and the destructor removes it.
  SpawnedApplicationTest() { ::setenv("VORNIK_PROBE_DIR", probe_dir_.path().c_str(), 1); }
  ~SpawnedApplicationTest() override { ::unsetenv("VORNIK_PROBE_DIR"); }

  TempRoot probe_dir_;
  SpawningProcessStarter spawner_;
  LocalApplications spawning_{registry_, root_.path(), spawner_};
};

TEST_F(SpawnedApplicationTest, OddProgramPathAndArgumentsReachTheProgramUnchanged) {
  // Quotes, blanks and a semicolon in the path check that the program path is passed without
  // quoting or a shell.
  const std::filesystem::path odd = probe_dir_.path() / "my \"probe\" dir" / "pro be;ls";
  std::filesystem::create_directories(odd.parent_path());
  // VORNIK_PORT_PROBE is the probe program's path, given by the build.
  std::filesystem::copy_file(VORNIK_PORT_PROBE, odd);
  ConfigureOwnSerial(odd.string(), "$(touch hacked)#a b#'q'#($PORTNAME)");

  ASSERT_TRUE(spawning_.StartApplication("COM6", UuidFrom16(0x1101), false));
  // Expects exactly one recorded run, with each argument exactly as configured.
  EXPECT_THAT(testing::ProbeRuns(probe_dir_.path(), 1),
              ElementsAre(ElementsAre(odd.string(), "$(touch hacked)", "a b", "'q'", Device("COM6"))));
  // No "hacked" file in the working or probe directory shows that "$(touch hacked)" was never run
  // by a shell.
  EXPECT_FALSE(std::filesystem::exists("hacked"));
  EXPECT_FALSE(std::filesystem::exists(probe_dir_.path() / "hacked"));
}

TEST_F(SpawnedApplicationTest, ProgramThatDoesNotExistIsNotStarted) {
  ConfigureOwnSerial((probe_dir_.path() / "no such program").string(), "-x");
  // A missing program makes StartApplication return false.
  EXPECT_FALSE(spawning_.StartApplication("COM6", UuidFrom16(0x1101), false));
}

}  // namespace
}  // namespace vornik

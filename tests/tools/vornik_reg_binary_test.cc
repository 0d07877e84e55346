// Runs the real vornik-reg program, as a person or a script would.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/temp_root.h"
#include "tools/registry_snapshot.h"

// POSIX has the application declare environ itself; it is read below to copy the parent's
// environment into the child's.
extern char** environ;

namespace vornik {
namespace {

// Result of one run. code stays -1 when the program could not be spawned or did not exit normally,
// and out and err then stay empty.
struct Outcome {
  int code = -1;
  std::string out;
  std::string err;
};

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty string.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream stream(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

// Runs vornik-reg with `root` as VORNIK_ROOT; `answers` is its standard input (none: /dev/null).
Outcome RunVornikReg(const std::filesystem::path& root, const std::filesystem::path& scratch,
                     std::vector<std::string> args, const std::string* answers = nullptr) {
  // posix_spawn runs this path as given, with no PATH search, and the same text becomes argv[0].
  const std::string program = VORNIK_REG_PATH;
  args.insert(args.begin(), program);
  // argv points into the strings held by args, so args must not change size until posix_spawn has
  // run. Taking args by value leaves the caller's vector untouched.
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  // VORNIK_ROOT comes first and any inherited VORNIK_ROOT is dropped, so the child sees only the
  // test's root. 12 is the length of the "VORNIK_ROOT=" prefix.
  std::vector<std::string> env_texts = {"VORNIK_ROOT=" + root.string()};
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, "VORNIK_ROOT=", 12) != 0) env_texts.emplace_back(*entry);
  }
  std::vector<char*> envp;
  for (std::string& text : env_texts) envp.push_back(text.data());
  envp.push_back(nullptr);

  // Answers are written to a scratch file that becomes fd 0. With no answers, fd 0 is /dev/null,
  // so any prompt reads end of input at once.
  const std::string in = answers ? (scratch / "stdin").string() : "/dev/null";
  if (answers) std::ofstream(in, std::ios::binary) << *answers;
  const std::string out = (scratch / "stdout").string();
  const std::string err = (scratch / "stderr").string();
  // stdout and stderr go to files that are truncated on every run, so each Outcome holds only its
  // own run's output even though all runs share scratch.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  const int spawned =
      posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  Outcome outcome;
  // A failed spawn and a child that ends by a signal both return the default Outcome, so a test
  // expecting 0 or 1 fails.
  if (spawned != 0) return outcome;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return outcome;
  outcome.code = WEXITSTATUS(status);
  outcome.out = ReadFile(out);
  outcome.err = ReadFile(err);
  return outcome;
}

// root_ is the registry the program works on. scratch_ is a separate directory for redirected
// streams and .reg files, so none of them lands inside the registry root.
class VornikRegBinaryTest : public ::testing::Test {
 protected:
  Outcome Run(std::vector<std::string> args, const std::string* answers = nullptr) {
    return RunVornikReg(root_.path(), scratch_.path(), std::move(args), answers);
  }
  // As an ASSERT inside a helper, a failure ends only this helper, not the calling test. The
  // child's stderr is printed with it.
  void MustRun(std::vector<std::string> args) {
    const Outcome outcome = Run(std::move(args));
    ASSERT_EQ(outcome.code, 0) << outcome.err;
  }

  TempRoot root_;
  TempRoot scratch_;
};

// Fills HKLM and HKCU with several value types, exports both, imports the files twice into an
// empty root, and demands an identical tree.
TEST_F(VornikRegBinaryTest, ExportThenImportIntoAFreshRootGivesTheSameRegistry) {
  const std::string port = "HKLM\\SYSTEM\\CurrentControlSet\\Services\\Kolvo\\Devices\\COMM\\4";
  MustRun({"add", port, "/v", "BD_ADDR", "/t", "REG_BINARY", "/d", "0010605A1B2C"});
  MustRun({"add", port, "/v", "UUID", "/t", "REG_BINARY", "/d",
           "0000110100001000800000805F9B34FB0000110100001000800000805F9B34FB"});
  MustRun({"add", port, "/v", "LocalService", "/t", "REG_DWORD", "/d", "1"});
  // Embedded quotes and non-ASCII bytes make the round trip cover quoting and text encoding.
  MustRun({"add", port, "/v", "FRIENDLYNAME", "/d", "Serieller \"Port\" auf Ger\xC3\xA4t an COM5"});
  MustRun({"add", port, "/v", "Path", "/d", "C:\\Programme\\\xCE\xA9"});
  // /ve takes the place of /v. Together with the five named values it makes the six values checked
  // at the end.
  MustRun({"add", port, "/ve", "/d", "default"});
  // A key with no values, so the export must also carry empty keys.
  MustRun({"add", "HKLM\\SYSTEM\\CurrentControlSet\\Services\\Kolvo\\Devices\\LPT"});
  MustRun({"add", "HKCU\\Software\\Teglar\\Vornik\\MainWin", "/v", "WinTop", "/d", "0"});
  MustRun({"add", "HKCU\\Software\\Teglar\\Vornik", "/v", "Version", "/d", "1.16.13 Build 0"});

  const std::string machine_file = (scratch_.path() / "machine.reg").string();
  const std::string user_file = (scratch_.path() / "user.reg").string();
  MustRun({"export", "HKLM", machine_file});
  // Exports only the Software subtree of HKCU, named with the long root name. Every HKCU key added
  // above lies under it, so the full-hive comparison can still match.
  MustRun({"export", "HKEY_CURRENT_USER\\Software", user_file});
  EXPECT_TRUE(ReadFile(machine_file).starts_with("\xFF\xFEW\0"));

  // fresh is a second, empty root. The imports run against it while root_ stays the source.
  TempRoot fresh;
  for (int pass = 0; pass < 2; ++pass) {  // a second import changes nothing more
    for (const std::string& file : {machine_file, user_file}) {
      const Outcome outcome = RunVornikReg(fresh.path(), scratch_.path(), {"import", file});
      ASSERT_EQ(outcome.code, 0) << outcome.err;
    }
  }
  // Both registries use the same text mode, so their snapshots compare like for like.
  Registry original(root_.path(), RegText::kUtf8);
  Registry copy(fresh.path(), RegText::kUtf8);
  const RegistrySnapshot expected = TakeSnapshot(original);
  EXPECT_EQ(TakeSnapshot(copy), expected);
  // These checks keep the comparison from passing on two empty snapshots. HKLM must list nine
  // keys, and entry 7 must hold six values, as many as were added to the port key.
  ASSERT_EQ(expected.machine.size(), 9u);
  EXPECT_EQ(expected.machine[7].values.size(), 6u);
}

// Each case must exit with code 1, write something to stderr and leave both hives exactly as they
// were.
TEST_F(VornikRegBinaryTest, BadInputExitsWithOneAndChangesNothing) {
  // Gives the later add and delete cases an existing key and value to act on.
  MustRun({"add", "HKLM\\SYSTEM\\Kolvo", "/v", "TryBeingMaster", "/t", "REG_BINARY", "/d", "01"});
  const std::string damaged = (scratch_.path() / "damaged.reg").string();
  // The key line comes before the bad dword line. An unchanged snapshot therefore shows the import
  // applies nothing when any line fails.
  std::ofstream(damaged, std::ios::binary)
      << "Windows Registry Editor Version 5.00\r\n[HKEY_LOCAL_MACHINE\\New]\r\n\"x\"=dword:xyz\r\n";
  const std::string no = "no\n";
  struct Case {
    std::vector<std::string> args;
    const std::string* answers;
  };
  // Cases without /f and without answers read /dev/null, so a question about overwriting or
  // deleting gets no answer. The value delete instead answers no.
  const Case cases[] = {
      {{"query", "HKEY_CLASSES_ROOT\\x"}, nullptr},
      {{"add", "HKLM\\SYSTEM\\Kolvo", "/v", "x", "/t", "REG_EXPAND_SZ", "/d", "y"}, nullptr},
      {{"add", "HKLM\\SYSTEM\\Kolvo", "/v", "x", "/t", "REG_DWORD", "/d", "1.5"}, nullptr},
      {{"add", "HKLM\\SYSTEM\\Kolvo", "/v", "TryBeingMaster", "/t", "REG_BINARY", "/d", "00"},
       nullptr},
      {{"delete", "HKLM\\SYSTEM\\Kolvo"}, nullptr},
      {{"delete", "HKLM\\SYSTEM\\Kolvo", "/v", "TryBeingMaster"}, &no},
      {{"delete", "HKLM\\SYSTEM\\Missing", "/f"}, nullptr},
      {{"import", damaged}, nullptr},
      {{"import", (scratch_.path() / "missing.reg").string()}, nullptr},
      {{"frobnicate"}, nullptr},
  };
  Registry registry(root_.path(), RegText::kUtf8);
  // One snapshot is taken before all cases and each case is compared with it, so a change left by
  // one case also fails every later case.
  const RegistrySnapshot before = TakeSnapshot(registry);
  for (const Case& c : cases) {
    const Outcome outcome = Run(c.args, c.answers);
    // PrintToString of the arguments names the failing case in the message.
    EXPECT_EQ(outcome.code, 1) << ::testing::PrintToString(c.args);
    EXPECT_FALSE(outcome.err.empty()) << ::testing::PrintToString(c.args);
    EXPECT_EQ(TakeSnapshot(registry), before) << ::testing::PrintToString(c.args);
  }
}

// 4096 'x' bytes are not a readable hive. The add must still succeed, the bad file must be kept
// under a new name with its bytes intact, and stderr must name it.
TEST_F(VornikRegBinaryTest, ADamagedHiveIsKeptAsideWithOneMessageNamingIt) {
  std::filesystem::create_directories(root_.path() / "registry");
  std::ofstream(root_.path() / "registry" / "HKLM.db") << std::string(4096, 'x');
  const std::string key = "HKLM\\SOFTWARE\\Teglar";
  const Outcome first = Run({"add", key, "/v", "Fresh", "/d", "1"});
  EXPECT_EQ(first.code, 0) << first.err;
  std::vector<std::filesystem::path> kept;
  for (const auto& entry : std::filesystem::directory_iterator(root_.path() / "registry")) {
    // The kept copy has a suffix after this prefix that the test does not fix. It is found by
    // prefix, and exactly one must exist.
    if (entry.path().filename().string().starts_with("HKLM.db.damaged-")) {
      kept.push_back(entry.path());
    }
  }
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(ReadFile(kept[0]), std::string(4096, 'x'));
  // The message quotes the kept file's full path, followed by the word aufbewahrt.
  EXPECT_NE(first.err.find("\"" + kept[0].string() + "\" aufbewahrt"), std::string::npos)
      << first.err;
  const Outcome second = Run({"query", key, "/v", "Fresh"});
  EXPECT_EQ(second.code, 0) << second.err;
  // The second run must print nothing to stderr, so the damage is reported only by the run that
  // found it.
  EXPECT_EQ(second.err, "") << "told once";
}

// /? counts as success: exit 0, with the usage text on stdout rather than stderr.
TEST_F(VornikRegBinaryTest, HelpGoesToStandardOutput) {
  const Outcome outcome = Run({"/?"});
  EXPECT_EQ(outcome.code, 0);
  EXPECT_NE(outcome.out.find("vornik-reg query KEY"), std::string::npos);
}

}  // namespace
}  // namespace vornik

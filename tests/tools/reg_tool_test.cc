/*
 * Runs the registry tool end to end against a Registry kept in a temporary directory. RunRegTool
 * receives the arguments, the registry, an input stream of confirmation replies, and output and
 * error streams. It returns 0 on success and 1 when a command is refused, declined or fails. The
 * fixture helpers read keys and values back through RegKey and write or read files under the same
 * temporary root. Comparing RegistrySnapshot values shows whether a run changed anything. State
 * persists across runs within one test, so later steps see what earlier MustRun calls stored.
 */
#include "vornik_reg/reg_tool.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/temp_root.h"
#include "tools/registry_snapshot.h"
#include "vornik_reg/reg_file.h"

namespace vornik {
namespace {

constexpr RegRoot kLm = RegRoot::HKEY_LOCAL_MACHINE;
constexpr RegRoot kCu = RegRoot::HKEY_CURRENT_USER;
constexpr char kHeader[] = "Windows Registry Editor Version 5.00\r\n";

// Exit code and captured streams of one run; code stays -1 until RunRegTool sets it.
struct Outcome {
  int code = -1;
  std::string out;
  std::string err;
};

class RegToolTest : public ::testing::Test {
 protected:
  // answers becomes the tool's input, so prompts read these replies; an empty string means end of
  // input.
  Outcome Run(std::vector<std::string> args, const std::string& answers = "") {
    std::istringstream in(answers);
    std::ostringstream out;
    std::ostringstream err;
    Outcome outcome;
    outcome.code = RunRegTool(args, registry_, in, out, err);
    outcome.out = out.str();
    outcome.err = err.str();
    return outcome;
  }

  // ASSERT_EQ in a void helper returns only from the helper, so the calling test keeps running
  // after a failed setup step.
  void MustRun(std::vector<std::string> args) {
    const Outcome outcome = Run(args);
    ASSERT_EQ(outcome.code, 0) << outcome.err;
  }

  // Returns nullopt whether the key cannot be opened or the value cannot be read, so callers
  // cannot tell the two apart.
  std::optional<RegValue> Value(RegRoot root, const std::string& path, const std::string& name) {
    RegKey key;
    RegValue value;
    if (key.Open(registry_, root, path) != kErrorSuccess) return std::nullopt;
    if (key.ReadValue(name, &value) != kErrorSuccess) return std::nullopt;
    return value;
  }

  bool KeyExists(RegRoot root, const std::string& path) {
    RegKey key;
    return key.Open(registry_, root, path) == kErrorSuccess;
  }

  std::string File(const std::string& name, const std::string& bytes) {
    const std::string path = (root_.path() / name).string();
    // The temporary stream is flushed and closed at the end of this statement, before the path is
    // handed to the tool.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  static std::string Read(const std::string& path) {
    std::ifstream stream(path, std::ios::binary);
    // Reads the whole file as raw bytes; a missing file gives an empty string.
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
  }

  TempRoot root_;
  // Declared after root_, so the directory exists before the registry is built on it and outlives
  // it on destruction.
  Registry registry_{root_.path(), RegText::kUtf8};
};

TEST_F(RegToolTest, AddWritesEachKind) {
  struct Case {
    std::vector<std::string> args;
    RegValue expected;
  };
  const std::vector<std::uint8_t> bytes = {0x14, 0x00, 0x00, 0x00};
  const Case cases[] = {
      {{"add", "HKCU\\S", "/v", "x", "/d", "f\xC3\xBCr"}, RegValue::Text("f\xC3\xBCr")},
      {{"add", "HKCU\\S", "/v", "x", "/t", "REG_DWORD", "/d", "4294967295"},
       RegValue::Dword(0xFFFFFFFFu)},
      {{"add", "HKCU\\S", "/v", "x", "/t", "REG_BINARY", "/d", "14000000"},
       RegValue::Binary(bytes)},
      {{"add", "HKCU\\S", "/v", "x", "/t", "REG_SZ"}, RegValue::Text("")},
  };
  for (const Case& c : cases) {
    // Every case writes the same value, so each run after the first overwrites it and prompts, and
    // the yes reply lets it proceed. Reading back X finds x, so value names match without case.
    const Outcome outcome = Run(c.args, "yes\n");
    ASSERT_EQ(outcome.code, 0) << outcome.err;
    EXPECT_EQ(Value(kCu, "S", "X"), c.expected) << c.args[5];
  }
}

TEST_F(RegToolTest, AddMakesMissingKeysWithoutAsking) {
  // The key and its missing parents are created with no prompt. The later lower-case lookup finds
  // them, so key paths also match without case.
  const Outcome outcome = Run({"add", "HKLM\\SYSTEM\\A\\B", "/ve", "/d", "v"});
  ASSERT_EQ(outcome.code, 0) << outcome.err;
  EXPECT_EQ(outcome.out.find("Yes/No"), std::string::npos);
  EXPECT_EQ(Value(kLm, "system\\a\\b", ""), RegValue::Text("v"));
  // add with only a key creates the key and no value.
  MustRun({"add", "HKLM\\SYSTEM\\C"});
  EXPECT_TRUE(KeyExists(kLm, "SYSTEM\\C"));
}

TEST_F(RegToolTest, OverwritingAndDeletingAskFirst) {
  struct Case {
    std::vector<std::string> args;
    std::string answers;
    bool changes;
  };
  const Case cases[] = {
      {{"add", "HKCU\\S", "/v", "n", "/d", "new"}, "yes\n", true},
      {{"add", "HKCU\\S", "/v", "n", "/d", "new"}, "Y", true},
      {{"add", "HKCU\\S", "/v", "n", "/d", "new"}, "no\n", false},
      {{"add", "HKCU\\S", "/v", "n", "/d", "new"}, "", false},
      {{"add", "HKCU\\S", "/v", "n", "/d", "new"}, "ja\n", false},
      {{"delete", "HKCU\\S", "/v", "N"}, "yes\n", true},
      {{"delete", "HKCU\\S", "/v", "N"}, "", false},
      {{"delete", "HKCU\\S"}, "y\n", true},
      {{"delete", "HKCU\\S"}, "n\n", false},
  };
  for (const Case& c : cases) {
    // Each row starts from the same state: S with subkey Sub and value N set to "old". The /f
    // flags stop these setup steps from prompting.
    MustRun({"add", "HKCU\\S\\Sub", "/f"});
    MustRun({"add", "HKCU\\S", "/v", "N", "/d", "old", "/f"});
    const RegistrySnapshot before = TakeSnapshot(registry_);
    const Outcome outcome = Run(c.args, c.answers);
    // Every row prompts. Only a y or yes reply proceeds, even without a newline. Any other reply
    // or end of input returns 1 and leaves the snapshot unchanged.
    EXPECT_NE(outcome.out.find("(Yes/No)?"), std::string::npos) << c.args[0];
    EXPECT_EQ(outcome.code, c.changes ? 0 : 1) << c.args[0] << " " << c.answers;
    EXPECT_EQ(TakeSnapshot(registry_) != before, c.changes) << c.args[0] << " " << c.answers;
  }
}

TEST_F(RegToolTest, ForceNeverAsks) {
  MustRun({"add", "HKCU\\S\\Sub", "/v", "N", "/d", "old"});
  // The lower-case name n overwrites N without a prompt.
  const Outcome add = Run({"add", "HKCU\\S\\Sub", "/v", "n", "/d", "new", "/f"});
  EXPECT_EQ(add.code, 0);
  EXPECT_EQ(Value(kCu, "S\\Sub", "N"), RegValue::Text("new"));
  // /f removes S together with its subkey Sub.
  const Outcome remove = Run({"delete", "HKCU\\S", "/f"});
  EXPECT_EQ(remove.code, 0);
  EXPECT_FALSE(KeyExists(kCu, "S"));
  EXPECT_EQ((add.out + remove.out).find("Yes/No"), std::string::npos);
}

TEST_F(RegToolTest, QueryListsWhatIsStored) {
  MustRun({"add", "HKLM\\HARDWARE\\DEVICEMAP\\SERIALCOMM", "/v", "COM1", "/d", "COM1"});
  MustRun({"add", "HKLM\\HARDWARE\\DEVICEMAP\\SERIALCOMM\\X", "/f"});
  // The key is given in lower case but printed with its stored spelling, and X has no values, so
  // only its name appears.
  const Outcome outcome = Run({"query", "hklm\\hardware\\devicemap\\serialcomm"});
  EXPECT_EQ(outcome.code, 0);
  EXPECT_EQ(outcome.out,
            "\nHKEY_LOCAL_MACHINE\\HARDWARE\\DEVICEMAP\\SERIALCOMM\n"
            "    COM1    REG_SZ    COM1\n"
            "\nHKEY_LOCAL_MACHINE\\HARDWARE\\DEVICEMAP\\SERIALCOMM\\X\n");
}

TEST_F(RegToolTest, ExportWritesUtf16WithByteOrderMarkAndAsksBeforeReplacing) {
  MustRun({"add", "HKCU\\Software\\Teglar", "/v", "Name", "/d", "Ger\xC3\xA4t"});
  const std::string file = (root_.path() / "out.reg").string();
  // No file exists yet, so export writes without asking.
  ASSERT_EQ(Run({"export", "HKCU\\Software", file}).code, 0);
  const std::string bytes = Read(file);
  EXPECT_EQ(DecodeRegFile(bytes),
            std::string(kHeader) +
                "\r\n[HKEY_CURRENT_USER\\Software]\r\n\r\n"
                "[HKEY_CURRENT_USER\\Software\\Teglar]\r\n\"Name\"=\"Ger\xC3\xA4t\"\r\n\r\n");
  // The first four bytes are the UTF-16 LE byte order mark followed by the first header character
  // as one code unit.
  EXPECT_EQ(bytes.substr(0, 4), std::string("\xFF\xFEW\0", 4));

  MustRun({"add", "HKCU\\Software\\Other", "/f"});
  // With the file present, a no reply returns 1 and keeps the old bytes. /y then replaces the file
  // without prompting, and the added Other key makes the content differ.
  EXPECT_EQ(Run({"export", "HKCU\\Software", file}, "no\n").code, 1);
  EXPECT_EQ(Read(file), bytes);
  EXPECT_EQ(Run({"export", "HKCU\\Software", file, "/y"}).code, 0);
  EXPECT_NE(Read(file), bytes);
}

TEST_F(RegToolTest, ImportAppliesAFileInUtf8OrUtf16) {
  const std::string text = std::string(kHeader) +
                           "[-HKEY_LOCAL_MACHINE\\Old]\r\n"
                           "[HKEY_CURRENT_USER\\Keep]\r\n"
                           "\"gone\"=-\r\n"
                           "\"f\xC3\xBCr\"=dword:00000005\r\n";
  // The same text is imported as UTF-8 and then as UTF-16. Each pass rebuilds the state first: Old
  // with a subkey, and Keep deleted and recreated so it holds only gone, dropping the previous
  // pass's dword.
  for (const std::string& bytes : {text, *EncodeRegFile(text)}) {
    MustRun({"add", "HKLM\\Old\\Sub", "/v", "x", "/d", "1", "/f"});
    MustRun({"add", "HKCU\\Keep", "/f"});
    MustRun({"delete", "HKCU\\Keep", "/f"});
    MustRun({"add", "HKCU\\Keep", "/v", "gone", "/d", "1"});
    ASSERT_EQ(Run({"import", File("in.reg", bytes)}).code, 0);
    EXPECT_FALSE(KeyExists(kLm, "Old"));
    EXPECT_EQ(Value(kCu, "Keep", "gone"), std::nullopt);
    // The name is found with its ASCII letters in upper case.
    EXPECT_EQ(Value(kCu, "Keep", "F\xC3\xBCR"), RegValue::Dword(5));
  }
}

TEST_F(RegToolTest, BadInputChangesNothing) {
  MustRun({"add", "HKLM\\SYSTEM\\Kolvo", "/v", "CoD", "/t", "REG_BINARY", "/d", "000102"});
  MustRun({"add", "HKCU\\Software\\Teglar\\Vornik", "/v", "Version", "/d", "1"});
  const std::string good = std::string(kHeader) + "[HKEY_CURRENT_USER\\New]\r\n\"a\"=\"b\"\r\n";
  const std::string damaged = (root_.path() / "damaged.reg").string();
  struct Case {
    std::vector<std::string> args;
    std::string file_bytes;  // written to `damaged` first, when not empty
  };
  // Each row fails for its own reason. Query: a bad root, a missing key, a missing value. Add:
  // data too large or not hex, an unsupported kind. Delete: a missing key or value, a whole hive.
  // Export: a missing key. Import: a missing file, or files with a bad hex item, no header, a
  // truncated string, an unpaired surrogate, or a path that is not UTF-8.
  const Case cases[] = {
      {{"query", "HKXX\\SYSTEM"}, ""},
      {{"query", "HKLM\\Missing"}, ""},
      {{"query", "HKLM\\SYSTEM\\Kolvo", "/v", "Missing"}, ""},
      {{"add", "HKLM\\SYSTEM\\Kolvo", "/v", "CoD", "/t", "REG_DWORD", "/d", "0x1FFFFFFFF", "/f"},
       ""},
      {{"add", "HKLM\\SYSTEM\\Kolvo", "/v", "CoD", "/t", "REG_BINARY", "/d", "0g", "/f"}, ""},
      {{"add", "HKLM\\SYSTEM\\Kolvo", "/v", "CoD", "/t", "REG_QWORD", "/f"}, ""},
      {{"delete", "HKLM\\SYSTEM\\Missing", "/f"}, ""},
      {{"delete", "HKLM\\SYSTEM\\Kolvo", "/v", "Missing", "/f"}, ""},
      {{"delete", "HKLM", "/f"}, ""},
      {{"export", "HKLM\\Missing", (root_.path() / "none.reg").string()}, ""},
      {{"import", (root_.path() / "absent.reg").string()}, ""},
      {{"import", damaged}, good + "\"c\"=hex:zz\r\n"},
      {{"import", damaged}, "[HKEY_CURRENT_USER\\New]\r\n"},
      {{"import", damaged}, good.substr(0, good.size() - 3)},
      {{"import", damaged}, "\xFF\xFE\x00\xDC"},
      {{"import", damaged}, "Windows Registry Editor Version 5.00\r\n[HKEY_LOCAL_MACHINE\\\xC3]"},
  };
  for (const Case& c : cases) {
    // Rows with file bytes rewrite damaged.reg first, so each import reads only its own content.
    if (!c.file_bytes.empty()) File("damaged.reg", c.file_bytes);
    const RegistrySnapshot before = TakeSnapshot(registry_);
    // yes is supplied so no row fails merely because a prompt was declined.
    const Outcome outcome = Run(c.args, "yes\n");
    EXPECT_EQ(outcome.code, 1) << ::testing::PrintToString(c.args);
    EXPECT_TRUE(outcome.err.starts_with("ERROR: ")) << outcome.err;
    // Even when the damaged file's first lines are valid, the registry stays exactly as it was.
    EXPECT_EQ(TakeSnapshot(registry_), before) << ::testing::PrintToString(c.args);
  }
  // The failed export of a missing key leaves no file behind.
  EXPECT_FALSE(std::filesystem::exists(root_.path() / "none.reg"));
}

// The machine hive takes its edits first; when the user hive then fails, neither keeps any.
TEST_F(RegToolTest, AnImportThatFailsInOneHiveChangesTheOtherNeither) {
  MustRun({"add", "HKLM\\Keep", "/v", "x", "/d", "1"});
  const RegistrySnapshot before = TakeSnapshot(registry_);
  const std::string file = File("both.reg", std::string(kHeader) +
                                                "[HKEY_LOCAL_MACHINE\\New]\r\n"
                                                "[-HKEY_LOCAL_MACHINE\\Keep]\r\n"
                                                "[HKEY_CURRENT_USER\\New]\r\n");
  // This Registry is built before the user hive's files are replaced, and the import runs against
  // it.
  Registry other(root_.path(), RegText::kUtf8);
  for (const char* file : {"HKCU.db", "HKCU.db-wal", "HKCU.db-shm"}) {
    std::filesystem::remove(root_.path() / "registry" / file);
  }
  // A hive of a newer program fails every call (a damaged one would be replaced).
  sqlite3* newer = nullptr;
  // Writes a new database with user_version 2 where the user hive's file was.
  ASSERT_EQ(sqlite3_open((root_.path() / "registry" / "HKCU.db").c_str(), &newer), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(newer, "PRAGMA user_version=2", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(newer);
  const std::vector<std::string> args = {"import", file};
  std::istringstream in;
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(RunRegTool(args, other, in, out, err), 1);
  // The failure is reported with the word damaged on the error stream.
  EXPECT_NE(err.str().find("damaged"), std::string::npos) << err.str();
  std::vector<RegKeyContents> machine;
  // The machine hive read through other equals the earlier snapshot, so neither the new machine
  // key nor the deletion of Keep remains.
  ASSERT_EQ(other.ReadTree(kLm, "", &machine), kErrorSuccess);
  EXPECT_EQ(machine, before.machine);
}

}  // namespace
}  // namespace vornik

/*
 * Tests the file-backed registry through RegKey handles and the Registry calls ReadTree and Apply,
 * each test on a fresh temporary root. They pin down how names match (only ASCII letters fold, and
 * the case of creation is kept), the order in which subkeys and values enumerate, how each value
 * kind reads back, and what bad input, missing keys, deleted keys and read-only handles return.
 * Further tests cover ANSI and UTF-8 text over one root, the per-hive file, pre-order tree reads,
 * all-or-nothing batches across both hives, a hive file owned by another user, and two processes
 * writing at once.
 */
#include "platform/registry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/read_only_user.h"
#include "platform/temp_root.h"

namespace vornik {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr RegRoot kLm = RegRoot::HKEY_LOCAL_MACHINE;
constexpr RegRoot kCu = RegRoot::HKEY_CURRENT_USER;
// The leading backslash is accepted; Create and Open treat it like a path without one.
constexpr char kPortKey[] = "\\System\\CurrentControlSet\\Services\\Kolvo\\Devices\\COMM\\4";

// Returns the names in EnumerateValues order. It uses EXPECT_EQ because gtest's fatal assertions
// need a void function; on failure the test is marked failed and the names listed so far are still
// returned.
std::vector<std::string> ValueNames(const RegKey& key) {
  std::vector<RegEntry> values;
  EXPECT_EQ(key.EnumerateValues(&values), kErrorSuccess);
  std::vector<std::string> names;
  for (const RegEntry& entry : values) names.push_back(entry.name);
  return names;
}

std::vector<std::string> Subkeys(const RegKey& key) {
  std::vector<std::string> names;
  EXPECT_EQ(key.EnumerateSubkeys(&names), kErrorSuccess);
  return names;
}

// root_ is declared before registry_, so the directory exists when registry_ is built on its path,
// and it is removed only after registry_ is destroyed.
class RegistryTest : public ::testing::Test {
 protected:
  TempRoot root_;
  Registry registry_{root_.path()};
};

TEST_F(RegistryTest, NamesMatchWithoutCaseAndKeepTheCaseOfCreation) {
  RegKey created;
  // Create makes every missing key along the path, and the case given here is the case stored.
  ASSERT_EQ(created.Create(registry_, kCu, "Software\\Teglar\\Vornik"), kErrorSuccess);
  ASSERT_EQ(created.WriteString("Version", "1.16.13 Build 0"), kErrorSuccess);

  RegKey key;
  // Every component differs in case and the path has a separator at both ends, yet it names the
  // same key.
  ASSERT_EQ(key.Open(registry_, kCu, "\\SOFTWARE\\teglar\\VORNIK\\", RegAccess::kAllAccess),
            kErrorSuccess);
  std::string text;
  ASSERT_EQ(key.ReadString("vErSiOn", &text), kErrorSuccess);
  EXPECT_EQ(text, "1.16.13 Build 0");

  // A differently cased name overwrites the existing value, and the stored name stays "Version",
  // so one value remains and not two.
  ASSERT_EQ(key.WriteString("VERSION", "2"), kErrorSuccess);
  EXPECT_THAT(ValueNames(key), ElementsAre("Version"));

  RegKey software;
  ASSERT_EQ(software.Open(registry_, kCu, "software"), kErrorSuccess);
  // The parent lists its child in the case of creation, not the case used in the later Open.
  EXPECT_THAT(Subkeys(software), ElementsAre("Teglar"));
}

TEST_F(RegistryTest, OnlyAsciiLettersFoldCase) {
  RegKey key;
  // Ä and ä are not ASCII, so these two calls make two sibling keys rather than opening one.
  ASSERT_EQ(key.Create(registry_, kLm, Ansi("Geräte\\Ä")), kErrorSuccess);
  ASSERT_EQ(key.Create(registry_, kLm, Ansi("Geräte\\ä")), kErrorSuccess);
  // Only the ASCII letters fold here, and ä matches itself byte for byte, so this opens the key
  // made above and finds both children.
  ASSERT_EQ(key.Open(registry_, kLm, Ansi("GERäTE")), kErrorSuccess);
  EXPECT_EQ(Subkeys(key).size(), 2u);
  // Ä in place of ä differs in a non-ASCII byte, so no key matches.
  EXPECT_EQ(key.Open(registry_, kLm, Ansi("GERÄTE")), kErrorFileNotFound);
}

TEST_F(RegistryTest, SubkeysEnumerateAlphabeticallyWithoutCase) {
  RegKey parent;
  ASSERT_EQ(parent.Create(registry_, kLm, "List"), kErrorSuccess);
  // Upper-cased, "10" comes before "9" because '1' < '9' byte by byte, digits come before letters,
  // and "B" comes before "B2" as its prefix. Each child is made by its full path while parent
  // stays open.
  for (const char* name : {"b", "_x", "A", "c", "B2", "10", "9"}) {
    RegKey child;
    ASSERT_EQ(child.Create(registry_, kLm, std::string("List\\") + name), kErrorSuccess);
  }
  // Windows compares upper-cased names: '_' sorts after the letters.
  EXPECT_THAT(Subkeys(parent), ElementsAre("10", "9", "A", "b", "B2", "c", "_x"));
}

TEST_F(RegistryTest, ValuesEnumerateInCreationOrderAndKeepTheirPlaceWhenOverwritten) {
  RegKey key;
  ASSERT_EQ(key.Create(registry_, kLm, kPortKey), kErrorSuccess);
  for (const char* name : {"PSM", "BD_ADDR", "UUID", "FRIENDLYNAME"}) {
    ASSERT_EQ(key.WriteDword(name, 1), kErrorSuccess);
  }
  // Overwriting with another kind, under another case, keeps both the value's place and its stored
  // name.
  ASSERT_EQ(key.WriteString("bd_addr", "changed kind too"), kErrorSuccess);
  EXPECT_THAT(ValueNames(key), ElementsAre("PSM", "BD_ADDR", "UUID", "FRIENDLYNAME"));

  // DeleteValue matches without case. Writing PSM again makes a new value, which goes to the end
  // of the order.
  ASSERT_EQ(key.DeleteValue("psm"), kErrorSuccess);
  ASSERT_EQ(key.WriteDword("PSM", 2), kErrorSuccess);
  EXPECT_THAT(ValueNames(key), ElementsAre("BD_ADDR", "UUID", "FRIENDLYNAME", "PSM"));
}

TEST_F(RegistryTest, EveryKindReadsBackAsWritten) {
  // Covers empty text, DWORD 0 and 0xFFFFFFFF, empty binary, and binary holding 0x00 bytes that
  // must not cut the data short.
  const std::vector<std::uint8_t> six_ff(6, 0xFF);
  const RegValue values[] = {
      RegValue::Text("COM5"),       RegValue::Text(""),
      RegValue::Dword(0),           RegValue::Dword(0xFFFFFFFFu),
      RegValue::Dword(0x80000001u), RegValue::Binary(six_ff),
      RegValue::Binary({}),         RegValue::Binary(std::vector<std::uint8_t>{0x00, 0x14, 0x00}),
  };
  RegKey key;
  ASSERT_EQ(key.Create(registry_, kLm, kPortKey), kErrorSuccess);
  for (const RegValue& value : values) {
    // Every value goes to one name, so each write overwrites the last. Reading it under "V" checks
    // case folding for each kind.
    ASSERT_EQ(key.WriteValue("v", value), kErrorSuccess);
    RegValue back;
    ASSERT_EQ(key.ReadValue("V", &back), kErrorSuccess);
    EXPECT_EQ(back, value);
  }
}

TEST_F(RegistryTest, TypedReadsRefuseAnotherKind) {
  RegKey key;
  ASSERT_EQ(key.Create(registry_, kLm, kPortKey), kErrorSuccess);
  ASSERT_EQ(key.WriteString("PORTNAME", "COM5"), kErrorSuccess);
  ASSERT_EQ(key.WriteDword("LocalService", 1), kErrorSuccess);
  const std::vector<std::uint8_t> psm = {0x03, 0x00};
  ASSERT_EQ(key.WriteBinary("PSM", psm), kErrorSuccess);

  std::string text;
  std::uint32_t number = 0;
  std::vector<std::uint8_t> bytes;
  // A typed read of a value of another kind gives kErrorInvalidData rather than a conversion.
  EXPECT_EQ(key.ReadString("PSM", &text), kErrorInvalidData);
  EXPECT_EQ(key.ReadDword("PORTNAME", &number), kErrorInvalidData);
  EXPECT_EQ(key.ReadBinary("LocalService", &bytes), kErrorInvalidData);
  ASSERT_EQ(key.ReadDword("LocalService", &number), kErrorSuccess);
  EXPECT_EQ(number, 1u);
  ASSERT_EQ(key.ReadBinary("psm", &bytes), kErrorSuccess);
  EXPECT_EQ(bytes, psm);
  // A missing name gives kErrorFileNotFound, which is distinct from the kind mismatch above.
  EXPECT_EQ(key.ReadString("Missing", &text), kErrorFileNotFound);
  EXPECT_FALSE(key.HasValue("Missing"));
  EXPECT_TRUE(key.HasValue("portname"));
}

TEST_F(RegistryTest, BadNamesAndDataAreRefused) {
  RegKey key;
  // An empty component between two separators makes the whole path invalid.
  EXPECT_EQ(key.Create(registry_, kLm, "a\\\\b"), kErrorInvalidParameter);
  // The explicit length keeps the embedded NUL, which a literal alone would end at.
  EXPECT_EQ(key.Create(registry_, kLm, std::string("a\0b", 3)), kErrorInvalidParameter);
  ASSERT_EQ(key.Create(registry_, kLm, "a"), kErrorSuccess);
  // An embedded NUL is refused in value names and in string data alike.
  EXPECT_EQ(key.WriteString(std::string("n\0", 2), "x"), kErrorInvalidParameter);
  EXPECT_EQ(key.WriteString("n", std::string("x\0y", 3)), kErrorInvalidParameter);
  // Two bytes of data cannot be a DWORD, which holds four.
  EXPECT_EQ(key.WriteValue("n", RegValue{RegKind::kDword, {1, 2}}), kErrorInvalidParameter);
  // None of the refused writes left a value behind.
  EXPECT_THAT(ValueNames(key), IsEmpty());
}

TEST_F(RegistryTest, MissingKeysAndValuesAreNotFound) {
  RegKey key;
  // A failed Open leaves the handle invalid, and using it then gives kErrorInvalidHandle, not
  // kErrorFileNotFound.
  EXPECT_EQ(key.Open(registry_, kLm, "\\HARDWARE\\DEVICEMAP\\SERIALCOMM\\"), kErrorFileNotFound);
  EXPECT_FALSE(key.Valid());
  std::string text;
  EXPECT_EQ(key.ReadString("COM1", &text), kErrorInvalidHandle);
  // Create makes all three missing keys here, so their parent opens below.
  ASSERT_EQ(key.Create(registry_, kLm, "\\HARDWARE\\DEVICEMAP\\SERIALCOMM\\"), kErrorSuccess);
  EXPECT_EQ(key.DeleteValue("COM1"), kErrorFileNotFound);
  EXPECT_EQ(key.DeleteKey("Nothing"), kErrorFileNotFound);
  RegKey parent;
  EXPECT_EQ(parent.Open(registry_, kLm, "hardware\\devicemap"), kErrorSuccess);
}

TEST_F(RegistryTest, PlainDeleteRefusesAKeyWithSubkeysAndTreeDeleteTakesAll) {
  RegKey security;
  ASSERT_EQ(security.Create(registry_, kLm, "Security"), kErrorSuccess);
  RegKey pairing;
  // One Create makes the address key and its child, so Security gets a subkey that has a subkey of
  // its own.
  ASSERT_EQ(pairing.Create(registry_, kLm, "Security\\00-11-22-33-44-55\\66-77-88-99-AA-BB"),
            kErrorSuccess);
  ASSERT_EQ(pairing.WriteString("DeviceName", "Handy"), kErrorSuccess);

  // DeleteKey refuses a key that has subkeys with kErrorAccessDenied and leaves it in place.
  EXPECT_EQ(security.DeleteKey("00-11-22-33-44-55"), kErrorAccessDenied);
  EXPECT_THAT(Subkeys(security), ElementsAre("00-11-22-33-44-55"));
  // DeleteKey takes a path of several components, matched without case. Removing the child first
  // makes the parent deletable.
  EXPECT_EQ(security.DeleteKey("00-11-22-33-44-55\\66-77-88-99-aa-bb"), kErrorSuccess);
  EXPECT_EQ(security.DeleteKey("00-11-22-33-44-55"), kErrorSuccess);
  EXPECT_THAT(Subkeys(security), IsEmpty());

  // Create points pairing at a new three-level chain, and DeleteTree removes all of it when given
  // the name "a".
  ASSERT_EQ(pairing.Create(registry_, kLm, "Security\\A\\B\\C"), kErrorSuccess);
  EXPECT_EQ(security.DeleteTree("a"), kErrorSuccess);
  EXPECT_THAT(Subkeys(security), IsEmpty());

  RegKey hive_root;
  // An empty path opens the hive root itself.
  ASSERT_EQ(hive_root.Open(registry_, kLm, "", RegAccess::kAllAccess), kErrorSuccess);
  // The hive root cannot be deleted as a tree, and the refusal leaves Security untouched.
  EXPECT_EQ(hive_root.DeleteTree(""), kErrorAccessDenied);
  EXPECT_THAT(Subkeys(hive_root), ElementsAre("Security"));
}

TEST_F(RegistryTest, AHandleOnADeletedKeyFailsCleanly) {
  RegKey held;
  ASSERT_EQ(held.Create(registry_, kLm, "Ports\\COM5"), kErrorSuccess);
  RegKey other;
  ASSERT_EQ(other.Open(registry_, kLm, "ports", RegAccess::kAllAccess), kErrorSuccess);
  ASSERT_EQ(other.DeleteTree("com5"), kErrorSuccess);

  std::string text;
  std::vector<std::string> names;
  // Through the stale handle, reads, writes and enumeration all give kErrorKeyDeleted.
  EXPECT_EQ(held.ReadString("PORTNAME", &text), kErrorKeyDeleted);
  EXPECT_EQ(held.WriteString("PORTNAME", "COM5"), kErrorKeyDeleted);
  EXPECT_EQ(held.EnumerateSubkeys(&names), kErrorKeyDeleted);

  // A new key of the same name is another key.
  RegKey again;
  // held stays bound to the deleted key and not to its path. It still fails, and its write never
  // reaches the new key.
  ASSERT_EQ(again.Create(registry_, kLm, "Ports\\COM5"), kErrorSuccess);
  EXPECT_EQ(held.WriteString("PORTNAME", "COM5"), kErrorKeyDeleted);
  EXPECT_THAT(ValueNames(again), IsEmpty());
}

TEST_F(RegistryTest, AReadHandleChangesNothing) {
  RegKey writer;
  ASSERT_EQ(writer.Create(registry_, kLm, "Key\\Sub"), kErrorSuccess);
  RegKey reader;
  // Open without a RegAccess argument gives a handle that may only read.
  ASSERT_EQ(reader.Open(registry_, kLm, "Key"), kErrorSuccess);
  // Writes and deletions through it fail with kErrorAccessDenied before changing anything, as the
  // checks below confirm.
  EXPECT_EQ(reader.WriteDword("n", 1), kErrorAccessDenied);
  EXPECT_EQ(reader.DeleteTree("Sub"), kErrorAccessDenied);
  EXPECT_THAT(ValueNames(reader), IsEmpty());
  EXPECT_THAT(Subkeys(reader), ElementsAre("Sub"));
}

TEST_F(RegistryTest, AnsiTextsAreStoredAsUnicode) {
  RegKey key;
  // registry_ is built without a RegText argument, so these strings go in as Ansi returns them.
  ASSERT_EQ(key.Create(registry_, kCu, Ansi("Software\\Geräte")), kErrorSuccess);
  ASSERT_EQ(key.WriteString(Ansi("Größe"), Ansi("für 5 €")), kErrorSuccess);

  // A second Registry on the same root works in UTF-8 and sees what registry_ wrote.
  Registry unicode(root_.path(), RegText::kUtf8);
  RegKey same;
  ASSERT_EQ(same.Open(unicode, kCu, "Software\\Geräte", RegAccess::kAllAccess), kErrorSuccess);
  std::string text;
  ASSERT_EQ(same.ReadString("Größe", &text), kErrorSuccess);
  EXPECT_EQ(text, "für 5 €");

  // What the code page cannot show reads as '?', as Windows' ANSI functions give it.
  ASSERT_EQ(same.WriteString("Ω", "Ωmega ä"), kErrorSuccess);
  // key, opened through the ANSI registry, lists the value just written through the UTF-8 one
  // without reopening.
  std::vector<RegEntry> values;
  ASSERT_EQ(key.EnumerateValues(&values), kErrorSuccess);
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0].name, Ansi("Größe"));
  EXPECT_EQ(values[0].value, RegValue::Text(Ansi("für 5 €")));
  // Ω becomes '?' in both the name and the data, while ä survives.
  EXPECT_EQ(values[1].name, "?");
  EXPECT_EQ(values[1].value, RegValue::Text(Ansi("?mega ä")));
}

TEST_F(RegistryTest, TheHivesAreSeparate) {
  RegKey machine;
  ASSERT_EQ(machine.Create(registry_, kLm, "Software\\Teglar"), kErrorSuccess);
  RegKey user;
  // The path was made under the machine hive only, so the user hive has nothing there.
  EXPECT_EQ(user.Open(registry_, kCu, "Software\\Teglar"), kErrorFileNotFound);
  // The machine hive is kept in its own file below root/registry.
  EXPECT_TRUE(std::filesystem::exists(root_.path() / "registry" / "HKLM.db"));
}

TEST_F(RegistryTest, ReadTreeListsKeysInPreOrderWithStoredCase) {
  RegKey key;
  // MainWin is made before AutoStart, yet ReadTree lists AutoStart first, so the order comes from
  // sorting and not from creation.
  ASSERT_EQ(key.Create(registry_, kCu, "Software\\Teglar\\Vornik\\MainWin"), kErrorSuccess);
  ASSERT_EQ(key.WriteString("WinTop", "0"), kErrorSuccess);
  ASSERT_EQ(key.Create(registry_, kCu, "Software\\Teglar\\Vornik\\AutoStart\\OwnServices"),
            kErrorSuccess);
  ASSERT_EQ(key.Open(registry_, kCu, "Software\\Teglar\\Vornik", RegAccess::kAllAccess),
            kErrorSuccess);
  ASSERT_EQ(key.WriteString("Version", "1"), kErrorSuccess);

  std::vector<RegKeyContents> tree;
  // The start path is matched without case and with a leading separator, and the results carry the
  // stored case.
  ASSERT_EQ(registry_.ReadTree(kCu, "\\software\\TEGLAR\\vornik", &tree), kErrorSuccess);
  // Pre-order: the start key comes first, then each child in sorted order followed at once by its
  // descendants. Paths are full from the hive root with no leading separator.
  const std::vector<RegKeyContents> expected = {
      {"Software\\Teglar\\Vornik", {{"Version", RegValue::Text("1")}}},
      {"Software\\Teglar\\Vornik\\AutoStart", {}},
      {"Software\\Teglar\\Vornik\\AutoStart\\OwnServices", {}},
      {"Software\\Teglar\\Vornik\\MainWin", {{"WinTop", RegValue::Text("0")}}},
  };
  EXPECT_EQ(tree, expected);
  EXPECT_EQ(registry_.ReadTree(kCu, "Software\\Other", &tree), kErrorFileNotFound);
}

TEST_F(RegistryTest, ApplyChangesBothHivesAllOrNothing) {
  RegKey key;
  ASSERT_EQ(key.Create(registry_, kLm, "Old"), kErrorSuccess);
  ASSERT_EQ(key.WriteDword("Keep", 7), kErrorSuccess);

  // The first three edits would succeed alone, but the fourth deletes the machine hive root, which
  // is refused.
  std::vector<RegEdit> edits = {
      {RegEdit::Op::kSetValue, kCu, "Software\\Teglar\\Vornik", "Version", RegValue::Text("1")},
      {RegEdit::Op::kDeleteValue, kLm, "old", "keep", {}},
      {RegEdit::Op::kCreateKey, kLm, "New\\Deep", "", {}},
      {RegEdit::Op::kDeleteTree, kLm, "", "", {}},
  };
  // None of the three edits before the refused one takes effect, in either hive.
  EXPECT_EQ(registry_.Apply(edits), kErrorAccessDenied);
  std::vector<RegKeyContents> tree;
  EXPECT_EQ(registry_.ReadTree(kCu, "Software", &tree), kErrorFileNotFound);
  ASSERT_EQ(registry_.ReadTree(kLm, "", &tree), kErrorSuccess);
  // The hive root comes first with the empty path, and Old still holds Keep.
  const std::vector<RegKeyContents> unchanged = {{"", {}}, {"Old", {{"Keep", RegValue::Dword(7)}}}};
  EXPECT_EQ(tree, unchanged);

  // A tree delete of a missing key is no error inside a batch, so the whole batch now applies.
  edits.back() = {RegEdit::Op::kDeleteTree, kLm, "Missing\\Key", "", {}};
  ASSERT_EQ(registry_.Apply(edits), kErrorSuccess);
  ASSERT_EQ(registry_.ReadTree(kLm, "", &tree), kErrorSuccess);
  // Keep is gone, matched as "old" and "keep". Creating New\Deep also made New.
  const std::vector<RegKeyContents> changed = {
      {"", {}}, {"New", {}}, {"New\\Deep", {}}, {"Old", {}}};
  EXPECT_EQ(tree, changed);
  std::string text;
  ASSERT_EQ(key.Open(registry_, kCu, "Software\\Teglar\\Vornik"), kErrorSuccess);
  ASSERT_EQ(key.ReadString("Version", &text), kErrorSuccess);
  EXPECT_EQ(text, "1");
}

// The machine hive of a user without administrator rights: another user's file in another
// user's folder, in which this user can create no file beside the hive.
TEST_F(RegistryTest, AHiveTheUserMayOnlyReadReadsAndRefusesEveryWriteWithAccessDenied) {
  {
    // The block ends the writer Registry before the other user runs.
    Registry writer(root_.path());
    RegKey key;
    ASSERT_EQ(key.Create(writer, kLm, "System\\Ports"), kErrorSuccess);
    ASSERT_EQ(key.WriteString("COM1", "\\DosDevices\\COM1"), kErrorSuccess);
  }
  // The function returns 0 when every check holds, or otherwise the number of the first check that
  // failed. A result of -1 means no other user could reach the root, and the test is skipped.
  const int result = RunAsReadOnlyUser(root_.path(), [this] {
    Registry registry(root_.path());
    RegKey key;
    std::string text;
    if (key.Open(registry, kLm, "System\\Ports") != kErrorSuccess) return 1;
    if (key.ReadString("COM1", &text) != kErrorSuccess || text != "\\DosDevices\\COM1") return 2;
    if (key.WriteString("COM2", "x") != kErrorAccessDenied) return 3;
    RegKey full;
    // Asking for full access is refused by itself, not only the writes that would follow.
    if (full.Open(registry, kLm, "System\\Ports", RegAccess::kAllAccess) != kErrorAccessDenied) {
      return 4;
    }
    if (full.Create(registry, kLm, "System\\New") != kErrorAccessDenied) return 5;
    const RegEdit edit{RegEdit::Op::kDeleteTree, kLm, "System", "", {}};
    if (registry.Apply({&edit, 1}) != kErrorAccessDenied) return 6;
    std::vector<RegKeyContents> tree;
    // Reading still works: System and System\Ports make two entries.
    if (registry.ReadTree(kLm, "System", &tree) != kErrorSuccess || tree.size() != 2) return 7;
    return 0;
  });
  if (result == -1) GTEST_SKIP() << "no other user can reach " << root_.path();
  EXPECT_EQ(result, 0) << "the first check that failed";
}

// Each child writes its own values into one shared key and keys of its own, starting at the same
// moment on a fresh root, so the hive file is also created by both at once.
TEST_F(RegistryTest, TwoProcessesWritingAtOnceLoseNothing) {
  // Each child writes 150 values and makes 150 keys, so 300 of each are expected at the end.
  constexpr int kWrites = 150;
  int gate[2];
  // The pipe is a start gate, and both children block in read until the parent writes.
  ASSERT_EQ(::pipe(gate), 0);
  std::vector<pid_t> children;
  for (int child = 0; child < 2; ++child) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // A child leaves only through _exit, which skips destructors, so its copy of the fixture never
    // removes the shared root.
    if (pid == 0) {
      ::close(gate[1]);
      char go = 0;
      // Each child reads one of the two bytes, so a single write releases both. A child exits with
      // 2 if the pipe closes without data.
      if (::read(gate[0], &go, 1) != 1) ::_exit(2);
      // Each child builds its Registry only after the gate opens, so both may create the hive file
      // at once.
      Registry registry(root_.path());
      int failures = 0;
      for (int i = 0; i < kWrites; ++i) {
        const std::string name = "P" + std::to_string(child) + "_" + std::to_string(i);
        RegKey shared;
        RegKey own;
        // Each failed call adds 1. Create on "Shared" opens the key when the other child has
        // already made it.
        failures += shared.Create(registry, kLm, "Shared") != kErrorSuccess;
        failures += shared.WriteDword(name, static_cast<std::uint32_t>(i)) != kErrorSuccess;
        failures += own.Create(registry, kLm, "Own\\" + name) != kErrorSuccess;
      }
      ::_exit(failures == 0 ? 0 : 1);
    }
    children.push_back(pid);
  }
  ::close(gate[0]);
  ASSERT_EQ(::write(gate[1], "go", 2), 2);
  ::close(gate[1]);
  for (const pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  }

  RegKey shared;
  ASSERT_EQ(shared.Open(registry_, kLm, "Shared"), kErrorSuccess);
  std::vector<RegEntry> values;
  ASSERT_EQ(shared.EnumerateValues(&values), kErrorSuccess);
  // 300 values means neither child lost a write, and the last value of each holds 149.
  EXPECT_EQ(values.size(), 2u * kWrites);
  for (int child = 0; child < 2; ++child) {
    std::uint32_t number = 0;
    ASSERT_EQ(
        shared.ReadDword("P" + std::to_string(child) + "_" + std::to_string(kWrites - 1), &number),
        kErrorSuccess);
    EXPECT_EQ(number, static_cast<std::uint32_t>(kWrites - 1));
  }
  RegKey own;
  ASSERT_EQ(own.Open(registry_, kLm, "Own"), kErrorSuccess);
  EXPECT_EQ(Subkeys(own).size(), 2u * kWrites);
}

}  // namespace
}  // namespace vornik

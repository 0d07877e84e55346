/*
 * Checks how query output is printed. QueryValueLine renders one value as name, kind and data,
 * each preceded by four spaces. FormatQuery writes a key, its values and its subkeys from a list
 * of key contents whose first element is the queried key. When a requested value name is found
 * nowhere, it returns false. Without recursion only direct children are named; with recursion
 * every key below is printed with its values.
 */
#include "vornik_reg/reg_query.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vornik {
namespace {

constexpr RegRoot kLm = RegRoot::HKEY_LOCAL_MACHINE;

// A function-local static built once and shared by the tests. Paths are relative to the root, with
// the queried key first and its descendants after it.
const std::vector<RegKeyContents>& Tree() {
  static const std::vector<RegKeyContents> tree = {
      {"HARDWARE\\DEVICEMAP", {{"", RegValue::Text("default")}, {"Count", RegValue::Dword(26)}}},
      {"HARDWARE\\DEVICEMAP\\PARALLEL PORTS", {{"LPT1", RegValue::Text("\\DosDevices\\LPT1")}}},
      {"HARDWARE\\DEVICEMAP\\SERIALCOMM",
       {{"COM1", RegValue::Text("COM1")},
        {"Raw", RegValue::Binary(std::vector<std::uint8_t>{0x0A, 0xFF, 0x00})}}},
      {"HARDWARE\\DEVICEMAP\\SERIALCOMM\\Deeper", {{"count", RegValue::Dword(0)}}},
  };
  return tree;
}

TEST(RegQueryTest, ShowsEachKindAsRegDoes) {
  struct Case {
    RegEntry entry;
    std::string line;
  };
  // An empty name prints as (Default) and a dword as lower-case hex without padding. Binary prints
  // as upper-case hex with no separators, and empty data leaves nothing after the last separator.
  const Case cases[] = {
      {{"COM1", RegValue::Text("COM1")}, "    COM1    REG_SZ    COM1"},
      {{"", RegValue::Text("")}, "    (Default)    REG_SZ    "},
      {{"N", RegValue::Dword(0)}, "    N    REG_DWORD    0x0"},
      {{"N", RegValue::Dword(0xABCDEF01u)}, "    N    REG_DWORD    0xabcdef01"},
      {{"B", RegValue::Binary(std::vector<std::uint8_t>{0x0A, 0xFF})},
       "    B    REG_BINARY    0AFF"},
      {{"B", RegValue::Binary({})}, "    B    REG_BINARY    "},
  };
  for (const Case& c : cases) EXPECT_EQ(QueryValueLine(c.entry), c.line);
}

TEST(RegQueryTest, ListsTheKeyItsValuesAndItsSubkeys) {
  std::string out;
  ASSERT_TRUE(FormatQuery(kLm, Tree(), std::nullopt, false, &out));
  // A blank line comes before the key and after its values, then the names of its direct children
  // follow; the Deeper grandchild is left out.
  EXPECT_EQ(out,
            "\n"
            "HKEY_LOCAL_MACHINE\\HARDWARE\\DEVICEMAP\n"
            "    (Default)    REG_SZ    default\n"
            "    Count    REG_DWORD    0x1a\n"
            "\n"
            "HKEY_LOCAL_MACHINE\\HARDWARE\\DEVICEMAP\\PARALLEL PORTS\n"
            "HKEY_LOCAL_MACHINE\\HARDWARE\\DEVICEMAP\\SERIALCOMM\n");
}

TEST(RegQueryTest, ListsEveryKeyWithSlashS) {
  std::string out;
  ASSERT_TRUE(FormatQuery(kLm, Tree(), std::nullopt, true, &out));
  // With recursion each key gets a blank line before it and lists its own values.
  EXPECT_EQ(out,
            "\n"
            "HKEY_LOCAL_MACHINE\\HARDWARE\\DEVICEMAP\n"
            "    (Default)    REG_SZ    default\n"
            "    Count    REG_DWORD    0x1a\n"
            "\n"
            "HKEY_LOCAL_MACHINE\\HARDWARE\\DEVICEMAP\\PARALLEL PORTS\n"
            "    LPT1    REG_SZ    \\DosDevices\\LPT1\n"
            "\n"
            "HKEY_LOCAL_MACHINE\\HARDWARE\\DEVICEMAP\\SERIALCOMM\n"
            "    COM1    REG_SZ    COM1\n"
            "    Raw    REG_BINARY    0AFF00\n"
            "\n"
            "HKEY_LOCAL_MACHINE\\HARDWARE\\DEVICEMAP\\SERIALCOMM\\Deeper\n"
            "    count    REG_DWORD    0x0\n");
}

TEST(RegQueryTest, AValueNameSelectsWithoutCase) {
  std::string out;
  // The name matches without case, only keys holding a match are printed, and the stored spelling
  // is shown.
  ASSERT_TRUE(FormatQuery(kLm, Tree(), "COUNT", false, &out));
  EXPECT_EQ(out, "\nHKEY_LOCAL_MACHINE\\HARDWARE\\DEVICEMAP\n    Count    REG_DWORD    0x1a\n");

  ASSERT_TRUE(FormatQuery(kLm, Tree(), "count", true, &out));
  EXPECT_EQ(out,
            "\nHKEY_LOCAL_MACHINE\\HARDWARE\\DEVICEMAP\n    Count    REG_DWORD    0x1a\n"
            "\nHKEY_LOCAL_MACHINE\\HARDWARE\\DEVICEMAP\\SERIALCOMM\\Deeper\n"
            "    count    REG_DWORD    0x0\n");

  // An empty name selects the default value.
  ASSERT_TRUE(FormatQuery(kLm, Tree(), "", false, &out));
  EXPECT_EQ(out, "\nHKEY_LOCAL_MACHINE\\HARDWARE\\DEVICEMAP\n    (Default)    REG_SZ    default\n");

  // COM1 exists only in a subkey, so the call fails without recursion and succeeds with it.
  EXPECT_FALSE(FormatQuery(kLm, Tree(), "COM1", false, &out));
  EXPECT_TRUE(FormatQuery(kLm, Tree(), "COM1", true, &out));
}

TEST(RegQueryTest, TheHiveRootListsItsTopKeys) {
  const std::vector<RegKeyContents> tree = {{"", {}}, {"A", {}}, {"A\\B", {}}, {"C", {}}};
  std::string out;
  // An empty path is the hive root, printed as the bare root name; A\B is not a direct child and
  // is omitted.
  ASSERT_TRUE(FormatQuery(kLm, tree, std::nullopt, false, &out));
  EXPECT_EQ(out, "\nHKEY_LOCAL_MACHINE\n\nHKEY_LOCAL_MACHINE\\A\nHKEY_LOCAL_MACHINE\\C\n");
}

}  // namespace
}  // namespace vornik

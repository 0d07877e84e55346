#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "osspecific/os_layer_services.h"
#include "platform/fake_event_loop.h"
#include "platform/registry.h"
#include "platform/service_state_store.h"
#include "platform/temp_root.h"
#include "portrecord/tvcom_info.h"
#include "ui/fake_ui_services.h"

namespace vornik {

// Readable failure messages for registry contents.
inline void PrintTo(const RegValue& value, std::ostream* out) {
  if (value.kind == RegKind::kSz) {
    *out << '"' << value.AsText() << '"';
    return;
  }
  *out << (value.kind == RegKind::kDword ? "dword:" : "hex:");
  for (std::uint8_t byte : value.data) *out << std::hex << static_cast<int>(byte) << ' ';
  *out << std::dec;
}
inline void PrintTo(const RegEntry& entry, std::ostream* out) {
  *out << entry.name << '=';
  PrintTo(entry.value, out);
}
inline void PrintTo(const RegKeyContents& key, std::ostream* out) {
  *out << '[' << key.path << "]";
  for (const RegEntry& entry : key.values) {
    *out << ' ';
    PrintTo(entry, out);
  }
}

// A fresh root with its registry and service store, the fake loop and the fake Ui.
class OsLayerTest : public ::testing::Test {
 protected:
  OsLayerTest() : registry_(root_.path()), store_(root_.path()) {}

  OsSpecificServices Services() { return {registry_, ui_, loop_, store_, root_.path(), nullptr}; }

  // A value straight from the registry, past the code under test.
  RegValue Value(std::string_view key_path, std::string_view name) {
    RegKey key;
    RegValue value;
    EXPECT_EQ(key.Open(registry_, RegRoot::HKEY_LOCAL_MACHINE, key_path), kErrorSuccess) << key_path;
    EXPECT_EQ(key.ReadValue(name, &value), kErrorSuccess) << key_path << " " << name;
    return value;
  }
  bool KeyExists(std::string_view key_path) {
    RegKey key;
    return key.Open(registry_, RegRoot::HKEY_LOCAL_MACHINE, key_path) == kErrorSuccess;
  }
  bool HasValue(std::string_view key_path, std::string_view name) {
    RegKey key;
    return key.Open(registry_, RegRoot::HKEY_LOCAL_MACHINE, key_path) == kErrorSuccess &&
           key.HasValue(name);
  }
  void Set(std::string_view key_path, std::string_view name, const RegValue& value) {
    RegKey key;
    ASSERT_EQ(key.Create(registry_, RegRoot::HKEY_LOCAL_MACHINE, key_path), kErrorSuccess);
    ASSERT_EQ(key.WriteValue(name, value), kErrorSuccess);
  }
  void CreateKey(std::string_view key_path) {
    RegKey key;
    ASSERT_EQ(key.Create(registry_, RegRoot::HKEY_LOCAL_MACHINE, key_path), kErrorSuccess);
  }
  void DeleteTree(std::string_view key_path) {
    const RegEdit edit{RegEdit::Op::kDeleteTree, RegRoot::HKEY_LOCAL_MACHINE,
                       std::string(key_path), "", {}};
    ASSERT_EQ(registry_.Apply({&edit, 1}), kErrorSuccess);
  }
  std::vector<RegKeyContents> Tree(std::string_view key_path) {
    std::vector<RegKeyContents> keys;
    registry_.ReadTree(RegRoot::HKEY_LOCAL_MACHINE, key_path, &keys);
    return keys;
  }

  TempRoot root_;
  Registry registry_;
  ServiceStateStore store_;
  FakeEventLoop loop_;
  FakeUiServices ui_;
};

// The Windows families whose port records differ.
enum class Family { kNt4, kWindows2000, kWin9x };

// The keys the driver's installation leaves: the record lists with the channel's record on COM99
// (on Windows 9x with its class key), and on Windows 2000 the enumerator's instance counter.
void InstallDriverKeys(Registry& registry, Family family);

// A fully filled client record for `port`.
TvCOMInfo SampleRecord(std::string_view port);

}  // namespace vornik

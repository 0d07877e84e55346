#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bounded_mutex.h"
#include "platform/win_error.h"

namespace vornik {

// The registry stand-in: the hives are SQLite databases <root>/registry/HKLM.db and HKCU.db,
// shared by every process of the system. Windows semantics: key and value names compare without
// regard to ASCII case and keep the case they were created with; subkeys enumerate in
// case-insensitive alphabetical order, values in creation order (overwriting keeps the place).
// Paths are key names joined by '\'; one leading and one trailing '\' are ignored, the empty
// path is the hive's root. Every call is one transaction, atomic between processes, and durable
// once it returned success. A call waits for other threads' and processes' locks as long as the
// registry's RegWait says, then fails with kErrorTimeout. A hive file that is damaged is moved aside (see
// OnHiveSetAside) and a fresh, empty one takes its place. The files are the user's alone.

enum class RegRoot { HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER };

// Value kinds, numbered as Windows numbers them.
enum class RegKind : std::uint32_t { kSz = 1, kBinary = 3, kDword = 4 };

// kRead: writes and deletes through the handle fail with kErrorAccessDenied. kAllAccess fails to
// open with kErrorAccessDenied when the hive's file cannot be written.
enum class RegAccess { kRead, kAllAccess };

// How texts (key names, value names, REG_SZ data) cross the API: the program's ANSI code page
// (Windows-1252; a stored character it cannot show reads as '?', as Windows' ANSI functions do)
// or UTF-8. Storage is UTF-8 either way.
enum class RegText { kAnsi, kUtf8 };

// How long one call may wait for the locks of other threads and processes. kBrief (half a
// second) is for a registry used on a thread that must keep turning: the program's user-interface
// thread, the driver's loop. kPatient (half a minute) is for tools and workers.
enum class RegWait { kBrief, kPatient };

// One value's data as Windows hands it over: REG_SZ the text (without terminating NUL) in the
// registry's text form, REG_DWORD four bytes little-endian, REG_BINARY the bytes.
struct RegValue {
  RegKind kind = RegKind::kBinary;
  std::vector<std::uint8_t> data;

  static RegValue Text(std::string_view text);
  static RegValue Dword(std::uint32_t number);
  static RegValue Binary(std::span<const std::uint8_t> bytes);

  std::string AsText() const;
  // 0 unless `data` holds exactly four bytes.
  std::uint32_t AsDword() const;

  bool operator==(const RegValue&) const = default;
};

struct RegEntry {
  std::string name;
  RegValue value;

  bool operator==(const RegEntry&) const = default;
};

// One key of a tree read by Registry::ReadTree.
struct RegKeyContents {
  std::string path;              // from the hive's root, in stored case, without leading '\'
  std::vector<RegEntry> values;  // in creation order

  bool operator==(const RegKeyContents&) const = default;
};

// One change for Registry::Apply.
struct RegEdit {
  enum class Op {
    kCreateKey,    // the key at `path` with all missing parents
    kDeleteTree,   // the key at `path` with everything below; a missing key is no error
    kSetValue,     // `name` := `value` in the key at `path`, which is created when missing
    kDeleteValue,  // `name` of the key at `path`; a missing key or value is no error
  };
  Op op = Op::kCreateKey;
  RegRoot root = RegRoot::HKEY_LOCAL_MACHINE;
  std::string path;
  std::string name;
  RegValue value;

  bool operator==(const RegEdit&) const = default;
};

// Owns the connections to the two hives, each opened at its first use (its directory and file
// are created then). Any thread may call; calls are serialised. A process that forks must not use
// the parent's Registry in the child. Outlives every RegKey opened on it.
class Registry {
 public:
  explicit Registry(std::filesystem::path root_dir, RegText text = RegText::kAnsi,
                    RegWait wait = RegWait::kPatient);
  ~Registry();
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  // The registry below VornikRoot(), speaking the program's ANSI texts.
  static std::unique_ptr<Registry> Create();

  RegText text() const { return text_; }

  // `notice` hears, on the calling thread and with this registry locked, of every damaged hive
  // file that a call moved aside, with the kept file's path. Set before the first call.
  void OnHiveSetAside(std::function<void(const std::filesystem::path& kept)> notice);

  // The key at `path` and every key below it, read in one transaction: pre-order, subkeys in
  // enumeration order. kErrorFileNotFound when the key does not exist.
  WinError ReadTree(RegRoot root, std::string_view path, std::vector<RegKeyContents>* keys);

  // Applies all edits in their order, or none of them: one transaction per hive, all committed
  // only when every edit succeeded. Deleting a hive's root fails with kErrorAccessDenied.
  WinError Apply(std::span<const RegEdit> edits);

 private:
  friend class RegKey;
  class Hive;
  class Transaction;

  template <typename Fn>
  WinError Run(RegRoot root, bool write, Fn&& fn);
  template <typename Fn>
  WinError RunOnHives(bool use_machine, bool use_user, bool write, Fn&& fn);

  std::string ToStored(std::string_view text) const;
  std::string FromStored(std::string_view utf8) const;
  RegValue ToStored(const RegValue& value) const;
  RegValue FromStored(RegValue value) const;

  const RegText text_;
  const RegWait wait_;
  BoundedMutex mutex_;
  std::function<void(const std::filesystem::path&)> set_aside_notice_;
  std::unique_ptr<Hive> local_machine_;
  std::unique_ptr<Hive> current_user_;
};

// A handle on one key, in the manner of an HKEY. It holds no lock and no transaction: every call
// is a transaction of its own, so a handle may be kept while other processes work. A key deleted
// meanwhile (by anyone) makes every later call on the handle fail with kErrorKeyDeleted. Calls on
// a handle that is not open fail with kErrorInvalidHandle. One thread at a time per handle.
//
// Errors: kErrorFileNotFound for a missing key or value, kErrorInvalidData when a typed read
// finds another kind, kErrorInvalidParameter for an empty component in a path or a NUL in a name
// or text, kErrorAccessDenied for a write through a kRead handle, kErrorBadDatabase for a damaged
// hive file that could not be moved aside or a hive of a newer schema, kErrorTimeout for a hive
// that others kept locked.
class RegKey {
 public:
  RegKey() = default;
  RegKey(RegKey&& other) noexcept;
  RegKey& operator=(RegKey&& other) noexcept;
  RegKey(const RegKey&) = delete;
  RegKey& operator=(const RegKey&) = delete;
  ~RegKey() = default;

  // Opens an existing key.
  WinError Open(Registry& registry, RegRoot root, std::string_view path,
                RegAccess access = RegAccess::kRead);
  // Opens the key, creating it and every missing parent first.
  WinError Create(Registry& registry, RegRoot root, std::string_view path,
                  RegAccess access = RegAccess::kAllAccess);
  void Close();
  bool Valid() const { return registry_ != nullptr; }

  bool HasValue(std::string_view name) const;
  WinError ReadValue(std::string_view name, RegValue* value) const;
  WinError ReadString(std::string_view name, std::string* text) const;
  WinError ReadDword(std::string_view name, std::uint32_t* number) const;
  WinError ReadBinary(std::string_view name, std::vector<std::uint8_t>* bytes) const;

  // Creates or overwrites; an overwritten value keeps its place in the enumeration.
  WinError WriteValue(std::string_view name, const RegValue& value);
  WinError WriteString(std::string_view name, std::string_view text);
  WinError WriteDword(std::string_view name, std::uint32_t number);
  WinError WriteBinary(std::string_view name, std::span<const std::uint8_t> bytes);
  WinError DeleteValue(std::string_view name);

  // Names of the direct subkeys, case-insensitive alphabetical, in stored case.
  WinError EnumerateSubkeys(std::vector<std::string>* names) const;
  // Values in creation order.
  WinError EnumerateValues(std::vector<RegEntry>* values) const;

  // Deletes the key at `subpath` below this one (the empty path: this key) when it has no
  // subkeys; with subkeys it fails with kErrorAccessDenied, as on Windows NT.
  WinError DeleteKey(std::string_view subpath);
  // Deletes the key at `subpath` (the empty path: this key) with everything below it.
  WinError DeleteTree(std::string_view subpath);

 private:
  WinError OpenOrCreate(Registry& registry, RegRoot root, std::string_view path, RegAccess access,
                        bool create);
  WinError Delete(std::string_view subpath, bool tree);

  Registry* registry_ = nullptr;
  RegRoot root_ = RegRoot::HKEY_LOCAL_MACHINE;
  std::int64_t id_ = 0;
  RegAccess access_ = RegAccess::kRead;
};

}  // namespace vornik

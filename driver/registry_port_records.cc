/*
 * Builds the port record list from whole-tree registry reads. On the NT family the COM list is
 * read first and then the LPT list, into one vector; on the 9x family a single list is read.
 * Children picks each list's direct subkeys, and ReadPortRecordValues turns each subkey's values
 * into a record. A failed read of any list makes the whole result empty, unless the list key is
 * simply missing.
 */
#include "driver/registry_port_records.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "driver/driver_keys.h"
#include "driver/port_record_reader.h"

namespace vornik::driver {
namespace {

// The direct subkeys of the first key of a tree read.
std::vector<const RegKeyContents*> Children(const std::vector<RegKeyContents>& tree) {
  std::vector<const RegKeyContents*> children;
  if (tree.empty()) return children;
  // Takes the first entry as the root and expects later paths to extend it. For parent "A\B"
  // (length 3), "A\B\3" is longer than 4 and has no backslash from index 4, so it is a child;
  // "A\B\3\X" is a grandchild and is skipped.
  const std::size_t parent_length = tree.front().path.size();
  for (std::size_t i = 1; i < tree.size(); ++i) {
    const std::string& path = tree[i].path;
    if (path.size() > parent_length + 1 &&
        path.find('\\', parent_length + 1) == std::string::npos) {
      children.push_back(&tree[i]);
    }
  }
  return children;
}

std::string_view LastComponent(const std::string& path) {
  // The view points into `path`, so it is valid only while that string lives. A path without a
  // backslash comes back whole.
  const std::size_t slash = path.rfind('\\');
  return slash == std::string::npos ? std::string_view(path)
                                    : std::string_view(path).substr(slash + 1);
}


}  // namespace

std::optional<std::vector<PortRecord>> RegistryPortRecords::ReadPortRecords() {
  std::vector<PortRecord> records;
  // The && runs the LPT read only after the COM read succeeded. A failure discards the records
  // gathered so far, because the result is then nullopt.
  const bool read = nt_ ? ReadNt(kNtComListKey, false, &records) &&
                              ReadNt(kNtLptListKey, true, &records)
                        : Read9x(&records);
  if (!read) return std::nullopt;
  return records;
}

bool RegistryPortRecords::ReadNt(std::string_view list_key, bool lpt,
                                 std::vector<PortRecord>* records) {
  std::vector<RegKeyContents> tree;
  if (const WinError result = registry_.ReadTree(RegRoot::HKEY_LOCAL_MACHINE, list_key, &tree);
      result != kErrorSuccess) {
    // A missing list key counts as success with nothing added; any other registry error fails the
    // read.
    return result == kErrorFileNotFound;
  }
  for (const RegKeyContents* key : Children(tree)) {
    // The key is the port number − 1 in plain decimal; anything else names no port.
    const std::string_view index = LastComponent(key->path);
    // The limit of three digits keeps std::stoi in range.
    if (index.empty() || index.size() > 3 ||
        !std::all_of(index.begin(), index.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      continue;
    }
    const std::optional<PortName> port = ParsePortName(
        std::string(lpt ? "LPT" : "COM") + std::to_string(std::stoi(std::string(index)) + 1));
    // "04" would also give COM5, but only the plain form names a port. Ports that ParsePortName
    // marks as the channel are skipped.
    if (!port || port->IsChannel() || (index.size() > 1 && index[0] == '0')) continue;
    if (std::optional<PortRecordValues> info =
            ReadPortRecordValues(key->values, NameSource::kFriendlyName)) {
      records->push_back({*port, std::move(*info)});
    }
  }
  return true;
}

bool RegistryPortRecords::Read9x(std::vector<PortRecord>* records) {
  std::vector<RegKeyContents> tree;
  if (const WinError result =
          registry_.ReadTree(RegRoot::HKEY_LOCAL_MACHINE, kWin9xComListKey, &tree);
      result != kErrorSuccess) {
    return result == kErrorFileNotFound;
  }
  for (const RegKeyContents* key : Children(tree)) {
    std::optional<PortRecordValues> info =
        ReadPortRecordValues(key->values, NameSource::kServiceNameFirst);
    if (!info) continue;
    // Only the channel's own name exactly: "com99" is an ordinary, if odd, record.
    if (info->PORTNAME == "COM99") continue;
    const std::optional<PortName> port = ParsePortName(info->PORTNAME);
    if (!port) continue;
    // The first subkey that names a port wins; later subkeys naming the same port are dropped.
    const bool taken = std::any_of(records->begin(), records->end(),
                                   [&](const PortRecord& record) { return record.port == *port; });
    if (!taken) records->push_back({*port, std::move(*info)});
  }
  return true;
}

}  // namespace vornik::driver

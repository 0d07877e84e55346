/*
 * Builds the text of `reg query` from a ReadTree result, taking tree[0] as the queried key. Each
 * key listed gets a block: a blank line, the key's long name, then one QueryValueLine per value. A
 * plain query without `recursive` or a value name also lists those keys in the tree that are
 * direct children of tree[0].
 */
#include "vornik_reg/reg_query.h"

#include <cstdio>

#include "vornik_reg/reg_names.h"

namespace vornik {
namespace {

constexpr std::string_view kGap = "    ";

std::string DataText(const RegValue& value) {
  switch (value.kind) {
    case RegKind::kSz:
      return value.AsText();
    case RegKind::kDword: {
      char text[16];
      // Lower-case hex without padding: 10 gives "0xa". The 16-byte buffer holds the longest
      // result, "0xffffffff", with its terminator.
      std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(value.AsDword()));
      return text;
    }
    case RegKind::kBinary:
      break;
  }
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  // Each byte becomes two upper-case digits: {0x01, 0xAB} gives "01AB", and empty data gives empty
  // text.
  for (const std::uint8_t byte : value.data) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0F];
  }
  return text;
}

bool IsChildOf(const std::string& path, const std::string& parent) {
  if (parent.empty()) return !path.empty() && path.find('\\') == std::string::npos;
  // With parent "Software", "Software\X" passes, "Software\X\Y" fails on its second separator, and
  // "SoftwareX" fails because no '\' follows the parent.
  return path.size() > parent.size() + 1 && path.starts_with(parent) &&
         path[parent.size()] == '\\' && path.find('\\', parent.size() + 1) == std::string::npos;
}

}  // namespace

std::string QueryValueLine(const RegEntry& entry) {
  std::string line(kGap);
  line += entry.name.empty() ? "(Default)" : entry.name;
  line += kGap;
  line += KindName(entry.value.kind);
  line += kGap;
  line += DataText(entry.value);
  return line;
}

bool FormatQuery(RegRoot root, const std::vector<RegKeyContents>& tree,
                 const std::optional<std::string>& value_name, bool recursive, std::string* out) {
  out->clear();
  // An empty tree prints nothing and counts as success unless a value was asked for.
  if (tree.empty()) return !value_name;
  bool found = false;
  const std::size_t shown = recursive ? tree.size() : 1;
  for (std::size_t i = 0; i < shown; ++i) {
    std::string lines;
    for (const RegEntry& entry : tree[i].values) {
      if (value_name && !EqualsIgnoringCase(entry.name, *value_name)) continue;
      lines += QueryValueLine(entry) + '\n';
      found = true;
    }
    // A key without the asked value is left out, its name line too.
    if (value_name && lines.empty()) continue;
    *out += '\n' + KeyNameText({root, tree[i].path}) + '\n' + lines;
  }
  if (!recursive && !value_name) {
    std::string subkeys;
    for (const RegKeyContents& key : tree) {
      if (IsChildOf(key.path, tree.front().path)) subkeys += KeyNameText({root, key.path}) + '\n';
    }
    if (!subkeys.empty()) *out += '\n' + subkeys;
  }
  return found || !value_name;
}

}  // namespace vornik

/*
 * Reads and writes the registry editor's text format. DecodeRegFile turns file bytes (UTF-16
 * little-endian with byte order mark, or UTF-8 with or without one) into UTF-8 text, and
 * EncodeRegFile does the reverse for writing. ParseRegFile turns decoded text into a list of
 * RegEdit steps, and FormatRegFile renders the keys of one root as text. Parsing keeps the current
 * key from line to line, and a key line starting with - clears it, so value lines must follow a
 * new key line. Hex data may span lines joined by a trailing backslash, which ValueLine writes
 * once a line reaches kHexLineColumns.
 */
#include "vornik_reg/reg_file.h"

#include <charconv>
#include <cstdint>
#include <cstdio>

#include "vornik_reg/reg_names.h"
#include "platform/codepage.h"

namespace vornik {
namespace {

// The exact first line of every file, compared after trailing blanks are trimmed.
constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00";
// The UTF-16 little-endian and UTF-8 byte order marks, matched only at the very start of the
// bytes.
constexpr std::string_view kByteOrderMark16 = "\xFF\xFE";
constexpr std::string_view kByteOrderMark8 = "\xEF\xBB\xBF";
// The registry editor breaks a line of hex bytes once it reaches this column.
constexpr std::size_t kHexLineColumns = 77;

std::string_view TrimLeft(std::string_view text) {
  const std::size_t start = text.find_first_not_of(" \t");
  return start == std::string_view::npos ? std::string_view() : text.substr(start);
}

std::string_view TrimRight(std::string_view text) {
  const std::size_t end = text.find_last_not_of(" \t");
  return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

std::string_view Trim(std::string_view text) { return TrimRight(TrimLeft(text)); }

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

// Accepts 1 to max_digits hex digits and nothing else; with at most eight digits the result always
// fits in 32 bits.
std::optional<std::uint32_t> ParseHex(std::string_view digits, std::size_t max_digits) {
  if (digits.empty() || digits.size() > max_digits) return std::nullopt;
  std::uint32_t number = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number, 16);
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return number;
}

// Reads a quoted text at the start of `text` and moves past it.
bool TakeQuoted(std::string_view& text, std::string* out) {
  // Appends to out without clearing it, and on success leaves text starting right after the
  // closing quote. An unterminated text, a backslash at the end, or any escape other than \\, \",
  // \n and \r fails.
  if (!text.starts_with('"')) return false;
  text.remove_prefix(1);
  while (!text.empty()) {
    const char c = text.front();
    text.remove_prefix(1);
    if (c == '"') return true;
    if (c != '\\') {
      *out += c;
      continue;
    }
    if (text.empty()) return false;
    const char escaped = text.front();
    text.remove_prefix(1);
    switch (escaped) {
      case '\\':
      case '"':
        *out += escaped;
        break;
      case 'n':
        *out += '\n';
        break;
      case 'r':
        *out += '\r';
        break;
      default:
        return false;
    }
  }
  return false;
}

std::optional<std::vector<std::uint8_t>> ParseHexList(std::string_view list) {
  std::vector<std::uint8_t> bytes;
  // Items are trimmed and each must be one or two hex digits. "hex:" with nothing after it yields
  // no bytes, and "0a, ff" yields 0x0a and 0xff.
  list = Trim(list);
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    const auto byte = ParseHex(Trim(list.substr(0, comma)), 2);
    if (!byte) return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(*byte));
    if (comma == std::string_view::npos) break;
    list = TrimLeft(list.substr(comma + 1));  // a comma may end the list
  }
  return bytes;
}

// The data after '=': the value to set, or the deletion of the value.
std::optional<RegEdit> ParseData(std::string_view data, RegEdit edit, std::string* problem) {
  data = TrimRight(data);
  // A lone - after = deletes the value, as in "name"=-.
  if (data == "-") {
    edit.op = RegEdit::Op::kDeleteValue;
    return edit;
  }
  if (data.starts_with('"')) {
    std::string text;
    // Nothing may follow the closing quote except trailing blanks, which are already trimmed.
    if (!TakeQuoted(data, &text) || !data.empty()) {
      *problem = "malformed text (inside quotes only \\\\, \\\", \\n and \\r are escapes)";
      return std::nullopt;
    }
    edit.value = RegValue::Text(text);
    return edit;
  }
  if (StartsWithIgnoringCase(data, "dword:")) {
    // "dword:" is six characters long, and "dword:0052020c" gives 0x52020C.
    const auto number = ParseHex(data.substr(6), 8);
    if (!number) {
      *problem = "malformed dword (up to eight hex digits)";
      return std::nullopt;
    }
    edit.value = RegValue::Dword(*number);
    return edit;
  }
  if (StartsWithIgnoringCase(data, "hex:")) {
    const auto bytes = ParseHexList(data.substr(4));
    if (!bytes) {
      *problem = "malformed hex bytes (two hex digits each, separated by commas)";
      return std::nullopt;
    }
    edit.value = RegValue::Binary(*bytes);
    return edit;
  }
  *problem = StartsWithIgnoringCase(data, "hex(")
                 ? "unsupported value kind (only text, dword: and hex: are known)"
                 : "malformed value data";
  return std::nullopt;
}

// Produces exactly the escapes TakeQuoted reads, so a written text reads back unchanged.
std::string Escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string ValueLine(const RegEntry& entry) {
  // The default (unnamed) value is written as @; any other name is quoted and escaped.
  std::string line = "@=";
  if (!entry.name.empty()) line.assign(1, '"').append(Escaped(entry.name)).append("\"=");
  char number[16];
  switch (entry.value.kind) {
    case RegKind::kSz:
      return line + "\"" + Escaped(entry.value.AsText()) + "\"";
    case RegKind::kDword:
      // Writes eight lowercase hex digits with leading zeros: 0x52020C becomes dword:0052020c.
      std::snprintf(number, sizeof number, "dword:%08x",
                    static_cast<unsigned>(entry.value.AsDword()));
      return line + number;
    case RegKind::kBinary:
      break;
  }
  line += "hex:";
  // column starts at the prefix length (6 for "@=hex:") and grows by three for each byte written
  // with its comma.
  std::size_t column = line.size();
  const std::vector<std::uint8_t>& bytes = entry.value.data;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(number, sizeof number, "%02x", bytes[i]);
    line += number;
    if (i + 1 == bytes.size()) break;
    line += ',';
    column += 3;
    // With "@=hex:" the first break comes after 24 bytes (6 + 24·3 = 78), and continuation lines
    // start at column 2 and break after 25 bytes. The last byte gets no comma and never triggers a
    // break, so no line ends with a dangling backslash.
    if (column >= kHexLineColumns) {
      line += "\\\r\n  ";
      column = 2;
    }
  }
  return line;
}

}  // namespace

std::optional<std::string> DecodeRegFile(std::string_view bytes) {
  if (bytes.starts_with(kByteOrderMark16)) {
    bytes.remove_prefix(kByteOrderMark16.size());
    // An odd byte count after the mark cannot form whole UTF-16 units.
    if (bytes.size() % 2 != 0) return std::nullopt;
    std::u16string units;
    units.reserve(bytes.size() / 2);
    // Low byte first, the order the FF FE mark stands for.
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
      units += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                     (static_cast<unsigned char>(bytes[i + 1]) << 8));
    }
    return Utf16ToUtf8(units);
  }
  // Bytes without a UTF-16 mark are taken as UTF-8, with a UTF-8 mark dropped if present, and they
  // must convert without error.
  if (bytes.starts_with(kByteOrderMark8)) bytes.remove_prefix(kByteOrderMark8.size());
  if (!Utf8ToUtf16(bytes)) return std::nullopt;
  return std::string(bytes);
}

// The output always starts with the UTF-16 mark, followed by each unit low byte first; invalid
// UTF-8 input yields nothing.
std::optional<std::string> EncodeRegFile(std::string_view text) {
  const auto units = Utf8ToUtf16(text);
  if (!units) return std::nullopt;
  std::string bytes(kByteOrderMark16);
  bytes.reserve(2 + 2 * units->size());
  for (const char16_t unit : *units) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

std::optional<std::vector<RegEdit>> ParseRegFile(std::string_view text, RegFileError* error) {
  std::vector<std::string_view> lines;
  // Splits on \n and drops one trailing \r. The <= bound keeps a final empty line, so empty text
  // still gives lines[0] and a trailing newline adds one empty line.
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  const auto fail = [&](std::size_t index, std::string message) {
    *error = {static_cast<int>(index + 1), std::move(message)};
    return std::nullopt;
  };
  if (text.find('\0') != std::string_view::npos) return fail(0, "the file holds a NUL character");
  if (TrimRight(lines[0]) != kHeader) {
    return fail(0, "not a registry file: the first line must be \"" + std::string(kHeader) + "\"");
  }

  std::vector<RegEdit> edits;
  std::optional<RegKeyName> key;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::size_t first = i;
    std::string_view line = Trim(lines[i]);
    // Blank lines and lines starting with ; are skipped.
    if (line.empty() || line.starts_with(';')) continue;
    if (line.starts_with('[')) {
      if (!line.ends_with(']')) return fail(first, "a key line must end with ]");
      std::string_view name = line.substr(1, line.size() - 2);
      const bool remove = name.starts_with('-');
      if (remove) name.remove_prefix(1);
      key = ParseKeyName(name);
      if (!key) return fail(first, "invalid key name \"" + std::string(name) + "\"");
      // A key name whose path is empty, a root on its own, cannot be removed.
      if (remove && key->path.empty()) return fail(first, "a root key cannot be deleted");
      edits.push_back({remove ? RegEdit::Op::kDeleteTree : RegEdit::Op::kCreateKey,
                       key->root,
                       key->path,
                       "",
                       {}});
      // After a removal the key is cleared, so value lines need a new key line before them.
      if (remove) key.reset();
      continue;
    }
    if (!line.starts_with('"') && !line.starts_with('@')) return fail(first, "unexpected text");
    if (!key) return fail(first, "a value line without a key line before it");
    std::string name;
    // @ stands for the default value and leaves name empty.
    if (line.starts_with('@')) {
      line.remove_prefix(1);
    } else if (!TakeQuoted(line, &name)) {
      return fail(first, "malformed value name");
    }
    line = TrimLeft(line);
    if (!line.starts_with('=')) return fail(first, "\"=\" expected after the value name");
    line = TrimLeft(line.substr(1));
    std::string joined;
    // Only data starting with hex (hex: or hex(...)) may continue onto later lines. Each trailing
    // backslash is dropped and the next line, trimmed, is appended; i moves past the joined lines,
    // while errors still name the first one.
    if (StartsWithIgnoringCase(line, "hex")) {
      joined = line;
      while (joined.ends_with('\\')) {
        joined.pop_back();
        if (++i == lines.size()) return fail(first, "the file ends inside a continued line");
        joined += Trim(lines[i]);
      }
      line = joined;
    }
    std::string problem;
    // Each value edit carries the current key's root and path and the value's name, and ParseData
    // fills in op and value.
    auto edit = ParseData(line, {RegEdit::Op::kSetValue, key->root, key->path, name, {}}, &problem);
    if (!edit) return fail(first, problem);
    edits.push_back(std::move(*edit));
  }
  return edits;
}

std::optional<std::string> FormatRegFile(RegRoot root, const std::vector<RegKeyContents>& keys) {
  std::string text(kHeader);
  text += "\r\n\r\n";
  for (const RegKeyContents& key : keys) {
    // A CR or LF in a key path would split the key line, so such a key makes the whole export
    // fail.
    if (key.path.find_first_of("\r\n") != std::string::npos) return std::nullopt;
    text += "[" + KeyNameText({root, key.path}) + "]\r\n";
    // An empty line follows each key, and every line ends in \r\n.
    for (const RegEntry& entry : key.values) text += ValueLine(entry) + "\r\n";
    text += "\r\n";
  }
  return text;
}

}  // namespace vornik

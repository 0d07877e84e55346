// Files handed to vornik-reg's import: arbitrary bytes are decoded (UTF-16LE after its byte order
// mark, else UTF-8) and parsed. A decoded text must survive the UTF-16LE form unchanged, a refusal
// must name a line of the file, and what an export writes for the parsed keys must import as the
// same changes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vornik_reg/reg_file.h"

namespace vornik {
namespace {

// The keys and values of `edits` in `root` as an export reads them back from the registry, and
// the changes importing that export must give. Deletions have no place in an export.
void CheckExportImportsAgain(RegRoot root, const std::vector<RegEdit>& edits) {
  std::vector<RegKeyContents> keys;
  std::vector<RegEdit> expected;
  for (const RegEdit& edit : edits) {
    if (edit.root != root) continue;
    if (edit.op == RegEdit::Op::kCreateKey) {
      keys.push_back({edit.path, {}});
      expected.push_back({RegEdit::Op::kCreateKey, root, edit.path, "", {}});
    } else if (edit.op == RegEdit::Op::kSetValue) {
      // A value line follows its key line, so the last key of this root is the value's key.
      keys.back().values.push_back({edit.name, edit.value});
      expected.push_back(edit);
    }
  }
  const std::optional<std::string> text = FormatRegFile(root, keys);
  if (!text) return;  // a key name with a line break, which the format cannot carry
  RegFileError error;
  const std::optional<std::vector<RegEdit>> again = ParseRegFile(*text, &error);
  if (!again || *again != expected) __builtin_trap();
}

}  // namespace
}  // namespace vornik

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vornik;
  const std::optional<std::string> text =
      DecodeRegFile(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!text) return 0;
  const std::optional<std::string> utf16 = EncodeRegFile(*text);
  if (!utf16 || DecodeRegFile(*utf16) != text) __builtin_trap();

  RegFileError error;
  const std::optional<std::vector<RegEdit>> edits = ParseRegFile(*text, &error);
  if (!edits) {
    const auto lines = std::count(text->begin(), text->end(), '\n') + 1;
    if (error.line < 1 || error.line > lines || error.message.empty()) {
      __builtin_trap();
    }
    return 0;
  }
  for (const RegRoot root : {RegRoot::HKEY_LOCAL_MACHINE, RegRoot::HKEY_CURRENT_USER}) {
    CheckExportImportsAgain(root, *edits);
  }
  return 0;
}

#include "link/text_converter.h"

#include <algorithm>

#include "platform/codepage.h"
#include "platform/system_error_text.h"
#include "platform/win_error.h"

namespace vornik {
namespace {

// The conversion buffer of the system call holds 512 UTF-16 units including the NUL.
constexpr std::size_t kMaxText = 511;

std::string_view UpToNul(std::string_view text) { return text.substr(0, text.find('\0')); }

// The plain copy: at most limit - 1 bytes, every byte with the high bit set as "?".
std::string MaskedCopy(std::string_view text, std::size_t limit) {
  std::string out(text.substr(0, limit == 0 ? 0 : limit - 1));
  for (char& c : out) {
    if (static_cast<unsigned char>(c) >= 0x80) c = '?';
  }
  return out;
}

}  // namespace

TextConverter::TextConverter(bool is_win95, UiServices& ui) : is_win95_(is_win95), ui_(ui) {}

std::string TextConverter::Str_to_UTF8(std::string_view ansi, std::size_t limit) const {
  limit = std::min(limit, kMaxText);
  const std::string_view text = UpToNul(ansi);
  if (is_win95_ || text.size() > kMaxText) return MaskedCopy(text, limit);
  std::string utf8 = Cp1252ToUtf8(text);
  if (utf8.size() < limit) return utf8;
  // The only way the conversion to UTF-8 fails here is a result too big for its buffer.
  ui_.MessageBox({.text = SystemErrorText(kErrorInsufficientBuffer),
                  .caption = "WideCharToMultiByte",
                  .icon = MsgIcon::kInformation});
  return MaskedCopy(text, limit);
}

std::string TextConverter::UTF8_to_Str(std::string_view utf8, std::size_t limit) const {
  const std::string_view text = UpToNul(utf8);
  if (is_win95_) {
    std::string out;
    for (const char c : text.substr(0, limit == 0 ? 0 : limit - 1)) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 0x80) {
        out += c;
      } else if (byte >= 0xC0) {
        out += '?';
      }
    }
    return out;
  }
  std::string ansi = Ansi(text);
  if (ansi.size() < limit && ansi.size() <= kMaxText) return ansi;
  return MaskedCopy(text, limit);
}

}  // namespace vornik

/*
 * Converts texts between Windows-1252, UTF-8 and UTF-16, always by way of code points. A byte maps
 * to a code point through kHigh for 0x80..0x9F and unchanged otherwise. DecodeUtf8 and AppendUtf8
 * read and write UTF-8 one code point at a time. The strict conversions return empty at the first
 * bad sequence or unmappable character, while Ansi puts '?' in their place.
 */
#include "platform/codepage.h"

#include <array>
#include <cstdint>

namespace vornik {
namespace {

// Unicode of the bytes 0x80..0x9F; the rest of Windows-1252 equals Latin-1.
constexpr std::array<char32_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char32_t ToUnicode(unsigned char c) { return (c >= 0x80 && c < 0xA0) ? kHigh[c - 0x80] : c; }

std::optional<unsigned char> FromUnicode(char32_t u) {
  // ASCII and 0xA0..0xFF keep their value; everything else is looked up in kHigh. For example
  // U+20AC is found at index 0 and gives byte 0x80, and U+0081 is found at index 1 and gives 0x81.
  if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return static_cast<unsigned char>(u);
  for (std::size_t i = 0; i < kHigh.size(); ++i) {
    if (kHigh[i] == u) return static_cast<unsigned char>(0x80 + i);
  }
  return std::nullopt;
}

// Picks the form by range. For example U+20AC lies below 0x10000 and gives the three bytes 0xE2
// 0x82 0xAC.
void AppendUtf8(std::string& out, char32_t u) {
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else if (u < 0x10000) {
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (u >> 18));
    out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

// Decodes one character at `pos`; empty on malformed input (overlong forms, surrogates, stray
// continuation bytes, truncation).
std::optional<char32_t> DecodeUtf8(std::string_view s, std::size_t& pos) {
  // `pos` must be below s.size(); the loop of every caller ensures this.
  const auto b0 = static_cast<unsigned char>(s[pos]);
  int extra = 0;
  char32_t u = 0;
  if (b0 < 0x80) {
    ++pos;
    return b0;
  } else if ((b0 & 0xE0) == 0xC0) {
    extra = 1;
    u = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2;
    u = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3;
    u = b0 & 0x07;
  } else {
    return std::nullopt;
  }
  // All continuation bytes must exist: a two-byte lead as the last byte gives pos + 1 == size and
  // fails.
  if (pos + extra >= s.size()) return std::nullopt;
  for (int i = 1; i <= extra; ++i) {
    const auto b = static_cast<unsigned char>(s[pos + i]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    u = (u << 6) | (b & 0x3F);
  }
  // The smallest code point for each length rejects overlong forms. For example 0xC0 0x80 decodes
  // to 0, which is below 0x80, and fails.
  constexpr std::array<char32_t, 4> kMin = {0, 0x80, 0x800, 0x10000};
  if (u < kMin[extra] || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) return std::nullopt;
  pos += extra + 1;
  return u;
}

}  // namespace

std::string Cp1252ToUtf8(std::string_view ansi) {
  std::string out;
  out.reserve(ansi.size());
  for (char c : ansi) AppendUtf8(out, ToUnicode(static_cast<unsigned char>(c)));
  return out;
}

std::optional<std::string> Utf8ToCp1252(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    const auto u = DecodeUtf8(utf8, pos);
    if (!u) return std::nullopt;
    const auto c = FromUnicode(*u);
    if (!c) return std::nullopt;
    out += static_cast<char>(*c);
  }
  return out;
}

std::string Ansi(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    const auto u = DecodeUtf8(utf8, pos);
    if (!u) {
      // DecodeUtf8 leaves `pos` unchanged on failure, so the bad byte is skipped here. Decoding
      // resumes at the next byte, and each unreadable byte yields one '?'.
      ++pos;
      out += '?';
      continue;
    }
    out += static_cast<char>(FromUnicode(*u).value_or('?'));
  }
  return out;
}

std::optional<std::u16string> Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    const auto u = DecodeUtf8(utf8, pos);
    if (!u) return std::nullopt;
    // Code points above U+FFFF become a surrogate pair. For example U+1F600 gives v = 0xF600, so
    // the high unit is 0xD83D and the low unit is 0xDE00.
    if (*u >= 0x10000) {
      const char32_t v = *u - 0x10000;
      out += static_cast<char16_t>(0xD800 + (v >> 10));
      out += static_cast<char16_t>(0xDC00 + (v & 0x3FF));
    } else {
      out += static_cast<char16_t>(*u);
    }
  }
  return out;
}

std::optional<std::string> Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (std::size_t pos = 0; pos < utf16.size(); ++pos) {
    char32_t u = utf16[pos];
    // A low surrogate with no high one before it is a lone surrogate.
    if (u >= 0xDC00 && u <= 0xDFFF) return std::nullopt;
    if (u >= 0xD800 && u <= 0xDBFF) {
      // A high surrogate that is the last unit has no partner.
      if (pos + 1 == utf16.size()) return std::nullopt;
      const char32_t low = utf16[++pos];
      if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
      u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
    }
    AppendUtf8(out, u);
  }
  return out;
}

}  // namespace vornik

// Texts from the driver and from the user through both conversions, on both Windows profiles,
// with a limit taken from the first byte.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "link/text_converter.h"
#include "ui/fake_ui_services.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vornik;
  if (size == 0) return 0;
  const std::size_t limit = data[0] * 3u;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  FakeUiServices ui;
  for (const bool is_win95 : {false, true}) {
    const TextConverter converter(is_win95, ui);
    const std::string utf8 = converter.Str_to_UTF8(text, limit);
    const std::string ansi = converter.UTF8_to_Str(text, limit);
    if ((limit > 0 && (utf8.size() >= limit || ansi.size() >= limit)) ||
        (limit == 0 && (!utf8.empty() || !ansi.empty()))) {
      __builtin_trap();  // a result must leave room for its NUL
    }
  }
  return 0;
}

/*
 * Tests DriverPin, which converts a PIN typed in the program's ANSI code page into the UTF-8 text
 * the cases expect, or refuses it whole when it does not fit. No case may show a message box.
 */
#include "security/driver_pin.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/codepage.h"
#include "ui/fake_ui_services.h"

namespace vornik {
namespace {

struct DriverPinCase {
  const char* name;
  bool win95;
  const char* typed;     // UTF-8, typed as ANSI
  const char* expected;  // UTF-8; null: refused
};

class DriverPinTest : public ::testing::TestWithParam<DriverPinCase> {};

TEST_P(DriverPinTest, ThePinFitsTheDriverOrIsRefusedWhole) {
  FakeUiServices ui;
  const TextConverter converter(GetParam().win95, ui);
  const std::optional<std::string> pin = DriverPin(converter, Ansi(GetParam().typed));
  if (GetParam().expected == nullptr) {
    EXPECT_EQ(pin, std::nullopt);
  } else {
    EXPECT_EQ(pin, std::optional<std::string>(GetParam().expected));
  }
  EXPECT_TRUE(ui.boxes.empty());
}

// The limit is sixteen bytes after conversion. "0123456789abcdeä" is 15 ASCII bytes plus two for
// ä, 17 in all, and ten umlauts make 20, so both are refused. "äß1" takes only five bytes.
INSTANTIATE_TEST_SUITE_P(
    Pins, DriverPinTest,
    ::testing::Values(
        DriverPinCase{"SixteenAsciiCharacters", false, "0123456789abcdef", "0123456789abcdef"},
        DriverPinCase{"UmlautsWithinSixteenBytes", false, "äß1", "äß1"},
        DriverPinCase{"UmlautsBeyondSixteenBytes", false, "0123456789abcdeä", nullptr},
        DriverPinCase{"TenUmlauts", false, "ääääääääää", nullptr},
        // Windows 95 masks what it cannot convert, so its PIN always fits.
        DriverPinCase{"Windows95TenUmlauts", true, "ääääääääää", "??????????"},
        DriverPinCase{"Windows95SixteenWithAnUmlaut", true, "0123456789abcdeä",
                      "0123456789abcde?"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vornik

/*
 * Checks, with table-driven cases under German separators, how byte counters, rates and plain
 * grouped numbers are formatted; each case is named so failures read clearly.
 */
#include "connections/rate_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace vornik {
namespace {

// Thousands separator first, then the decimal separator.
constexpr NumberSeparators kGerman{'.', ','};

struct BytesCase {
  std::uint64_t bytes;
  const char* text;
};

class FormatBytesTest : public ::testing::TestWithParam<BytesCase> {};

TEST_P(FormatBytesTest, GermanLocale) { EXPECT_EQ(FormatBytes(GetParam().bytes, kGerman), GetParam().text); }

// Counts up to 2048 stay in bytes with grouping. Above that the value is divided by 1024 per unit
// and shown with three significant digits until it exceeds 2048 of that unit: 3000/1024 = 2,93 k,
// 2097152 stays 2.048 k, and one byte more gives 2,00 M.
INSTANTIATE_TEST_SUITE_P(
    Counts, FormatBytesTest,
    ::testing::Values(BytesCase{0, "0"}, BytesCase{1536, "1.536"}, BytesCase{2048, "2.048"},
                      BytesCase{2049, "2,00 k"}, BytesCase{3000, "2,93 k"},
                      BytesCase{30000, "29,3 k"}, BytesCase{300000, "293 k"},
                      BytesCase{2097152, "2.048 k"}, BytesCase{2097153, "2,00 M"},
                      BytesCase{5000000, "4,77 M"}, BytesCase{2147483648ULL, "2.048 M"},
                      BytesCase{3000000000ULL, "2,79 G"}, BytesCase{5000000000000ULL, "4.657 G"}),
    [](const auto& info) { return "bytes_" + std::to_string(info.param.bytes); });

struct RateCase {
  double bytes_per_second;
  const char* text;
  const char* name;
};

class FormatRateTest : public ::testing::TestWithParam<RateCase> {};

TEST_P(FormatRateTest, GermanLocale) {
  EXPECT_EQ(FormatRate(GetParam().bytes_per_second, kGerman), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Rates, FormatRateTest,
    ::testing::Values(RateCase{0, "0,0", "zero"}, RateCase{-5000, "0,0", "negative"},
                      RateCase{10240, "10,0", "ten_kb"}, RateCase{21000, "21", "above_20_48"},
                      RateCase{20971.52, "20", "exactly_20_48"},
                      RateCase{2048000000, "2.000.000", "grouped"}),
    [](const auto& info) { return std::string(info.param.name); });

// The arguments are value, number of decimals and separators; 1234567.891 is rounded to two
// places.
TEST(FormatGroupedTest, OtherSeparators) {
  EXPECT_EQ(FormatGrouped(1234567.891, 2, {',', '.'}), "1,234,567.89");
  EXPECT_EQ(FormatGrouped(999, 0, {',', '.'}), "999");
}

}  // namespace
}  // namespace vornik

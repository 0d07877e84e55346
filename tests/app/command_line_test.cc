/*
 * Table-driven tests of ReadCommandLine. Each case pairs an argument list with the expected
 * request, and the case name serves both as the test name and as the printed value. The cases show
 * that other toolkit options are passed over and that only exact spellings count. They also show a
 * fixed precedence whatever the order: help over version over headless, with run when none is
 * given. Two further tests check the VersionLine format and that UsageText names both options.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace vornik {
namespace {

struct CommandLineCase {
  const char* name;
  std::vector<const char*> arguments;
  CommandLineRequest request;
};

// Makes GoogleTest print only the case name on failure instead of the struct's bytes.
void PrintTo(const CommandLineCase& c, std::ostream* out) { *out << c.name; }

class CommandLineTest : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTest, ReadsWhatTheArgumentsAskFor) {
  // CommandLineRequest must support == for EXPECT_EQ.
  EXPECT_EQ(ReadCommandLine(GetParam().arguments), GetParam().request);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLineTest,
    ::testing::Values(
        CommandLineCase{"None", {}, CommandLineRequest::kRun},
        CommandLineCase{"QtOptions", {"-platform", "offscreen"}, CommandLineRequest::kRun},
        CommandLineCase{"LongHelp", {"--help"}, CommandLineRequest::kHelp},
        CommandLineCase{"ShortHelp", {"-h"}, CommandLineRequest::kHelp},
        CommandLineCase{"LongVersion", {"--version"}, CommandLineRequest::kVersion},
        CommandLineCase{"ShortVersion", {"-V"}, CommandLineRequest::kVersion},
        CommandLineCase{"VersionAfterQtOptions", {"-style", "Fusion", "--version"},
                        CommandLineRequest::kVersion},
        CommandLineCase{"HelpWinsOverVersionBefore", {"--version", "--help"}, CommandLineRequest::kHelp},
        CommandLineCase{"HelpWinsOverVersionAfter", {"-h", "-V"}, CommandLineRequest::kHelp},
        CommandLineCase{"NoPrefixMatch", {"--helpme", "--versions"}, CommandLineRequest::kRun},
        CommandLineCase{"Headless", {"--headless"}, CommandLineRequest::kHeadless},
        CommandLineCase{"HeadlessAmongQtOptions", {"-style", "Fusion", "--headless"},
                        CommandLineRequest::kHeadless},
        CommandLineCase{"VersionWinsOverHeadless", {"--headless", "-V"}, CommandLineRequest::kVersion},
        CommandLineCase{"HelpWinsOverHeadless", {"--help", "--headless"}, CommandLineRequest::kHelp},
        CommandLineCase{"NoHeadlessPrefixMatch", {"--headles"}, CommandLineRequest::kRun}),
    [](const ::testing::TestParamInfo<CommandLineCase>& info) { return std::string(info.param.name); });

TEST(VersionLineTest, ShowsTheVersionAsTheMainWindowDoes) {
  // The two numbers and the expected line are fixed together here; the line ends in a newline.
  EXPECT_EQ(VersionLine({0x00010010, 0x000D0000}), "vornik 1.16.13 Build 0\n");
}

TEST(UsageTextTest, NamesBothOptions) {
  const std::string usage = UsageText();
  EXPECT_NE(usage.find("--help"), std::string::npos);
  EXPECT_NE(usage.find("--version"), std::string::npos);
  // The usage text must end with a newline.
  EXPECT_EQ(usage.back(), '\n');
}

}  // namespace
}  // namespace vornik

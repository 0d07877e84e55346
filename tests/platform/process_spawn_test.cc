/*
 * Tests SpawnProcess. Arguments full of shell-special characters must reach the helper byte for
 * byte, and the child must be reaped without the caller waiting. A missing program, named by path
 * or by bare name, gives kErrorFileNotFound, and an empty argument list gives
 * kErrorInvalidParameter.
 */
#include "platform/process_spawn.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <string>
#include <vector>

#include "os_test_support.h"

namespace vornik {
namespace {

TEST(ProcessSpawnTest, ArgumentsArriveUntouchedAndTheChildIsCollected) {
  testing::TempRoot root;
  const std::filesystem::path out = root.path() / "args.out";
  // Each argument would change meaning if passed through a shell or quoting rules. The empty one
  // checks that an empty argument is not dropped.
  const std::vector<std::string> arguments = {"with space",  "semi;colon", "$HOME",
                                              "*",           "",           "\"quoted\"",
                                              "back\\slash", "a#b",        "\\\\.\\COM5"};
  std::vector<std::string> argv = {VORNIK_PLATFORM_TEST_HELPER, "args", out.native()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());

  pid_t child = 0;
  ASSERT_EQ(SpawnProcess(argv, &child), kErrorSuccess);
  std::string expected;
  // The helper's args verb ends every argument with a NUL, so the expected text is built the same
  // way.
  for (const std::string& argument : arguments) expected.append(argument).push_back('\0');
  EXPECT_EQ(testing::AwaitFile(out), expected);

  // A zombie still takes signals; a collected child is gone.
  EXPECT_TRUE(testing::Eventually([&] { return ::kill(child, 0) != 0 && errno == ESRCH; }));
}

TEST(ProcessSpawnTest, Failures) {
  EXPECT_EQ(SpawnProcess(std::vector<std::string>{"/nonexistent/vornik-no-such-program"}),
            kErrorFileNotFound);
  EXPECT_EQ(SpawnProcess(std::vector<std::string>{"vornik-no-such-program-in-path"}),
            kErrorFileNotFound);
  EXPECT_EQ(SpawnProcess(std::vector<std::string>{}), kErrorInvalidParameter);
}

}  // namespace
}  // namespace vornik

/*
 * Tests a mutex named by a file-name-like string under a test root. TryAcquire succeeds for one
 * holder at a time and gives kErrorAlreadyExists to the rest, and different names are independent.
 * The mutex is released by destroying the holder or by the holding process ending, even by
 * SIGKILL. Names that are empty, contain a slash or backslash, climb upward or start with a dot
 * are refused.
 */
#include "platform/named_mutex.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <string>
#include <vector>

#include "os_test_support.h"
#include "platform/process_spawn.h"

namespace vornik {
namespace {

constexpr const char* kName = "Teglar Vornik";

TEST(NamedMutexTest, OnlyOneHolderUntilItLetsGo) {
  testing::TempRoot root;
  std::uint32_t error = 0;
  std::unique_ptr<NamedMutex> first = NamedMutex::TryAcquire(root.path(), kName, &error);
  ASSERT_NE(first, nullptr) << error;

  // A second TryAcquire of the held name fails without blocking, while a different name is
  // unaffected.
  EXPECT_EQ(NamedMutex::TryAcquire(root.path(), kName, &error), nullptr);
  EXPECT_EQ(error, kErrorAlreadyExists);
  EXPECT_NE(NamedMutex::TryAcquire(root.path(), "Another Name", &error), nullptr);

  first.reset();
  EXPECT_NE(NamedMutex::TryAcquire(root.path(), kName, &error), nullptr);
  // Success overwrites the error out-parameter with kErrorSuccess, replacing the
  // kErrorAlreadyExists left by the earlier call.
  EXPECT_EQ(error, kErrorSuccess);
}

TEST(NamedMutexTest, NamesThatAreNoFileNamesAreRefused) {
  testing::TempRoot root;
  for (const char* name : {"", "a/b", "../x", ".hidden", "back\\slash"}) {
    std::uint32_t error = 0;
    EXPECT_EQ(NamedMutex::TryAcquire(root.path(), name, &error), nullptr) << name;
    EXPECT_EQ(error, kErrorInvalidParameter) << name;
  }
}

TEST(NamedMutexTest, HeldByAnotherProcessUntilItEnds) {
  testing::TempRoot root;
  const std::filesystem::path out = root.path() / "mutex.out";
  pid_t holder = 0;
  ASSERT_EQ(SpawnProcess(std::vector<std::string>{VORNIK_PLATFORM_TEST_HELPER, "mutex",
                                                  root.path().native(), kName, out.native()},
                         &holder),
            kErrorSuccess);
  // The helper writes 0 before pausing forever, so once the file appears the other process holds
  // the mutex.
  ASSERT_EQ(testing::AwaitFile(out), "0");

  std::uint32_t error = 0;
  EXPECT_EQ(NamedMutex::TryAcquire(root.path(), kName, &error), nullptr);
  EXPECT_EQ(error, kErrorAlreadyExists);

  // Even a process that is killed lets go.
  ASSERT_EQ(::kill(holder, SIGKILL), 0);
  std::unique_ptr<NamedMutex> mine;
  // The release after SIGKILL may not be visible at once, so acquiring is retried until Eventually
  // gives up. mine keeps the winning holder alive.
  EXPECT_TRUE(testing::Eventually(
      [&] { return (mine = NamedMutex::TryAcquire(root.path(), kName, &error)) != nullptr; }));
}

}  // namespace
}  // namespace vornik

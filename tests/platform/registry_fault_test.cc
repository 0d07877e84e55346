// The registry when things go wrong around it: other processes holding its files, damaged files,
// a writer killed mid-way, other users and planted links.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/hive_holder.h"
#include "platform/registry.h"
#include "platform/temp_root.h"

namespace vornik {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using ::testing::StartsWith;

// Every test here uses the local-machine root, stored in the HKLM.db hive.
constexpr RegRoot kLm = RegRoot::HKEY_LOCAL_MACHINE;

// Reads the whole file as bytes, so a damaged hive can be compared byte for byte with the copy set
// aside.
std::string Contents(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class RegistryFaultTest : public ::testing::Test {
 protected:
  // The kLm hive of this test's root, opened by HiveHolder as a separate SQLite connection.
  std::filesystem::path Hive() const { return root_.path() / "registry" / "HKLM.db"; }

  TempRoot root_;
};

// SQLite leaves the transaction of a COMMIT that found a reader open; kept open, it would refuse
// every later transaction of this registry and keep its lock against every other process.
TEST_F(RegistryFaultTest, ACommitThatFoundAReaderIsUndoneAndLaterWritesSucceed) {
  // kBrief keeps the wait for a locked hive short, so the timeouts below come quickly.
  Registry registry(root_.path(), RegText::kAnsi, RegWait::kBrief);
  RegKey key;
  ASSERT_EQ(key.Create(registry, kLm, "Software\\Vornik"), kErrorSuccess);
  {
    HiveHolder reader(Hive());
    // The open read transaction blocks the registry's commit, so the write must come back as
    // kErrorTimeout.
    ASSERT_TRUE(reader.Exec("BEGIN; SELECT count(*) FROM sqlite_master;"));
    EXPECT_EQ(key.WriteDword("Held", 1), kErrorTimeout);
    ASSERT_TRUE(reader.Exec("COMMIT"));
  }
  // Succeeds only if the failed commit's transaction was rolled back rather than left open.
  EXPECT_EQ(key.WriteDword("After", 2), kErrorSuccess);

  Registry other(root_.path(), RegText::kAnsi, RegWait::kBrief);
  RegKey seen;
  ASSERT_EQ(seen.Open(other, kLm, "Software\\Vornik", RegAccess::kAllAccess), kErrorSuccess);
  // A second registry on the same root can write, which shows the first kept no lock after its
  // timeout.
  EXPECT_EQ(seen.WriteDword("Other", 3), kErrorSuccess) << "the first registry holds no lock";
  std::vector<RegEntry> values;
  ASSERT_EQ(seen.EnumerateValues(&values), kErrorSuccess);
  // Held was never committed, so exactly After and Other remain, in that order.
  ASSERT_THAT(values, SizeIs(2));
  EXPECT_EQ(values[0].name, "After");
  EXPECT_EQ(values[1].name, "Other");
}

// A hive that another process keeps locked is an error answer after a short wait, for every kind
// of call; once it is free, every call works again.
TEST_F(RegistryFaultTest, EveryCallOnAHeldHiveFailsAfterABriefWaitAndWorksOnceFree) {
  Registry registry(root_.path(), RegText::kAnsi, RegWait::kBrief);
  RegKey key;
  ASSERT_EQ(key.Create(registry, kLm, "Software\\Vornik"), kErrorSuccess);
  ASSERT_EQ(key.WriteString("Name", "Vornik"), kErrorSuccess);
  const RegEdit edit{RegEdit::Op::kSetValue, kLm, "Software\\Vornik", "Applied",
                     RegValue::Dword(1)};
  // One call of each kind on the same key. Each returns a WinError so both loops can check them
  // alike.
  const std::pair<const char*, std::function<WinError()>> calls[] = {
      {"open", [&] { RegKey other; return other.Open(registry, kLm, "Software\\Vornik"); }},
      {"read", [&] { std::string text; return key.ReadString("Name", &text); }},
      {"enumerate", [&] { std::vector<std::string> names; return key.EnumerateSubkeys(&names); }},
      {"write", [&] { return key.WriteDword("Count", 1); }},
      {"delete", [&] { return key.DeleteValue("Count"); }},
      {"apply", [&] { return registry.Apply({&edit, 1}); }},
  };
  HiveHolder holder(Hive());
  // Even open, read and enumerate need the hive, so with the exclusive lock taken every call must
  // return kErrorTimeout.
  ASSERT_TRUE(holder.Exec("BEGIN EXCLUSIVE"));
  for (const auto& [what, call] : calls) EXPECT_EQ(call(), kErrorTimeout) << what;
  ASSERT_TRUE(holder.Exec("COMMIT"));
  // Once the lock is released every call succeeds. delete works because write has just created
  // Count.
  for (const auto& [what, call] : calls) EXPECT_EQ(call(), kErrorSuccess) << what;
}

struct DamageCase {
  const char* what;
  std::function<void(const std::filesystem::path&)> damage;
};

TEST_F(RegistryFaultTest, ADamagedHiveIsKeptAsideAndAFreshOneTakesItsPlace) {
  // Each case damages a hive holding 60 values of 1000 bytes, about 60 KB. Halving the file or
  // overwriting from offset 4096 therefore hits stored data, not just the header.
  const DamageCase cases[] = {
      {"overwritten with text",
       [](const std::filesystem::path& hive) { std::ofstream(hive) << std::string(4096, 'x'); }},
      {"truncated",
       [](const std::filesystem::path& hive) {
         std::filesystem::resize_file(hive, std::filesystem::file_size(hive) / 2);
       }},
      {"pages overwritten",
       [](const std::filesystem::path& hive) {
         std::fstream file(hive, std::ios::in | std::ios::out | std::ios::binary);
         file.seekp(4096);
         file << std::string(8192, '\xA5');
       }},
  };
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case has its own root rather than root_, so one case's damaged hive cannot affect the
    // next.
    const TempRoot root;
    const std::filesystem::path hive = root.path() / "registry" / "HKLM.db";
    {
      Registry registry(root.path());
      RegKey key;
      ASSERT_EQ(key.Create(registry, kLm, "Software\\Pairings"), kErrorSuccess);
      for (int i = 0; i < 60; ++i) {
        ASSERT_EQ(key.WriteString("Device" + std::to_string(i), std::string(1000, 'n')),
                  kErrorSuccess);
      }
    }
    // The writing registry has been destroyed by now, so the file is damaged while no connection
    // has it open.
    c.damage(hive);
    // Kept so the set-aside copy can be shown to be the damaged bytes themselves.
    const std::string damaged = Contents(hive);

    std::vector<std::filesystem::path> kept;
    Registry registry(root.path());
    // Registered before any key call, so the setting aside that happens on first use is seen.
    registry.OnHiveSetAside([&](const std::filesystem::path& file) { kept.push_back(file); });
    RegKey key;
    ASSERT_EQ(key.Create(registry, kLm, "Software\\Fresh"), kErrorSuccess);
    ASSERT_EQ(key.WriteDword("Value", 7), kErrorSuccess);
    // Two calls run against the damaged state, yet the set-aside is reported once.
    ASSERT_THAT(kept, SizeIs(1)) << "told once";
    EXPECT_THAT(kept[0].filename().string(), StartsWith("HKLM.db.damaged-"));
    EXPECT_EQ(kept[0].parent_path(), hive.parent_path());
    EXPECT_EQ(Contents(kept[0]), damaged);

    std::vector<std::filesystem::path> kept_later;
    // A new registry must find the value in the fresh hive and report no further damage.
    Registry later(root.path());
    later.OnHiveSetAside([&](const std::filesystem::path& file) { kept_later.push_back(file); });
    RegKey fresh;
    ASSERT_EQ(fresh.Open(later, kLm, "Software\\Fresh"), kErrorSuccess);
    std::uint32_t number = 0;
    EXPECT_EQ(fresh.ReadDword("Value", &number), kErrorSuccess);
    EXPECT_EQ(number, 7u);
    EXPECT_THAT(kept_later, IsEmpty());
  }
}

// A writer killed at any moment: every value whose call it saw succeed is there afterwards, and
// the hive is whole.
TEST_F(RegistryFaultTest, AWriterKilledMidWayLosesNoCommittedValue) {
  // The parent reads at least this many reports before the kill, so the writer is surely in its
  // loop.
  constexpr int kReportedBeforeKill = 40;
  int reports[2];
  ASSERT_EQ(::pipe(reports), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child writes forever. Its exit codes 1 to 3 mark a failure, which the signal check below
  // turns into a test failure.
  if (child == 0) {
    ::close(reports[0]);
    Registry registry(root_.path());
    RegKey key;
    if (key.Create(registry, kLm, "Software\\Counter") != kErrorSuccess) ::_exit(1);
    for (std::uint32_t i = 0;; ++i) {
      if (key.WriteDword("V" + std::to_string(i), i) != kErrorSuccess) ::_exit(2);
      // Each index is reported only after its WriteDword returned success, so every index the
      // parent reads was committed.
      if (::write(reports[1], &i, sizeof i) != sizeof i) ::_exit(3);
    }
  }
  ::close(reports[1]);
  std::vector<std::uint32_t> committed;
  std::uint32_t index = 0;
  while (committed.size() < kReportedBeforeKill &&
         ::read(reports[0], &index, sizeof index) == sizeof index) {
    committed.push_back(index);
  }
  ::kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A normal exit would mean one of the child's steps failed before the kill.
  ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself with " << status;
  while (::read(reports[0], &index, sizeof index) == sizeof index) committed.push_back(index);
  ::close(reports[0]);
  // committed also holds the reports drained from the pipe after the kill, each sent after a
  // successful write.
  ASSERT_GE(committed.size(), static_cast<std::size_t>(kReportedBeforeKill));

  bool set_aside = false;
  Registry registry(root_.path());
  registry.OnHiveSetAside([&](const std::filesystem::path&) { set_aside = true; });
  RegKey key;
  ASSERT_EQ(key.Open(registry, kLm, "Software\\Counter"), kErrorSuccess);
  for (const std::uint32_t i : committed) {
    std::uint32_t number = 0;
    EXPECT_EQ(key.ReadDword("V" + std::to_string(i), &number), kErrorSuccess) << i;
    EXPECT_EQ(number, i);
  }
  // A killed writer must leave a hive that opens without being set aside as damaged.
  EXPECT_FALSE(set_aside);
}

// Under an umask that gives everything away, the registry's folder and files are the user's
// alone; a link planted in a hive's place is not followed.
TEST_F(RegistryFaultTest, HiveFilesAreTheUsersAloneAndAPlantedLinkIsNotFollowed) {
  // With a zero umask, files would get 0666 and folders 0777, so the modes checked below show the
  // registry sets them itself.
  const mode_t previous = ::umask(0);
  {
    Registry registry(root_.path());
    RegKey key;
    EXPECT_EQ(key.Create(registry, kLm, "Software"), kErrorSuccess);
    EXPECT_EQ(key.WriteDword("Value", 1), kErrorSuccess);
  }
  ::umask(previous);
  const auto mode = [](const std::filesystem::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 0777;
  };
  EXPECT_EQ(mode(root_.path() / "registry"), 0700u);
  EXPECT_EQ(mode(Hive()), 0600u);
  // The -journal file must exist after the registry has closed, since lstat on it is expected to
  // succeed.
  EXPECT_EQ(mode(root_.path() / "registry" / "HKLM.db-journal"), 0600u);

  const std::filesystem::path target = root_.path() / "someone-elses.db";
  std::ofstream(target) << "not to be touched";
  // A link in the current-user hive's place points outside the folder, and Create on that root
  // must fail.
  std::filesystem::create_symlink(target, root_.path() / "registry" / "HKCU.db");
  Registry registry(root_.path());
  RegKey key;
  EXPECT_NE(key.Create(registry, RegRoot::HKEY_CURRENT_USER, "Software"), kErrorSuccess);
  EXPECT_EQ(Contents(target), "not to be touched");
  // The link itself is left in place, and its target keeps its text.
  EXPECT_TRUE(std::filesystem::is_symlink(root_.path() / "registry" / "HKCU.db"));
}

}  // namespace
}  // namespace vornik

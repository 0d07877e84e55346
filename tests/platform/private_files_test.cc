/*
 * Tests the helpers that keep files and folders to the user alone. OpenPrivateFile creates missing
 * folders as 0700 and files as 0600 even under a zero umask. It strips other users' rights from an
 * existing file without touching its contents, and refuses a symbolic link with ELOOP. RootProblem
 * returns empty text for a usable root, making it 0700 if others could look in. Otherwise it
 * returns a refusal: for a root the group or others may write, one that is a link, or one owned by
 * another user.
 */
#include "platform/private_files.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/other_user.h"
#include "platform/temp_root.h"

namespace vornik {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

mode_t ModeOf(const std::filesystem::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  // Permission and set-id bits only. lstat reports a link's own mode, not its target's.
  return info.st_mode & 07777;
}

std::string Contents(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The umask that would otherwise give everybody everything, for the life of the object.
class OpenUmask {
 public:
  // umask returns the old mask, which the destructor restores so later tests see the usual mask
  // again.
  OpenUmask() : previous_(::umask(0)) {}
  ~OpenUmask() { ::umask(previous_); }
  OpenUmask(const OpenUmask&) = delete;
  OpenUmask& operator=(const OpenUmask&) = delete;

 private:
  mode_t previous_;
};

TEST(PrivateFilesTest, FoldersAndFilesAreTheUsersAloneWhateverTheUmask) {
  const TempRoot root;
  const OpenUmask umask;
  std::error_code error;
  // Both missing folders, a and b, are created on the way to the file. O_TRUNC is passed as an
  // extra open flag.
  const UniqueFd fd = OpenPrivateFile(root.path() / "a" / "b" / "file", O_TRUNC, &error);
  ASSERT_TRUE(fd.valid()) << error.message();
  EXPECT_EQ(ModeOf(root.path() / "a"), 0700u);
  EXPECT_EQ(ModeOf(root.path() / "a" / "b"), 0700u);
  EXPECT_EQ(ModeOf(root.path() / "a" / "b" / "file"), 0600u);
}

TEST(PrivateFilesTest, AFileOthersCouldReadLosesThoseRights) {
  const TempRoot root;
  const std::filesystem::path file = root.path() / "old";
  std::ofstream(file) << "kept";
  ::chmod(file.c_str(), 0644);
  std::error_code error;
  // Flags of 0 do not truncate, so the old text must survive while the mode drops from 0644 to
  // 0600.
  ASSERT_TRUE(OpenPrivateFile(file, 0, &error).valid()) << error.message();
  EXPECT_EQ(ModeOf(file), 0600u);
  EXPECT_EQ(Contents(file), "kept");
}

TEST(PrivateFilesTest, APlantedLinkIsNotFollowed) {
  const TempRoot root;
  const std::filesystem::path target = root.path() / "elsewhere";
  std::ofstream(target) << "someone else's";
  const std::filesystem::path file = root.path() / "trace.txt";
  std::filesystem::create_symlink(target, file);
  std::error_code error;
  EXPECT_FALSE(OpenPrivateFile(file, O_TRUNC, &error).valid());
  // ELOOP is the error open reports for a final link under O_NOFOLLOW. The target's unchanged text
  // shows nothing was written through the link.
  EXPECT_EQ(error.value(), ELOOP);
  EXPECT_EQ(Contents(target), "someone else's");
}

struct RootCase {
  const char* what;
  mode_t mode;
  const char* problem;  // a part of the refusal; empty: the root is taken
  // The root's mode once RootProblem has run. A refused root keeps its mode.
  mode_t mode_after;
};

TEST(PrivateFilesTest, ARootOthersMayWriteIsRefusedAndOneTheyMayReadIsClosed) {
  const RootCase cases[] = {
      {"the user's alone", 0700, "", 0700},
      {"others may look", 0755, "", 0700},
      {"others may write", 0777, "others may write", 0777},
      {"the group may write", 0770, "others may write", 0770},
  };
  for (const RootCase& c : cases) {
    SCOPED_TRACE(c.what);
    const TempRoot root;
    ::chmod(root.path().c_str(), c.mode);
    const std::string problem = RootProblem(root.path());
    // An empty problem in the case means the root must be accepted, so RootProblem must return
    // empty text.
    if (*c.problem == '\0') {
      EXPECT_THAT(problem, IsEmpty());
    } else {
      EXPECT_THAT(problem, HasSubstr(c.problem));
    }
    // For example, 0755 is accepted and narrowed to 0700, while 0777 and 0770 are refused and left
    // as they were.
    EXPECT_EQ(ModeOf(root.path()), c.mode_after);
  }
}

TEST(PrivateFilesTest, AMissingRootIsMadeTheUsersAlone) {
  const TempRoot parent;
  const OpenUmask umask;
  const std::filesystem::path root = parent.path() / "new" / "vornik";
  // Both missing levels, new and vornik, are created. Under the zero umask, the 0700 result shows
  // the mode is set explicitly.
  EXPECT_THAT(RootProblem(root), IsEmpty());
  EXPECT_EQ(ModeOf(root), 0700u);
}

TEST(PrivateFilesTest, ARootThatIsALinkIsRefused) {
  const TempRoot parent;
  std::filesystem::create_directory(parent.path() / "real");
  std::filesystem::create_directory_symlink(parent.path() / "real", parent.path() / "root");
  EXPECT_THAT(RootProblem(parent.path() / "root"), HasSubstr("not a folder"));
}

TEST(PrivateFilesTest, ARootOfAnotherUserIsRefused) {
  // Giving a folder to another user needs root, hence the skip.
  if (::geteuid() != 0) GTEST_SKIP() << "only root can make a folder of another user";
  const TempRoot root;
  ::chmod(root.path().c_str(), 0700);
  // 65534 is the user id other_user.h uses for nobody, and the refusal must name it.
  ASSERT_EQ(::chown(root.path().c_str(), 65534, 65534), 0);
  EXPECT_THAT(RootProblem(root.path()), HasSubstr("belongs to user id 65534"));
}

}  // namespace
}  // namespace vornik

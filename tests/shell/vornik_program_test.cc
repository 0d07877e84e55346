/*
 * Drives VornikProgram through start-up and shut-down against the fakes of ShellFixture and a fake
 * driver end of the library at a device path under the temporary root. Start registers with the
 * library and creates the windows hidden; RunStartUp then fires the first tray tick that opens the
 * channel. Further cases cover a second program on the same root, a damaged registry hive, a
 * Windows 98 port that goes away, and SessionEndWatcher turning termination signals into a session
 * end.
 */
#include "shell/vornik_program.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "platform/codepage.h"
#include "platform/fd_io.h"
#include "platform/root_dir.h"
#include "platform/unique_fd.h"
#include "platform/unix_socket_address.h"
#include "platform/eventually.h"
#include "platform/fake_library_driver_end.h"
#include "shell/session_end_watcher.h"
#include "shell_fixture.h"

namespace vornik {
namespace {

using ::testing::ElementsAre;
using testing::Bytes;
using testing::FakeAdapter;
using testing::ShellFixture;

// Base classes are built before members, so ShellFixture's root exists when library_ works out its
// device path.
class VornikProgramTest : public ::testing::Test, public ShellFixture {
 protected:
  testing::FakeLibraryDriverEnd library_{DevicePath(root.path(), "MIRELAPI.ctl")};
};

TEST_F(VornikProgramTest, RegistersWithTheLibraryAndCreatesTheWindowsHidden) {
  VornikProgram program(Services(), false);
  ASSERT_TRUE(program.Start());
  EXPECT_EQ(desktop.title, "Vornik");
  ASSERT_NE(program.MainWindow(), nullptr);
  EXPECT_FALSE(program.MainWindow()->Visible());
  EXPECT_TRUE(Logged("CreateDialogs"));
  ASSERT_TRUE(library_.Accept());
  // Accept must come before Receive; the two registration bytes are already waiting once Start has
  // returned.
  EXPECT_EQ(library_.Receive(2), (Bytes{0x01, 0x01})) << "registered as Windows 2000";
}

TEST_F(VornikProgramTest, OpeningTheChannelPassesItsHandleToTheLibrary) {
  FakeAdapter adapter(root.path());
  VornikProgram program(Services(), false);
  ASSERT_TRUE(program.Start());
  ASSERT_TRUE(library_.Accept());
  EXPECT_EQ(library_.Receive(2), (Bytes{0x01, 0x01}));
  RunStartUp();
  // After start-up the library receives five bytes; only the leading 0x02 is checked.
  const Bytes handle = library_.Receive(5);
  ASSERT_EQ(handle.size(), 5u);
  EXPECT_EQ(handle[0], 0x02);
}

TEST_F(VornikProgramTest, LibraryCallbacksReachTheMainWindow) {
  VornikProgram program(Services(), false);
  ASSERT_TRUE(program.Start());
  TForm1& form = *program.MainWindow();
  form.Show();
  ASSERT_TRUE(library_.Accept());
  // The byte 0x05 from the library must hide the shown window, and the later byte 0x01 must make
  // the loop quit and allow shut-down.
  ASSERT_TRUE(library_.Send({0x05}));
  EXPECT_TRUE(loop.RunUntil([&] { return !form.Visible(); }));
  ASSERT_TRUE(library_.Send({0x01}));
  EXPECT_TRUE(loop.RunUntil([&] { return loop.IsQuitting(); }));
  EXPECT_TRUE(form.AllowShutDown());
  // Version has been written by the time the loop quits, before Finish, and Finish then clears the
  // main window.
  EXPECT_EQ(Stored("", "Version"), "1.16.13 Build 0");
  program.Finish();
  EXPECT_EQ(program.MainWindow(), nullptr);
}

// The second program shares the first one's root and registry. The log is cleared first, so only
// the second program's entries count: its Start fails with exit code 0 before any dialogs are
// made.
TEST_F(VornikProgramTest, SecondProgramEndsBeforeMakingItsDialogs) {
  VornikProgram first(Services(), false);
  ASSERT_TRUE(first.Start());
  FakeEventLoop second_loop;
  testing::FakeDesktop second_desktop(second_loop);
  log.clear();
  VornikProgram second(ServicesWith(second_loop, second_desktop), false);
  EXPECT_FALSE(second.Start());
  EXPECT_THAT(second_desktop.exit_codes, ElementsAre(0));
  EXPECT_FALSE(Logged("CreateDialogs"));
}

// HKCU.db is filled with 4096 'x' bytes. After start-up, exactly one box captioned "Registry
// Fehler" must name the kept copy's path prefix and carry the word in the program's code page.
TEST_F(VornikProgramTest, ADamagedHiveIsToldOnceInABoxNamingTheKeptFile) {
  std::filesystem::create_directories(root.path() / "registry");
  std::ofstream(root.path() / "registry" / "HKCU.db") << std::string(4096, 'x');
  VornikProgram program(Services(), false);
  ASSERT_TRUE(program.Start());
  RunStartUp();
  loop.RunUntilIdle();
  std::vector<std::string> told;
  for (const MessageBoxSpec& box : ui.boxes) {
    if (box.caption == "Registry Fehler") told.push_back(box.text);
  }
  ASSERT_EQ(told.size(), 1u);
  EXPECT_THAT(told[0], ::testing::HasSubstr(
                           (root.path() / "registry" / "HKCU.db.damaged-").string()));
  EXPECT_THAT(told[0], ::testing::HasSubstr(Ansi("beschädigt")));
}

class Windows98ProgramTest : public ::testing::Test, public ShellFixture {
 public:
  Windows98ProgramTest() : ShellFixture("98") {}
};

// On the "98" profile the reader runs on the adapter's COM99 device after start-up, and deleting
// that device file alone must make the loop quit.
TEST_F(Windows98ProgramTest, RemovingCom99EndsTheProgram) {
  FakeAdapter adapter(root.path(), "kolvo.vxd");
  VornikProgram program(Services(), true);
  ASSERT_TRUE(program.Start());
  RunStartUp();
  ASSERT_TRUE(program.MainWindow()->ReaderRunning());
  std::filesystem::remove(DevicePath(root.path(), "COM99"));
  EXPECT_TRUE(loop.RunUntil([&] { return loop.IsQuitting(); }));
  program.Finish();
  EXPECT_EQ(Stored("", "Version"), "1.16.13 Build 0");
}

// Only one watcher may exist per process. SIGTERM and SIGHUP each count as one session end, and
// destroying the watcher restores SIGTERM's default handling.
TEST(SessionEndWatcherTest, TerminationSignalBecomesTheSessionEnd) {
  std::atomic<int> ends{0};
  {
    auto watcher = SessionEndWatcher::Start([&] { ++ends; });
    ASSERT_NE(watcher, nullptr);
    EXPECT_EQ(SessionEndWatcher::Start([] {}), nullptr) << "one watcher per process";
    ::raise(SIGTERM);
    ::raise(SIGHUP);
    // Polls until both signals are counted instead of checking right after raise.
    testing::Eventually([&] { return ends.load() == 2; });
  }
  // After the watcher is gone the count stays at 2, so no further call arrived.
  EXPECT_EQ(ends.load(), 2);
  struct sigaction current {};
  ::sigaction(SIGTERM, nullptr, &current);
  EXPECT_EQ(current.sa_handler, SIG_DFL) << "the default handling is back";
}

}  // namespace
}  // namespace vornik

/*
 * Checks how VornikRoot chooses the root from VORNIK_ROOT, XDG_DATA_HOME and HOME, restoring each
 * variable afterwards, and where DevicePath and RunPath place things below a root.
 */
#include "platform/root_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

namespace vornik {
namespace {

// Sets or unsets one environment variable for the life of the object.
class ScopedEnv {
 public:
  // The old value is copied before setenv runs, since setenv may invalidate the pointer that
  // getenv returned.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  // Only the pointer is kept, so the name must outlive the object; string literals do.
  const char* name_;
  std::optional<std::string> old_;
};

struct RootCase {
  const char* vornik_root;
  const char* xdg_data_home;
  const char* expected;
};

TEST(RootDirTest, RootFromTheEnvironment) {
  // An empty VORNIK_ROOT counts as unset. XDG_DATA_HOME counts only when it is non-empty and
  // absolute, and then gains "vornik"; otherwise HOME/.local/share/vornik is used.
  const RootCase cases[] = {
      {"/tmp/r", "/data", "/tmp/r"},
      {nullptr, "/data", "/data/vornik"},
      {"", "/data", "/data/vornik"},
      {nullptr, nullptr, "/home/someone/.local/share/vornik"},
      {nullptr, "", "/home/someone/.local/share/vornik"},
      {nullptr, "relative/data", "/home/someone/.local/share/vornik"},
  };
  const ScopedEnv home("HOME", "/home/someone");
  for (const RootCase& c : cases) {
    // Declared inside the loop, both variables are restored at the end of each case, in reverse
    // order.
    const ScopedEnv root("VORNIK_ROOT", c.vornik_root);
    const ScopedEnv data("XDG_DATA_HOME", c.xdg_data_home);
    EXPECT_EQ(VornikRoot(), std::filesystem::path(c.expected))
        << (c.vornik_root ? c.vornik_root : "(unset)") << " / "
        << (c.xdg_data_home ? c.xdg_data_home : "(unset)");
  }
}

TEST(RootDirTest, PlacesBelowTheRoot) {
  EXPECT_EQ(DevicePath("/r", "COM99"), std::filesystem::path("/r/devices/COM99"));
  EXPECT_EQ(RunPath("/r", "Teglar Vornik"), std::filesystem::path("/r/run/Teglar Vornik"));
}

}  // namespace
}  // namespace vornik

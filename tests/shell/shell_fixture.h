#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "fake_adapter.h"
#include "fake_desktop.h"
#include "platform/fake_event_loop.h"
#include "platform/registry.h"
#include "platform/service_state_store.h"
#include "platform/temp_root.h"
#include "platform/windows_profile.h"
#include "recording_area.h"
#include "recording_parts.h"
#include "shell/form1.h"
#include "shell/os_version.h"
#include "ui/fake_ui_services.h"

namespace vornik::testing {

// A main window on the fake loop, the fake Ui and desktop, a recording notification area and
// recording parts, on a fresh root, for the Windows version `profile`.
class ShellFixture {
 public:
  explicit ShellFixture(std::string_view profile = "2000")
      : os_(*ParseWindowsProfile(profile)) {}

  ShellServices Services(bool placeholders = false) {
    return ServicesWith(loop, desktop, placeholders);
  }
  // For a second program on the same root, with its own loop and desktop.
  ShellServices ServicesWith(EventLoop& program_loop, Desktop& program_desktop,
                             bool placeholders = false) {
    ShellServices services{program_loop,   ui,  program_desktop, tray,
                           registry,       service_states,  os_, root.path(),
                           nullptr,        {0x00010010, 0x000D0000}, {}};
    if (!placeholders) {
      services.make_parts = [this](TForm1&) -> std::unique_ptr<ShellParts> {
        auto parts = std::make_unique<RecordingParts>(log);
        recording = parts.get();
        return parts;
      };
    }
    return services;
  }
  std::unique_ptr<TForm1> MakeForm(bool placeholders = false) {
    return std::make_unique<TForm1>(Services(placeholders));
  }
  // The tray-icon timer's first tick: the icon is added and the start-up runs.
  void RunStartUp() { loop.AdvanceBy(Milliseconds(500)); }

  bool Logged(const std::string& entry) const {
    return std::ranges::find(log, entry) != log.end();
  }
  std::string Stored(std::string_view section, std::string_view name) {
    RegKey key;
    std::string path = "Software\\Teglar\\Vornik";
    if (!section.empty()) path += "\\" + std::string(section);
    std::string text;
    if (key.Open(registry, RegRoot::HKEY_CURRENT_USER, path) != kErrorSuccess ||
        key.ReadString(name, &text) != kErrorSuccess) {
      return "<missing>";
    }
    return text;
  }
  void Store(std::string_view section, std::string_view name, std::string_view text) {
    RegKey key;
    std::string path = "Software\\Teglar\\Vornik";
    if (!section.empty()) path += "\\" + std::string(section);
    ASSERT_EQ(key.Create(registry, RegRoot::HKEY_CURRENT_USER, path), kErrorSuccess);
    ASSERT_EQ(key.WriteString(name, text), kErrorSuccess);
  }

  TempRoot root;
  FakeEventLoop loop;
  FakeUiServices ui;
  FakeDesktop desktop{loop};
  RecordingArea tray;
  Registry registry{root.path()};
  ServiceStateStore service_states{root.path()};
  std::vector<std::string> log;
  RecordingParts* recording = nullptr;

 private:
  COSVersion os_;
};

}  // namespace vornik::testing

#pragma once

#include <optional>

#include "platform/event_loop.h"
#include "shell/tray_icon.h"

namespace vornik {

// Animates the tray icon with one of three image sets. The animation runs on a timer of its own;
// choosing the set that already runs leaves it undisturbed. Destruction stops the timer and
// leaves the icon in place (the main window removes it).
//
// User-interface thread only.
class AnimatedTrayIcons {
 public:
  AnimatedTrayIcons(EventLoop& loop, TrayIcon& icon) : loop_(loop), icon_(icon) {}
  ~AnimatedTrayIcons();
  AnimatedTrayIcons(const AnimatedTrayIcons&) = delete;
  AnimatedTrayIcons& operator=(const AnimatedTrayIcons&) = delete;

  void SetAnimation(TrayIconSet set, int interval_ms);

  int frame_index() const { return frame_index_; }
  // The animation shown; none before the first choice.
  std::optional<TrayIconSet> current_set() const { return current_; }
  bool timer_enabled() const { return timer_ != 0; }
  int timer_interval() const { return timer_interval_; }

 private:
  void StopTimer();
  void Tick();

  EventLoop& loop_;
  TrayIcon& icon_;
  int frame_index_ = 0;
  int interval_ = 0;
  std::optional<TrayIconSet> current_;
  TimerId timer_ = 0;
  int timer_interval_ = 0;
};

}  // namespace vornik

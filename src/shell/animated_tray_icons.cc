#include "shell/animated_tray_icons.h"

namespace vornik {

AnimatedTrayIcons::~AnimatedTrayIcons() { StopTimer(); }

void AnimatedTrayIcons::SetAnimation(TrayIconSet set, int interval_ms) {
  interval_ = interval_ms;
  // The running animation goes on undisturbed; a new interval waits for the next change of set.
  if (current_ == set) return;
  current_ = set;
  frame_index_ = 0;
  icon_.SetIcon({set, 0}, TrayOperation::kModify);
  StopTimer();
  if (ImageCount(set) > 1 && interval_ != 0) {
    timer_interval_ = interval_;
    timer_ = loop_.StartTimer(Milliseconds(interval_), true, [this] { Tick(); });
  }
}

void AnimatedTrayIcons::StopTimer() {
  loop_.StopTimer(timer_);
  timer_ = 0;
  timer_interval_ = 0;
}

void AnimatedTrayIcons::Tick() {
  if (++frame_index_ >= ImageCount(*current_)) frame_index_ = 0;
  icon_.SetIcon({*current_, frame_index_}, TrayOperation::kModify);
}

}  // namespace vornik

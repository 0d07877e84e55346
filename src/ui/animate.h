#pragma once

#include <string>

#include "ui/control.h"

namespace vornik {

// The desktop's own short clips that a dialog plays while it waits.
enum class AnimationClip { kFindFolder };

// A clip played in a loop while active; inactive it stands still at its stop frame.
//
// User-interface thread only.
class Animate : public Control {
 public:
  Animate(std::string name, AnimationClip clip, int stop_frame)
      : Control(std::move(name)), clip_(clip), stop_frame_(stop_frame) {}

  AnimationClip Clip() const { return clip_; }
  int StopFrame() const { return stop_frame_; }
  bool Active() const { return active_; }
  void SetActive(bool active) {
    if (active == active_) return;
    active_ = active;
    NotifyChanged();
  }

 private:
  const AnimationClip clip_;
  const int stop_frame_;
  bool active_ = false;
};

}  // namespace vornik

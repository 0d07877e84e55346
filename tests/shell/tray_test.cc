/*
 * Tests TrayIcon, which passes each operation and its data to a NotificationArea and returns that
 * area's answer, and AnimatedTrayIcons, which steps through a set's images on a timer of the fake
 * event loop. The local recording area keeps every call, so the tests can read back the operations
 * and the images shown.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/fake_event_loop.h"
#include "shell/animated_tray_icons.h"
#include "shell/tray_icon.h"

namespace vornik {
namespace {

// Declared in the anonymous namespace, so it does not clash with vornik::testing::RecordingArea.
class RecordingArea final : public NotificationArea {
 public:
  bool Notify(TrayOperation operation, const TrayIconData& data) override {
    calls.emplace_back(operation, data);
    return result;
  }
  std::vector<std::pair<TrayOperation, TrayIconData>> calls;
  bool result = true;
};

// Without a tip the area gets "Vornik", an 80-character tip arrives as its first 63 characters,
// and SetIcon returns whatever the area answers (false on the second call).
TEST(TrayIconTest, TipDefaultsToVornikAndIsCutTo63Characters) {
  RecordingArea area;
  TrayIcon icon(area);
  EXPECT_TRUE(icon.SetIcon({TrayIconSet::kIdle, 0}, TrayOperation::kAdd));
  area.result = false;
  EXPECT_FALSE(icon.SetIcon({TrayIconSet::kActive, 2}, TrayOperation::kModify, std::string(80, 'x')));
  ASSERT_EQ(area.calls.size(), 2u);
  EXPECT_EQ(area.calls[0].first, TrayOperation::kAdd);
  EXPECT_EQ(area.calls[0].second.tip, "Vornik");
  EXPECT_EQ(area.calls[1].second.tip, std::string(63, 'x'));
  EXPECT_EQ(area.calls[1].second.image, (TrayImage{TrayIconSet::kActive, 2}));
}

// The members are declared in dependency order, because icon_ holds area_ and tray_ holds loop_
// and icon_.
class AnimatedTrayIconsTest : public ::testing::Test {
 protected:
  std::vector<TrayImage> Shown() const {
    std::vector<TrayImage> images;
    for (const auto& [op, data] : area_.calls) images.push_back(data.image);
    return images;
  }
  FakeEventLoop loop_;
  RecordingArea area_;
  TrayIcon icon_{area_};
  AnimatedTrayIcons tray_{loop_, icon_};
};

// The first image appears at once; 1000 ms at 200 ms gives five ticks, six images in all, and the
// index wraps from 3 back to 0.
TEST_F(AnimatedTrayIconsTest, ActiveSetCyclesFourImagesEvery200Milliseconds) {
  tray_.SetAnimation(TrayIconSet::kActive, 200);
  loop_.AdvanceBy(Milliseconds(1000));
  using enum TrayIconSet;
  EXPECT_EQ(Shown(), (std::vector<TrayImage>{{kActive, 0}, {kActive, 1}, {kActive, 2}, {kActive, 3}, {kActive, 0}, {kActive, 1}}));
}

// The set is repeated with a new interval: neither the frame nor the 1500 ms timer changes, and no
// call is added. The three calls are the first image and two ticks, and the return to 0 shows that
// this set cycles through two images.
TEST_F(AnimatedTrayIconsTest, SameSetAgainDoesNotRestartTheAnimationNorTakeTheNewInterval) {
  tray_.SetAnimation(TrayIconSet::kConnected, 1500);
  loop_.AdvanceBy(Milliseconds(1500));
  EXPECT_EQ(tray_.frame_index(), 1);
  tray_.SetAnimation(TrayIconSet::kConnected, 100);
  EXPECT_EQ(tray_.frame_index(), 1);
  EXPECT_EQ(tray_.timer_interval(), 1500);
  loop_.AdvanceBy(Milliseconds(1500));
  EXPECT_EQ(tray_.frame_index(), 0);
  EXPECT_EQ(area_.calls.size(), 3u);
}

// Idle sends its image 0 as a modify and turns the timer off, so 5000 more milliseconds add no
// calls.
TEST_F(AnimatedTrayIconsTest, SwitchingToIdleStopsTheTimerAndShowsTheIdleImage) {
  tray_.SetAnimation(TrayIconSet::kActive, 200);
  loop_.AdvanceBy(Milliseconds(400));
  tray_.SetAnimation(TrayIconSet::kIdle, 500);
  EXPECT_FALSE(tray_.timer_enabled());
  const auto shown = area_.calls.size();
  loop_.AdvanceBy(Milliseconds(5000));
  EXPECT_EQ(area_.calls.size(), shown);
  EXPECT_EQ(area_.calls.back().second.image, (TrayImage{TrayIconSet::kIdle, 0}));
  EXPECT_EQ(area_.calls.back().first, TrayOperation::kModify);
}

// An interval of 0 shows only image 0 and never starts the timer.
TEST_F(AnimatedTrayIconsTest, ZeroIntervalShowsTheFirstImageWithoutAnimating) {
  tray_.SetAnimation(TrayIconSet::kActive, 0);
  loop_.AdvanceBy(Milliseconds(1000));
  EXPECT_FALSE(tray_.timer_enabled());
  EXPECT_EQ(Shown(), (std::vector<TrayImage>{{TrayIconSet::kActive, 0}}));
}

}  // namespace
}  // namespace vornik

/*
 * Tests the boxes that show the driver's text messages. A message opens a non-blocking,
 * always-on-top error box. A new message is held back while an open box has the same number or the
 * same device. OK closes a box and frees its place, but closing it any other way keeps the entry.
 * The last test sends two identical messages through the fake adapter to a started window and
 * finds a single box naming the device.
 */
#include "shell/driver_notifications.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_desktop.h"
#include "platform/codepage.h"
#include "platform/fake_event_loop.h"
#include "shell_fixture.h"
#include "ui/fake_ui_services.h"
#include "platform/param_name.h"

namespace vornik {
namespace {

using ::testing::ElementsAre;

// Two device addresses that differ in every byte, so that a case can change the device alone.
constexpr BD_ADDR kDeviceA = {0x56, 0x34, 0x12, 0x3A, 0x0A, 0x00};
constexpr BD_ADDR kDeviceB = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06};

class DriverNotificationsTest : public ::testing::Test {
 protected:
  // The caption of each open box, in the order returned by OpenBoxes.
  std::vector<std::string> OpenTexts() const {
    std::vector<std::string> texts;
    for (const TFMBox* box : notifications_.OpenBoxes()) texts.push_back(box->Label1.Caption());
    return texts;
  }

  FakeEventLoop loop_;
  FakeUiServices ui_;
  testing::FakeDesktop desktop_{loop_};
  DriverNotifications notifications_{loop_, ui_, desktop_};
};

// One step: a message from the driver, or OK on the open box at `ok_box`.
struct Step {
  std::uint16_t number = 0;
  BD_ADDR address{};
  int ok_box = -1;
};

struct FloodCase {
  const char* name;
  std::vector<Step> steps;
  std::size_t open_boxes;
};

class NotificationFloodTest : public DriverNotificationsTest,
                              public ::testing::WithParamInterface<FloodCase> {};

// After the OK click, the event loop is drained so that any work the click posted runs before the
// next step.
TEST_P(NotificationFloodTest, OneBoxStandsForEqualNumbersAndEqualDevices) {
  for (const Step& step : GetParam().steps) {
    if (step.ok_box >= 0) {
      notifications_.OpenBoxes().at(static_cast<std::size_t>(step.ok_box))->BitBtn1.Click();
      loop_.RunUntilIdle();
    } else {
      notifications_.ShowDriverMessage(step.number, step.address, "");
    }
  }
  EXPECT_EQ(notifications_.OpenBoxes().size(), GetParam().open_boxes);
  // The notifications list has exactly one entry per open box in these cases, so each OK removes
  // its entry.
  EXPECT_EQ(notifications_.List().Size(), GetParam().open_boxes);
}

// The cases show that a second message opens a box only when both its number and its device differ
// from the open box. After OK, any message opens again, and OK closes only the box it belongs to.
INSTANTIATE_TEST_SUITE_P(
    Cases, NotificationFloodTest,
    ::testing::Values(
        FloodCase{"SameNumberSameDevice", {{2, kDeviceA}, {2, kDeviceA}}, 1},
        FloodCase{"OtherNumberSameDevice", {{1, kDeviceA}, {2, kDeviceA}}, 1},
        FloodCase{"SameNumberOtherDevice", {{2, kDeviceA}, {2, kDeviceB}}, 1},
        FloodCase{"OtherNumberOtherDevice", {{1, kDeviceA}, {2, kDeviceB}}, 2},
        FloodCase{"AfterOkTheSameOpensAgain", {{2, kDeviceA}, {.ok_box = 0}, {2, kDeviceA}}, 1},
        FloodCase{"AfterOkAnyOpensAgain", {{2, kDeviceA}, {.ok_box = 0}, {1, kDeviceB}}, 1},
        FloodCase{"OkClosesOnlyItsBox", {{1, kDeviceA}, {2, kDeviceB}, {.ok_box = 0}}, 1}),
    [](const auto& info) { return info.param.name; });

struct TextCase {
  std::uint16_t number;
  const char* text;  // UTF-8
};

class NotificationTextTest : public DriverNotificationsTest,
                             public ::testing::WithParamInterface<TextCase> {};

// Numbers 1 to 4 have their own texts, while 0 and 5 both get the unknown-ID text.
TEST_P(NotificationTextTest, TextNamesTheDevice) {
  EXPECT_EQ(DriverMessageText(GetParam().number, "Drucker-3"), Ansi(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, NotificationTextTest,
    ::testing::Values(
        TextCase{1, "Zu dem Gerät Drucker-3 konnte keine Verbindung aufgebaut werden."},
        TextCase{2, "Die Funkverbindung zu dem Gerät\n    Drucker-3\nist zusammengebrochen."},
        TextCase{3, "Die Funkverbindung zu dem Drucker\n  Drucker-3\nist zusammengebrochen.\n"
                    "Brechen Sie den Druckjob ab und versuchen Sie es erneut."},
        TextCase{4, "Hardware Fehler: Die Bluetooth Hardware reagiert nicht mehr."},
        TextCase{0, "#unknown TextMsg ID received from Driver#"},
        TextCase{5, "#unknown TextMsg ID received from Driver#"}),
    [](const auto& info) { return "Number" + std::to_string(info.param.number); });

// With an empty name, the address is printed byte by byte from last to first: kDeviceA {56 34 12
// 3A 0A 00} reads 00-0A-3A-12-34-56. A given name is used as it is.
TEST_F(DriverNotificationsTest, UnknownDeviceIsNamedByItsAddress) {
  notifications_.ShowDriverMessage(1, kDeviceA, "");
  notifications_.ShowDriverMessage(3, kDeviceB, "Laserdrucker");
  EXPECT_THAT(OpenTexts(),
              ElementsAre(Ansi("Zu dem Gerät 00-0A-3A-12-34-56 konnte keine Verbindung aufgebaut "
                               "werden."),
                          DriverMessageText(3, "Laserdrucker")));
}

// Showing the box beeps once, brings it to the front on the desktop and puts the focus on BitBtn1.
// It adds nothing to the UI's modal boxes.
TEST_F(DriverNotificationsTest, BoxIsAStayOnTopErrorWindowThatBeepsWhenShown) {
  notifications_.ShowDriverMessage(4, kDeviceA, "");
  const TFMBox& box = *notifications_.OpenBoxes().at(0);
  EXPECT_EQ(box.Caption(), "Bluetooth Fehler");
  EXPECT_TRUE(box.StaysOnTop());
  EXPECT_EQ(box.GetBorderStyle(), BorderStyle::kDialog);
  EXPECT_EQ(box.Position(), FormPosition::kScreenCenter);
  EXPECT_EQ(box.Bounds().width, 261);
  EXPECT_EQ(box.Bounds().height, 174);
  EXPECT_EQ(box.Number(), 4);
  EXPECT_EQ(box.Address(), kDeviceA);
  EXPECT_EQ(ui_.beeps, 1);
  EXPECT_EQ(box.ActiveControl(), &box.BitBtn1);
  EXPECT_THAT(desktop_.foreground, ElementsAre(&box));
  EXPECT_THAT(desktop_.windows, ElementsAre(&box));
  EXPECT_TRUE(ui_.boxes.empty()) << "the box does not block";
}

// Close without OK leaves the entry in the list. A repeat of the same number and device then opens
// nothing, even though no box is visible.
TEST_F(DriverNotificationsTest, ClosingTheBoxOtherwiseKeepsItsEntry) {
  notifications_.ShowDriverMessage(2, kDeviceA, "");
  notifications_.OpenBoxes().at(0)->Close();
  EXPECT_TRUE(notifications_.OpenBoxes().empty());
  notifications_.ShowDriverMessage(2, kDeviceA, "");
  EXPECT_TRUE(notifications_.OpenBoxes().empty());
}

class TextMessageTest : public ::testing::Test, public testing::ShellFixture {};

// The recording part names kDeviceB "Handy". The message's last six bytes equal kDeviceB, and the
// expected text uses number 2. The stack state message follows the two text messages, and its
// "StackIdle" log entry is the point the test waits for before counting boxes.
TEST_F(TextMessageTest, TextMessageFromTheDriverOpensOneBoxWithTheDeviceName) {
  testing::FakeAdapter adapter(root.path());
  auto form = MakeForm();
  recording->named_device = kDeviceB;
  recording->device_name = "Handy";
  RunStartUp();
  const testing::Bytes message = {0x00, 0x02, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
  ASSERT_TRUE(adapter.Send(C99OC_TEXT_MESSAGE, message));
  ASSERT_TRUE(adapter.Send(C99OC_TEXT_MESSAGE, message));
  ASSERT_TRUE(adapter.Send(C99OC_STACK_STATE, {0}));
  ASSERT_TRUE(loop.RunUntil([&] { return Logged("StackIdle"); }));
  const auto boxes = form->Notifications()->OpenBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0]->Label1.Caption(), DriverMessageText(2, "Handy"));
}

}  // namespace
}  // namespace vornik

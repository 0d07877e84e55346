/*
 * Tests that a composite of parts sends each operation to every part it holds, in the order they
 * were added. For a query, it returns the answer of the first part that knows one, and empty or
 * null when none does.
 */
#include "shell/composite_parts.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/form.h"
#include "shell/recording_parts.h"

namespace vornik {
namespace {

using testing::RecordingParts;

// Both logs get the same four entries in call order. SetStackActivity(true) is logged as
// "StackBusy".
TEST(CompositePartsTest, OperationsReachEveryPartInOrder) {
  std::vector<std::string> first_log;
  std::vector<std::string> second_log;
  CompositeParts parts;
  parts.Add(std::make_unique<RecordingParts>(first_log));
  parts.Add(std::make_unique<RecordingParts>(second_log));

  parts.InitSearchState();
  parts.SetSystemPorts("COM1,LPT1");
  parts.SetStackActivity(true);
  parts.FreeSearchState();

  const std::vector<std::string> expected{"InitSearchState", "SetSystemPorts COM1,LPT1",
                                          "StackBusy", "FreeSearchState"};
  EXPECT_EQ(first_log, expected);
  EXPECT_EQ(second_log, expected);
}

// The silent part comes first and is skipped, while the third part knows the same address under
// another name. "Handy" wins because its part was added before "Drucker". Unknown addresses and
// layout names give "" and nullptr.
TEST(CompositePartsTest, QueriesTakeTheFirstPartThatKnows) {
  std::vector<std::string> log;
  Form sdp_window("SDPWin2");
  auto silent = std::make_unique<RecordingParts>(log);
  auto knowing = std::make_unique<RecordingParts>(log);
  knowing->named_device = BD_ADDR{1, 2, 3, 4, 5, 6};
  knowing->device_name = "Handy";
  knowing->sdp_window = &sdp_window;
  auto other = std::make_unique<RecordingParts>(log);
  other->named_device = knowing->named_device;
  other->device_name = "Drucker";
  CompositeParts parts;
  parts.Add(std::move(silent));
  parts.Add(std::move(knowing));
  parts.Add(std::move(other));

  EXPECT_EQ(parts.DeviceName(BD_ADDR{1, 2, 3, 4, 5, 6}), "Handy");
  EXPECT_EQ(parts.DeviceName(BD_ADDR{6, 5, 4, 3, 2, 1}), "");
  EXPECT_EQ(parts.LayoutWindow("SDPWin2"), &sdp_window);
  EXPECT_EQ(parts.LayoutWindow("TestCon"), nullptr);
}

}  // namespace
}  // namespace vornik

/*
 * Tests the TPerformance connection table through PerformanceFixture, which supplies a fake driver
 * answer, a virtual event loop, the grid, the tray icon and a logging device list. Each Refresh
 * call hands the table one status answer made of a driver time in milliseconds and the port
 * entries. The table turns that answer into grid rows, byte counters, receive and send rates, tray
 * images and device-list calls. Rates come from the difference between two answers, divided by the
 * driver times, and are averaged over three samples. Data rows start at grid row 2 below two
 * header rows, and numbers use German separators.
 */
#include "connections/performance.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "connections/performance_fixture.h"
#include "platform/codepage.h"

namespace vornik {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The bytes are stored least significant first, so the grid and the device log show them in
// reverse order.
constexpr BD_ADDR kPhone = {0x56, 0x34, 0x12, 0xEF, 0xCD, 0xAB};  // AB-CD-EF-12-34-56
constexpr BD_ADDR kNone = {0, 0, 0, 0, 0, 0};
// Used as an address the device list has no name for, so the device cell falls back to the
// record's description or to the address text.
constexpr BD_ADDR kOwn = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// Builds a record for a service offered by this machine; such rows show "n/a" in the device
// column.
TvCOMInfo OwnRecord(std::string service) {
  TvCOMInfo record;
  record.LocalService = true;
  record.ServiceName = std::move(service);
  return record;
}

// Builds a record for a remote service; an empty device description makes the device cell fall
// back to the device list or the address.
TvCOMInfo RemoteRecord(std::string service, std::string device) {
  TvCOMInfo record;
  record.ServiceName = std::move(service);
  record.DeviceDesc = std::move(device);
  return record;
}

// Builds a COM entry (port kind 0) in which the counters and address default, so each test names
// only the fields it checks.
VcomStatusEntry Com(std::uint16_t number, std::uint32_t state, std::uint32_t received = 0,
                    std::uint32_t sent = 0, BD_ADDR address = kNone) {
  return {.port_kind = 0, .port_number = number, .state = state, .bytes_received = received,
          .bytes_sent = sent, .address = address};
}

// Combines gtest with the fixture that owns grid, table, driver, loop, tray, area and devices.
class PerformanceTest : public ::testing::Test, protected testing::PerformanceFixture {};

// The eight text columns are followed by a filler column of fixed width at index 8; Row returns
// only the eight text cells.
TEST_F(PerformanceTest, ConstructorWritesTheHeadersAndKeepsNineColumns) {
  EXPECT_EQ(grid.ColCount(), 9);
  EXPECT_EQ(grid.ColWidth(8), TPerformance::kFillerWidth);
  EXPECT_GE(grid.ColWidth(3), 140) << "wide enough for a connected state";
  // Ansi converts the UTF-8 literal with its umlaut into the code page the grid holds.
  EXPECT_THAT(Row(0), ElementsAre(Ansi("Gerät"), "Dienst", "Port", "Status", "empfangene",
                                  "gesendete", "Empfangsrate", "Senderate"));
  EXPECT_THAT(Row(1), ElementsAre("", "", "", "", "Bytes", "Bytes", "kB/s", "kB/s"));
}

// Three and a half virtual seconds give three requests, so the first request comes one second
// after StartUpdates rather than at once, and none come before the start or after the stop.
TEST_F(PerformanceTest, AsksTheDriverOnceASecondOnlyWhileUpdatesRun) {
  driver.answer = testing::VcomStatusBytes(0, {});
  loop.AdvanceBy(Milliseconds(3000));
  EXPECT_EQ(driver.requests, 0);
  table.StartUpdates();
  loop.AdvanceBy(Milliseconds(3500));
  EXPECT_EQ(driver.requests, 3);
  table.StopUpdates();
  loop.AdvanceBy(Milliseconds(3000));
  EXPECT_EQ(driver.requests, 3);
}

// Port 99 and not-in-use entries are dropped, which leaves no rows; the grid still keeps one blank
// row, so it never has fewer than three rows.
TEST_F(PerformanceTest, NoActivePortShowsTwoHeaderRowsAndOneBlankRowAndTheIdleIcon) {
  Refresh(1000, {Com(99, kVcomConnected, 5, 5), Com(3, kVcomNotInUse)});
  EXPECT_EQ(grid.RowCount(), 3);
  EXPECT_THAT(Row(2), ElementsAre("", "", "", "", "", "", "", ""));
  EXPECT_THAT(table.Rows(), IsEmpty());
  EXPECT_EQ(LastTrayImage(), (TrayImage{TrayIconSet::kIdle, 0}));
  EXPECT_FALSE(tray.timer_enabled());
}

// The first answer has no earlier sample, so both rates read 0,0; 3000 bytes is above 2048 and
// shows as 3000/1024 = 2,93 k, while 1536 stays in bytes with grouping.
TEST_F(PerformanceTest, OwnServiceRowShowsCountersFirstAndRatesFromTheSecondRefresh) {
  driver.records["COM5"] = OwnRecord("Slave COM Port");
  Refresh(1000, {Com(5, kVcomConnected, 3000, 1536)});
  EXPECT_THAT(Row(2), ElementsAre("n/a", "Slave COM Port", "COM5", "Verbunden", "2,93 k", "1.536",
                                  "0,0", "0,0"));
  // The totals become 33720 and 4608 bytes, shown as 32,9 k and 4,50 k, and the one-second deltas
  // of 30720 and 3072 bytes go into the three-sample average.
  Refresh(2000, {Com(5, kVcomConnected, 3000 + 30720, 1536 + 3072)});
  // One sample of three: a third of 30 kB/s and of 3 kB/s.
  EXPECT_THAT(Row(2), ElementsAre("n/a", "Slave COM Port", "COM5", "Verbunden", "32,9 k", "4,50 k",
                                  "10,0", "1,0"));
  // IsPortOpen looks a row up by its port name.
  EXPECT_TRUE(table.IsPortOpen("COM5"));
  EXPECT_FALSE(table.IsPortOpen("COM6"));
}

// Each second adds 10240 bytes. The averages run 0, 10240/3 = 3,3, 20480/3 = 6,7 and then 10,0
// once all three sample slots hold 10240.
TEST_F(PerformanceTest, SteadyStreamShowsItsFullRateAfterThreeRefreshesOverVirtualSeconds) {
  driver.records["COM5"] = OwnRecord("Serial");
  table.StartUpdates();
  std::vector<std::string> rates;
  for (std::uint32_t second = 1; second <= 5; ++second) {
    driver.answer = testing::VcomStatusBytes(second * 1000, {Com(5, kVcomConnected, second * 10240)});
    loop.AdvanceBy(Milliseconds(1000));
    // The cell is addressed as (column, row): column 6 is the receive rate and row 2 is the first
    // data row.
    rates.push_back(grid.Cell(6, 2));
  }
  EXPECT_THAT(rates, ElementsAre("0,0", "3,3", "6,7", "10,0", "10,0"));
}

// From driver time 1000 to 3000 is two seconds, so 61440 bytes give a sample of 30720 B/s
// regardless of timer ticks.
TEST_F(PerformanceTest, RatesFollowTheDriversClockNotTheTimer) {
  driver.records["COM5"] = OwnRecord("Serial");
  Refresh(1000, {Com(5, kVcomConnected, 0, 0)});
  Refresh(3000, {Com(5, kVcomConnected, 0, 61440)});  // 60 kB in two seconds
  EXPECT_EQ(table.Rows()[0]->send_rates[0], 30720.0);
  // With no driver time passed, no sample is taken and previous_sent is not moved to 99999, so the
  // next delta still starts from 61440. The average stays at 30720/3.
  Refresh(3000, {Com(5, kVcomConnected, 0, 99999)});  // no time passed: no sample
  EXPECT_EQ(table.Rows()[0]->average_send_rate, 10240.0);
  EXPECT_EQ(table.Rows()[0]->previous_sent, 61440u);
}

// COM5 is missing from the second answer, so its row goes and COM7 moves up to row 2; an inactive
// port keeps its row with the text "inaktiv".
TEST_F(PerformanceTest, RowsComeAndGoAndTheRowsBelowMoveUp) {
  driver.records["COM5"] = OwnRecord("Five");
  driver.records["COM7"] = OwnRecord("Seven");
  Refresh(1000, {Com(5, kVcomOpening), Com(7, kVcomWaiting)});
  EXPECT_EQ(grid.RowCount(), 4);
  EXPECT_EQ(grid.Cell(2, 2), "COM5");
  EXPECT_EQ(grid.Cell(2, 3), "COM7");

  Refresh(2000, {Com(7, kVcomInactive)});
  EXPECT_EQ(grid.RowCount(), 3);
  EXPECT_THAT(Row(2), ElementsAre("n/a", "Seven", "COM7", "inaktiv", "0", "0", "0,0", "0,0"));
  EXPECT_FALSE(table.IsPortOpen("COM5"));
  EXPECT_TRUE(table.IsPortOpen("COM7"));

  // With an empty answer every row goes, but the blank third row stays; a later port takes row 2
  // again.
  Refresh(3000, {});
  EXPECT_EQ(grid.RowCount(), 3);
  EXPECT_THAT(Row(2), ElementsAre("", "", "", "", "", "", "", ""));
  EXPECT_FALSE(table.IsPortOpen("COM7"));
  EXPECT_THAT(table.Rows(), IsEmpty());

  Refresh(4000, {Com(9, kVcomOpening)});
  EXPECT_EQ(grid.RowCount(), 3);
  EXPECT_EQ(grid.Cell(2, 2), "COM9");
}

// Sixty ports give sixty rows plus the two header rows; without driver records every device cell
// reads "n/a".
TEST_F(PerformanceTest, SixtyPortsGetSixtyRows) {
  std::vector<VcomStatusEntry> entries;
  for (std::uint16_t port = 1; port <= 60; ++port) entries.push_back(Com(port, kVcomConnected, port, port));
  Refresh(1000, entries);
  EXPECT_EQ(table.Rows().size(), 60u);
  EXPECT_EQ(grid.RowCount(), 62);
  EXPECT_EQ(grid.Cell(2, 61), "COM60");
  EXPECT_EQ(grid.Cell(3, 61), "Verbunden");
  EXPECT_EQ(grid.Cell(0, 61), "n/a");  // no record could be read
}

// Port kind 1 is LPT, and its key sets bit 0x80 above the number; COM99 is skipped even when
// connected.
TEST_F(PerformanceTest, LptEntryGetsItsKeyAndPortNinetyNineNeverAppears) {
  Refresh(1000, {{.port_kind = 1, .port_number = 1, .state = kVcomOpening}, Com(99, kVcomConnected)});
  ASSERT_EQ(table.Rows().size(), 1u);
  EXPECT_EQ(table.Rows()[0]->key, 0x81);
  EXPECT_EQ(grid.Cell(2, 2), "LPT1");
  EXPECT_FALSE(table.IsPortOpen("COM99"));
}

// One grid state case: the driver state, its link info level and flags, the expected UTF-8 text,
// and a name for the test.
struct StateCase {
  std::uint32_t state;
  std::uint8_t level;
  std::uint8_t flags;
  const char* text;  // UTF-8
  const char* name;
};

class PerformanceStateTest : public ::testing::TestWithParam<StateCase>,
                             protected testing::PerformanceFixture {};

// The port starts in waiting, so the cell holds "warte" before the second answer. A state the
// table does not know leaves that text unchanged.
TEST_P(PerformanceStateTest, StateText) {
  const StateCase& c = GetParam();
  Refresh(1000, {Com(5, kVcomWaiting)});
  Refresh(2000, {{.port_number = 5, .state = c.state, .link_info_level = c.level, .flags = c.flags}});
  EXPECT_EQ(grid.Cell(3, 2), Ansi(c.text));
}

// A master or slave suffix appears only at link info level 2, where flag 1 gives master and flag 0
// gives slave; levels 0 and 1 show plain "Verbunden".
INSTANTIATE_TEST_SUITE_P(
    States, PerformanceStateTest,
    ::testing::Values(StateCase{1, 0, 0, "Öffnen", "opening"},
                      StateCase{2, 0, 1, "Verbunden", "connected_without_link_data"},
                      StateCase{2, 1, 1, "Verbunden", "connected_level_1"},
                      StateCase{2, 2, 1, "Verbunden [Master]", "connected_master"},
                      StateCase{2, 2, 0, "Verbunden [Slave]", "connected_slave"},
                      StateCase{3, 0, 0, "Schließen", "closing"},
                      StateCase{4, 0, 0, "warte", "waiting"},
                      StateCase{5, 0, 0, "inaktiv", "inactive"},
                      StateCase{9, 0, 0, "warte", "unknown_state_keeps_the_cell"}),
    [](const auto& info) { return std::string(info.param.name); });

// Waiting shows the idle set. Connected without new bytes shows the connected set at a 1500 ms
// interval, and a change in the byte total shows the active set at 200 ms. Once nothing is open,
// the tray returns to idle frame 0 with its timer off.
TEST_F(PerformanceTest, TrayAnimationForIdleOpenAndFlowing) {
  driver.records["COM5"] = OwnRecord("Serial");
  Refresh(1000, {Com(5, kVcomWaiting)});
  EXPECT_EQ(LastTrayImage().set, TrayIconSet::kIdle);

  Refresh(2000, {Com(5, kVcomConnected)});
  EXPECT_EQ(LastTrayImage().set, TrayIconSet::kConnected);
  EXPECT_EQ(tray.timer_interval(), 1500);

  Refresh(3000, {Com(5, kVcomConnected, 10)});
  EXPECT_EQ(LastTrayImage().set, TrayIconSet::kActive);
  EXPECT_EQ(tray.timer_interval(), 200);

  Refresh(4000, {Com(5, kVcomConnected, 10)});
  EXPECT_EQ(LastTrayImage().set, TrayIconSet::kConnected);

  // The port closed: its bytes leave the total, which counts as a change once.
  Refresh(5000, {});
  EXPECT_EQ(LastTrayImage().set, TrayIconSet::kActive);
  Refresh(6000, {});
  EXPECT_EQ(LastTrayImage(), (TrayImage{TrayIconSet::kIdle, 0}));
  EXPECT_FALSE(tray.timer_enabled());
}

// On a new connection the device list receives add, a name query, the state code and stale, in
// that order. With no record description and no known name, the device cell shows the address
// text.
TEST_F(PerformanceTest, ConnectedDevicesAreMarkedAndNamedThroughTheDeviceList) {
  driver.records["COM5"] = RemoteRecord("Dial-up", "");
  Refresh(1000, {Com(5, kVcomConnected, 0, 0, kPhone)});
  EXPECT_THAT(devices.log, ElementsAre("add AB-CD-EF-12-34-56", "name? AB-CD-EF-12-34-56",
                                       "state AB-CD-EF-12-34-56 2",
                                       "stale AB-CD-EF-12-34-56"));
  EXPECT_EQ(grid.Cell(0, 2), "AB-CD-EF-12-34-56");
  EXPECT_TRUE(table.HasConnectionTo(kPhone));

  // An empty name does not replace a known one.
  table.UpdateDeviceName(kPhone, "Handy");
  table.UpdateDeviceName(kPhone, "");
  EXPECT_EQ(grid.Cell(0, 2), "Handy");

  devices.log.clear();
  // While data flows the reported state is 65538, that is 0x10000 above the plain connected state
  // 2.
  Refresh(2000, {Com(5, kVcomConnected, 100, 0, kPhone)});
  Refresh(3000, {Com(5, kVcomConnected, 100, 0, kPhone)});
  // The two newest samples count: the refresh after the data still shows it flowing.
  EXPECT_THAT(devices.log, ElementsAre("state AB-CD-EF-12-34-56 65538", "stale AB-CD-EF-12-34-56",
                                       "state AB-CD-EF-12-34-56 65538", "stale AB-CD-EF-12-34-56"));

  devices.log.clear();
  // Closing the last connection clears the address and then sends a stale call with no address.
  Refresh(4000, {});
  EXPECT_THAT(devices.log, ElementsAre("clear AB-CD-EF-12-34-56", "stale"));
  EXPECT_FALSE(table.HasConnectionTo(kPhone));
}

// The record's description names the device first, the address text is used when the description
// is empty, and "n/a" appears when there is no record at all.
TEST_F(PerformanceTest, DeviceNamesComeFromTheRecordTheDeviceListOrNotAtAll) {
  driver.records["COM5"] = RemoteRecord("Dial-up", "Nokia");
  driver.records["COM6"] = RemoteRecord("Fax", "");
  devices.names[kPhone] = "Handy";
  Refresh(1000, {Com(5, kVcomOpening, 0, 0, kOwn), Com(6, kVcomOpening, 0, 0, kOwn),
                 Com(7, kVcomOpening, 0, 0, kOwn)});
  EXPECT_EQ(grid.Cell(0, 2), "Nokia");
  EXPECT_EQ(grid.Cell(0, 3), "FF-FF-FF-FF-FF-FF");
  EXPECT_EQ(grid.Cell(0, 4), "n/a");
  EXPECT_EQ(grid.Cell(1, 4), "");

  devices.log.clear();
  // Once COM5 connects to kPhone, whose name the device list holds, the row shows that name over
  // the record's description, and no name query is logged.
  Refresh(2000, {Com(5, kVcomConnected, 0, 0, kPhone), Com(6, kVcomOpening, 0, 0, kNone),
                 Com(7, kVcomOpening, 0, 0, kOwn)});
  EXPECT_EQ(grid.Cell(0, 2), "Handy");
  EXPECT_EQ(grid.Cell(0, 3), "n/a");
  EXPECT_EQ(grid.Cell(0, 4), "n/a");
  EXPECT_THAT(devices.log, ::testing::Contains("add AB-CD-EF-12-34-56"));
  EXPECT_THAT(devices.log, ::testing::Not(::testing::Contains("name? AB-CD-EF-12-34-56")));
}

// Neither a missing answer nor a six-byte answer, shorter than the eight-byte head, changes the
// row, the open ports or the tray calls.
TEST_F(PerformanceTest, FailedOrShortAnswerChangesNothing) {
  driver.records["COM5"] = OwnRecord("Serial");
  Refresh(1000, {Com(5, kVcomConnected, 2000)});
  const std::vector<std::string> before = Row(2);
  const std::size_t tray_calls = area.calls.size();

  driver.answer.reset();
  table.RefreshTick();
  driver.answer = std::vector<std::uint8_t>{0, 0, 0, 0, 0x10, 0x27};
  table.RefreshTick();

  EXPECT_EQ(Row(2), before);
  EXPECT_TRUE(table.IsPortOpen("COM5"));
  EXPECT_EQ(area.calls.size(), tray_calls);
}

// The head claims 200 entries but the bytes hold one; the table shows the one entry it got.
TEST_F(PerformanceTest, CountClaimingMorePortsThanTheAnswerHoldsUsesTheHeldOnes) {
  driver.records["COM5"] = OwnRecord("Serial");
  driver.answer = testing::VcomStatusBytes(1000, {Com(5, kVcomConnected, 10)}, 200);
  table.RefreshTick();
  ASSERT_EQ(table.Rows().size(), 1u);
  EXPECT_EQ(grid.Cell(2, 2), "COM5");
  EXPECT_EQ(grid.RowCount(), 3);
}

// When a counter drops below the previous value, the new value counts as bytes since zero, so the
// sample is 2048 and not negative.
TEST_F(PerformanceTest, CounterGoingBackwardsCountsFromZeroInsteadOfANegativeRate) {
  driver.records["COM5"] = OwnRecord("Serial");
  Refresh(1000, {Com(5, kVcomConnected, 500000, 500000)});
  Refresh(2000, {Com(5, kVcomConnected, 510240, 500000)});
  // The port was opened anew: its counters start again.
  Refresh(3000, {Com(5, kVcomConnected, 2048, 1024)});
  const TPortInfo& row = *table.Rows()[0];
  EXPECT_EQ(row.receive_rates[0], 2048.0);
  EXPECT_EQ(row.send_rates[0], 1024.0);
  EXPECT_GE(row.average_receive_rate, 0.0);
  // The receive samples are 10240 and then 2048, with the first refresh adding nothing.
  EXPECT_EQ(grid.Cell(6, 2), "4,0");  // (10240 + 2048) / 3 bytes per second
  EXPECT_EQ(grid.Cell(4, 2), "2.048");
}

}  // namespace
}  // namespace vornik

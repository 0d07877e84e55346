/*
 * Keeps the active-connections grid in step with the driver's port status table. Each timer tick
 * parses the table, finds or adds a row per port in use keyed by PortKey, updates its cells and
 * rates, and then removes the rows whose ports were not reported. Grid rows 0 and 1 hold the
 * two-line headers, so port rows start at row 2, and row_count_ counts them. RowOfPort finds a row
 * by the text in the port column, so that cell ties a TPortInfo to its grid row. Rates are
 * measured against the driver's millisecond counter, not the local timer.
 */
#include "connections/performance.h"

#include <algorithm>
#include <numeric>

#include "platform/codepage.h"
#include "sdp/address.h"

namespace vornik {
namespace {

// Column indices of the grid cells; the filler column after the eight shown ones takes the rest of
// the width.
enum Column {
  kDeviceColumn = 0,
  kServiceColumn = 1,
  kPortColumn = 2,
  kStateColumn = 3,
  kReceivedColumn = 4,
  kSentColumn = 5,
  kReceiveRateColumn = 6,
  kSendRateColumn = 7,
  kFillerColumn = 8,
};

// When a port row goes, the grid keeps at least its two header rows and one data row.
constexpr int kMinimumRows = 3;
constexpr std::uint32_t kFlowingBit = 0x10000;
constexpr std::string_view kNoDevice = "n/a";

// Bytes moved since the last sample. A counter below its last value was started again by the
// driver (the port was opened anew): it counts from zero.
std::uint64_t BytesSince(std::uint64_t previous, std::uint64_t now) {
  // Example: previous 5000 and now 1200 gives 1200, not an unsigned wrap.
  return now >= previous ? now - previous : now;
}

// Averages all three slots, so while a row is new its samples are averaged with zeros: 3072, 0, 0
// gives 1024.
double Mean(const std::array<double, 3>& samples) {
  return std::accumulate(samples.begin(), samples.end(), 0.0) / static_cast<double>(samples.size());
}

// Makes room at slot 0 for the newest sample; the oldest of the three drops off.
void ShiftHistory(std::array<double, 3>& samples) {
  std::shift_right(samples.begin(), samples.end(), 1);
}

}  // namespace

// Texts with umlauts go through Ansi. The master or slave role is shown only from link info level
// 2 on, where flag bit 0 is valid.
std::string StateText(const VcomStatusEntry& entry) {
  switch (entry.state) {
    case kVcomOpening: return Ansi("Öffnen");
    case kVcomConnected:
      if (entry.link_info_level < 2) return "Verbunden";
      return (entry.flags & 1) != 0 ? "Verbunden [Master]" : "Verbunden [Slave]";
    case kVcomClosing: return Ansi("Schließen");
    case kVcomWaiting: return "warte";
    case kVcomInactive: return "inaktiv";
    default: return {};
  }
}

TPerformance::TPerformance(StringGrid& grid, EventLoop& loop, ConnectionsDriver& driver,
                           ConnectedDeviceList& devices, AnimatedTrayIcons& tray,
                           NumberSeparators separators)
    : grid_(grid),
      driver_(driver),
      devices_(devices),
      tray_(tray),
      separators_(separators),
      timer_(loop, Milliseconds(1000)) {
  // Each header spans rows 0 and 1: the title is in the first row and the unit, or an empty text,
  // in the second.
  const char* const headers[][2] = {{"Gerät", ""},           {"Dienst", ""},
                                    {"Port", ""},            {"Status", ""},
                                    {"empfangene", "Bytes"}, {"gesendete", "Bytes"},
                                    {"Empfangsrate", "kB/s"}, {"Senderate", "kB/s"}};
  for (int col = 0; col < static_cast<int>(std::size(headers)); ++col) {
    grid_.SetCell(col, 0, Ansi(headers[col][0]));
    grid_.SetCell(col, 1, headers[col][1]);
  }
  // The form's grid has two columns more than the table uses.
  grid_.SetColCount(grid_.ColCount() - 2);
  // Wider than the form's design, so that the desktop's font cuts neither the headers nor an
  // address or a connected state; widths the user stored replace these when the layout loads.
  constexpr int kWidths[] = {135, 90, 50, 140, 85, 80, 90, 75};
  for (int col = 0; col < static_cast<int>(std::size(kWidths)); ++col) {
    grid_.SetColWidth(col, kWidths[col]);
  }
  grid_.SetColWidth(kFillerColumn, kFillerWidth);
  grid_.SetSpokenName("Aktive Verbindungen");
  // Each tick runs one refresh; StartUpdates and StopUpdates switch the timer.
  timer_.on_timer = [this] { RefreshTick(); };
}

// Matches the last address reported for any row, whatever that row's state.
bool TPerformance::HasConnectionTo(const BD_ADDR& address) const {
  return std::ranges::any_of(rows_, [&](const auto& row) { return row->address == address; });
}

void TPerformance::UpdateDeviceName(const BD_ADDR& address, std::string_view name) {
  if (name.empty()) return;
  // A device may hold several ports, so every row with the address takes the name.
  for (const std::unique_ptr<TPortInfo>& row : rows_) {
    if (row->address != address) continue;
    row->device_name = std::string(name);
    const int r = RowOfPort(row->port_name);
    // A row that is missing from the grid ends the update, and later rows of the address keep
    // their text.
    if (r == -1) return;
    grid_.SetCell(kDeviceColumn, r, std::string(name));
  }
}

void TPerformance::RefreshTick() {
  // The driver's table; without one nothing changes.
  const std::optional<std::vector<std::uint8_t>> answer = driver_.ReadPortStatus();
  if (!answer) return;
  const std::optional<VcomStatus> status = ParseVcomStatus(*answer);
  if (!status) return;

  // Both times move on with every parsed answer, so UpdateRates measures the span between this
  // answer and the one before.
  previous_driver_time_ = current_driver_time_;
  current_driver_time_ = status->driver_time;

  // Rows are marked unseen first; those that the loop below does not reach are removed afterwards.
  for (const std::unique_ptr<TPortInfo>& row : rows_) row->seen = false;
  std::vector<BD_ADDR> addresses;
  std::uint64_t total = 0;
  bool any_open = false;

  for (const VcomStatusEntry& entry : status->entries) {
    // Entries with port number 99 and unused entries get no row, and their devices are not marked.
    if (entry.port_number == 99 || entry.state == kVcomNotInUse) continue;
    addresses.push_back(entry.address);
    const std::uint8_t key = PortKey(entry);
    const auto found = std::ranges::find(rows_, key, [](const auto& row) { return row->key; });
    // A port seen for the first time gets its row here, and UpdateRow fills it in the same tick.
    TPortInfo& row = found != rows_.end() ? **found : AddPortRow(key);
    row.seen = true;
    const bool activity = UpdateRow(row, entry);
    // A connected port with traffic is reported with the flowing bit, for example 2 + 0x10000 =
    // 0x10002.
    const bool flowing = entry.state == kVcomConnected && activity;
    devices_.SetConnectionState(entry.address, entry.state + (flowing ? kFlowingBit : 0));
    // Each 32-bit counter is widened before adding. Any change in any counter, including a reset
    // when a port is reopened, changes the total.
    total += std::uint64_t{entry.bytes_received} + entry.bytes_sent;
    if (entry.state == kVcomOpening || entry.state == kVcomConnected) any_open = true;
  }

  // Ports that the driver no longer reports.
  std::vector<std::uint8_t> gone;
  // Keys are collected first because RemovePortRow erases from rows_, which would break this loop.
  for (const std::unique_ptr<TPortInfo>& row : rows_) {
    if (!row->seen) gone.push_back(row->key);
  }
  for (const std::uint8_t key : gone) RemovePortRow(key);

  // Devices not reported in this answer lose their state. RemovePortRow has already cleared the
  // addresses of the removed rows.
  devices_.ClearStaleConnectionStates(addresses);
  ChooseTrayAnimation(any_open, total);
}

// A changed total picks the active set at 200; otherwise an open or opening port picks the
// connected set at 1500, and otherwise the idle set at 500 is used. previous_total_ starts at 0,
// so the first tick with any bytes counts as a change.
void TPerformance::ChooseTrayAnimation(bool any_open, std::uint64_t total) {
  if (total != previous_total_) {
    previous_total_ = total;
    tray_.SetAnimation(TrayIconSet::kActive, 200);
  } else if (any_open) {
    tray_.SetAnimation(TrayIconSet::kConnected, 1500);
  } else {
    tray_.SetAnimation(TrayIconSet::kIdle, 500);
  }
}

TPortInfo& TPerformance::AddPortRow(std::uint8_t key) {
  auto row = std::make_unique<TPortInfo>();
  row->key = key;
  row->port_name = PortNameOfKey(key);

  // The port's record; an own service and a record that cannot be read have no device.
  TvCOMInfo record;
  // LocalService is set before the read. A record that cannot be read is left as it was, so it
  // counts as an own service and shows no device.
  record.LocalService = true;
  driver_.GetInstallInfo(row->port_name, &record);
  row->service_name = record.ServiceName;
  if (record.LocalService) {
    row->device_name = kNoDevice;
  } else {
    // A remote service without a description shows the row's address text. UpdateRow replaces the
    // device text once the entry's address differs from the row's.
    row->device_name = record.DeviceDesc.empty() ? AddressText(row->address) : record.DeviceDesc;
  }

  // The first port uses the data row that the grid keeps even when empty; only later ports add a
  // grid row.
  if (row_count_ != 0) grid_.SetRowCount(grid_.RowCount() + 1);
  ++row_count_;
  // Rows 0 and 1 are headers, so the first port lands on row 2 and the third on row 4.
  const int r = row_count_ + 1;
  // The port cell is written first because RowOfPort finds rows by it.
  grid_.SetCell(kPortColumn, r, row->port_name);
  grid_.SetCell(kDeviceColumn, r, row->device_name);
  grid_.SetCell(kServiceColumn, r, row->service_name);
  rows_.push_back(std::move(row));
  return *rows_.back();
}

bool TPerformance::UpdateRow(TPortInfo& row, const VcomStatusEntry& entry) {
  const int r = RowOfPort(row.port_name);
  // A row whose port cell cannot be found updates nothing and reports no activity.
  if (r == -1) return false;

  // The device text is redone only when the address changes. If the device list knows no name, the
  // address text is shown and a name request goes out; UpdateDeviceName replaces the text when the
  // name arrives.
  if (entry.address != row.address) {
    row.address = entry.address;
    if (IsUnspecifiedAddress(entry.address)) {
      row.device_name = kNoDevice;
    } else {
      row.device_name = devices_.AddOrUpdateDevice(entry.address);
      if (row.device_name.empty()) {
        row.device_name = AddressText(entry.address);
        devices_.RequestRemoteName(entry.address);
      }
    }
    grid_.SetCell(kDeviceColumn, r, row.device_name);
  }

  // A state without text leaves the previous state text in the cell.
  if (std::string state = StateText(entry); !state.empty()) {
    grid_.SetCell(kStateColumn, r, std::move(state));
  }
  // The rates must be computed before the byte cells, because UpdateRates stores the current
  // counters in previous_sent and previous_received.
  const bool activity = UpdateRates(row, entry.bytes_sent, entry.bytes_received);
  grid_.SetCell(kSendRateColumn, r, FormatRate(row.average_send_rate, separators_));
  grid_.SetCell(kSentColumn, r, FormatBytes(row.previous_sent, separators_));
  grid_.SetCell(kReceiveRateColumn, r, FormatRate(row.average_receive_rate, separators_));
  grid_.SetCell(kReceivedColumn, r, FormatBytes(row.previous_received, separators_));
  return activity;
}

bool TPerformance::UpdateRates(TPortInfo& row, std::uint64_t sent, std::uint64_t received) {
  ShiftHistory(row.send_rates);
  ShiftHistory(row.receive_rates);
  // The first sample only stores the counters, since there is no earlier count to take a rate
  // from.
  if (row.first_sample) {
    row.first_sample = false;
    row.previous_sent = sent;
    row.previous_received = received;
    return false;
  }
  // The unsigned difference survives the counter's wrap: 0xFFFFFF00 before and 0x00000100 now
  // gives 512 ms.
  const std::uint32_t elapsed_ms = current_driver_time_ - previous_driver_time_;
  // Two answers with the same driver time give no rate and keep the old counters, so the next span
  // covers both.
  if (elapsed_ms == 0) return false;
  // Example: 3072 bytes over 1500 ms is 3072 / 1.5 = 2048 bytes per second.
  const double seconds = elapsed_ms * 0.001;
  row.send_rates[0] = static_cast<double>(BytesSince(row.previous_sent, sent)) / seconds;
  row.receive_rates[0] = static_cast<double>(BytesSince(row.previous_received, received)) / seconds;
  row.average_send_rate = Mean(row.send_rates);
  row.average_receive_rate = Mean(row.receive_rates);
  row.previous_sent = sent;
  row.previous_received = received;
  // Activity looks at the two newest samples, so a port still counts as flowing for one tick after
  // its data stops.
  return row.send_rates[0] + row.send_rates[1] != 0 ||
         row.receive_rates[0] + row.receive_rates[1] != 0;
}

void TPerformance::RemovePortRow(std::uint8_t key) {
  const auto found = std::ranges::find(rows_, key, [](const auto& row) { return row->key; });
  if (found == rows_.end()) return;
  // A row that is not in the grid still loses its TPortInfo and its device state.
  if (const int r = RowOfPort((*found)->port_name); r != -1) {
    // The rows below move up and the last one is emptied.
    const int last = grid_.RowCount() - 1;
    for (int row = r; row < last; ++row) {
      for (int col = 0; col < grid_.ColCount(); ++col) {
        grid_.SetCell(col, row, grid_.Cell(col, row + 1));
      }
    }
    for (int col = 0; col < grid_.ColCount(); ++col) grid_.SetCell(col, last, {});
    // The grid shrinks only above kMinimumRows, so the two header rows and one data row remain.
    if (grid_.RowCount() > kMinimumRows) grid_.SetRowCount(grid_.RowCount() - 1);
    --row_count_;
  }
  devices_.ClearConnectionState((*found)->address);
  rows_.erase(found);
}

int TPerformance::RowOfPort(std::string_view port_name) const {
  // Searches from row 1 to the last port row, row_count_ + 1. PortNameOfKey gives each key its own
  // name, so the port cell identifies a single row.
  for (int r = 1; r <= row_count_ + 1; ++r) {
    if (grid_.Cell(kPortColumn, r) == port_name) return r;
  }
  return -1;
}

}  // namespace vornik

/*
 * Keeps the driver on a card whose radio module does not answer until the named adapter can be
 * served. Each poll turn retries the system bus once kBusRetryMs has passed, looks again at what
 * is missing, and once nothing is, starts a CardPull whose completion marks the card pulled and
 * asks the core to stop. AddEntries records the bus descriptor and its deadline, and Ready handles
 * only that descriptor. LoseBus drops client and bus together and schedules the next try.
 */
#include "bluez/adapter_wait.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace vornik::bluez {
namespace {

// The driver's text message of a radio module that does not answer.
constexpr std::uint16_t kHardwareFault = 4;

}  // namespace

AdapterWait::AdapterWait(std::string adapter_name, driver::DriverOutput& output, driver::PortRecordSource& records,
                         driver::LinkKeyStore& keys, ProgramReturn& program_return, std::filesystem::path rfkill)
    : adapter_name_(std::move(adapter_name)),
      rfkill_(std::move(rfkill)),
      context_(driver::DriverSettings{}, output),
      radio_(context_),
      core_(context_, radio_, records, keys),
      pull_(core_, output, context_, program_return) {
  // Until the first look, the radio's text gives the no-bus reason, matching absence_'s starting
  // value kNoBus.
  radio_.SetWhy(AbsenceProgramText(Absence::kNoBus, adapter_name_));
}

AdapterWait::~AdapterWait() {
  // The client goes before the bus it uses.
  adapter_.reset();
}

std::optional<DaemonLink> AdapterWait::TakeLink() {
  // Bus and client move out here, so a second call finds adapter_ empty and returns none; Facts()
  // is read only after AbsenceOf reported nothing missing.
  if (!pulled_ || !adapter_ || AbsenceOf(adapter_.get(), rfkill_)) return std::nullopt;
  const AdapterFacts facts = *adapter_->Facts();
  return DaemonLink{std::move(bus_), std::move(adapter_), facts};
}

void AdapterWait::AddEntries(std::vector<pollfd>& entries) {
  // Cleared each turn, so that Ready ignores the descriptor of a bus lost since the last turn.
  bus_fd_ = -1;
  bus_wait_limit_.reset();
  TellProgram();
  // next_bus_try_ starts at the clock's epoch, so the first turn tries at once and later ones only
  // after the retry time.
  if (!bus_ && std::chrono::steady_clock::now() >= next_bus_try_) TryBus();
  if (bus_) {
    if (const std::optional<BluezBus::Wait> wait = bus_->NextWait()) {
      entries.push_back(wait->entry);
      bus_fd_ = wait->entry.fd;
      bus_wait_limit_ = wait->limit_ms;
    } else {
      // No wait means the connection broke while its messages were handled; the retry clock
      // restarts.
      LoseBus();
    }
  }
  LookAgain();
  pull_.Turn();
}

std::optional<int> AdapterWait::WaitLimitMs() const {
  if (bus_) return bus_wait_limit_;
  // With 1234.2 ms left, ceil gives 1235; a time already past clamps to 0 and anything above
  // kBusRetryMs clamps to 2000.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(next_bus_try_ - std::chrono::steady_clock::now());
  return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, kBusRetryMs));
}

void AdapterWait::Ready(const pollfd& entry) {
  if (entry.fd != bus_fd_ || !bus_) return;
  if ((entry.revents & (POLLHUP | POLLERR)) != 0) {
    LoseBus();
  } else {
    bus_->Process();
  }
}

void AdapterWait::TryBus() {
  next_bus_try_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusRetryMs);
  std::string ignored;
  bus_ = BluezBus::ConnectToSystemBus(&ignored);
  if (!bus_) return;
  // When creating the client throws, the bus is dropped too and tried again after kBusRetryMs.
  try {
    adapter_ = std::make_unique<DbusAdapterClient>(bus_->connection(), adapter_name_);
  } catch (const sdbus::Error&) {
    LoseBus();
  }
}

void AdapterWait::LoseBus() {
  adapter_.reset();
  bus_.reset();
  bus_fd_ = -1;
  next_bus_try_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusRetryMs);
}

void AdapterWait::LookAgain() {
  const std::optional<Absence> now = AbsenceOf(adapter_.get(), rfkill_);
  // !logged_ makes the first look log even when it finds the initial kNoBus.
  if (now != absence_ || !logged_) {
    logged_ = true;
    absence_ = now;
    if (now) {
      std::fprintf(stderr, "kolvo-bluez: waiting for the adapter: %s\n", AbsenceLogText(*now, adapter_name_).c_str());
      radio_.SetWhy(AbsenceProgramText(*now, adapter_name_));
    } else {
      std::fprintf(stderr, "kolvo-bluez: the adapter is there\n");
    }
  }
  // The pull is begun at most once: never while something is missing, nor while one is pending or
  // done.
  if (absence_ || pulled_ || pull_.pending()) return;
  // The adapter is there: the card without a module goes, and the driver that serves the adapter
  // puts the adapter's card in.
  pull_.Begin([this] {
    pulled_ = true;
    core_.RequestStop();
  });
}

void AdapterWait::TellProgram() {
  const bool open = core_.ChannelOpen();
  if (!open && channel_was_open_) {
    // The next program to open COM99 announces its start anew, and is told after that, once it
    // reads what it gets.
    context_.adapter().startup_seen = false;
    program_told_ = false;
  }
  channel_was_open_ = open;
  // The fault message goes out once per opening of the channel, only after the program announced
  // its start and only while the adapter is missing.
  if (!open || program_told_ || !context_.adapter().startup_seen || !absence_) return;
  program_told_ = true;
  core_.SendTextMessage(kHardwareFault, driver::BD_ADDR{});
}

}  // namespace vornik::bluez

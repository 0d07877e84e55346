/*
 * Runs a driver core in one poll loop and gives it its I/O below the root. Construction builds the
 * registry, port records, link keys and service state. Start makes the driver through the factory,
 * then the COM99 pseudo-terminal and the device-control sockets, and Sync keeps the core's card
 * presence and offered ports mirrored as watched pseudo-terminals. Each pass moves the virtual
 * clock and polls the stop descriptor, the open watcher, the cross-thread call queue, the
 * terminals, the helper library and the program's sources, waiting no longer than the core's next
 * timer. Bytes for applications queue in per-terminal outboxes that are flushed when writable.
 */
#include "driver/driver_shell.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>

#include "driver/driver_installation.h"
#include "driver/driver_keys.h"
#include "driver/driver_presence.h"
#include "platform/damaged_hive.h"
#include "platform/private_files.h"
#include "platform/root_dir.h"

namespace vornik::driver {

namespace {

// COM99's open-watcher key; port terminals take keys from next_key_, which starts at 1, so no port
// shares it.
constexpr std::uint64_t kChannelKey = 0;
// Bytes kept for an application that does not read; beyond them the driver drops, as a full
// receive queue would. A port's remote side is held back long before (kHoldAbove), so only a radio
// that cannot hold its sender reaches this.
constexpr std::size_t kOutboxLimit = 1 << 20;
// A port's remote side is held back once more than this waits for its application, and let go
// again once no more than kReleaseBelow does.
constexpr std::size_t kHoldAbove = 64 << 10;
// The gap between 64 KiB and 16 KiB keeps a port from switching between held and released on every
// write.
constexpr std::size_t kReleaseBelow = 16 << 10;
// The longest real wait, so that a changed clock is noticed even without events.
constexpr int kMaxWaitMs = 1000;

// Example: ("cannot make COM99", 5) gives "cannot make COM99 (Windows error 5)".
std::string ErrorText(std::string_view what, std::uint32_t error) {
  return std::string(what) + " (Windows error " + std::to_string(error) + ")";
}

}  // namespace

std::unique_ptr<DriverShell> DriverShell::Create(ShellOptions options,
                                                 const DriverFactory& make_driver,
                                                 std::string* error) {
  // The constructor is private, hence plain new; when Start fails, the half-built shell is
  // destroyed here.
  std::unique_ptr<DriverShell> shell(new DriverShell(std::move(options)));
  if (!shell->Start(make_driver, error)) return nullptr;
  return shell;
}

DriverShell::DriverShell(ShellOptions options)
    : options_(std::move(options)),
      start_(std::chrono::steady_clock::now()),
      registry_(options_.root, RegText::kUtf8, RegWait::kBrief),
      records_(registry_, options_.nt_family),
      link_keys_(registry_, options_.nt_family, options_.local_address),
      services_(options_.root) {}

// Stops at the first failure with `*error` set. The driver must exist before the helper library
// server, which is handed core(), and before any socket whose requests reach core().
bool DriverShell::Start(const DriverFactory& make_driver, std::string* error) {
  if (std::string problem = RootProblem(options_.root); !problem.empty()) {
    *error = std::move(problem);
    return false;
  }
  registry_.OnHiveSetAside([](const std::filesystem::path& kept) {
    std::fprintf(stderr, "%s\n", DamagedHiveText(kept).c_str());
  });
  // Two drivers below one root would take each other's devices away.
  if (DriverRunsBelow(options_.root)) {
    *error = "another driver runs below " + options_.root.string();
    return false;
  }
  if (options_.trace) {
    trace_ = TraceLog::Create(*options_.trace);
    if (!trace_) {
      *error = "cannot write the trace file " + options_.trace->string();
      return false;
    }
  }
  if (!watcher_.valid() || !calls_.valid()) {
    *error = "cannot set up inotify or an eventfd";
    return false;
  }
  if (const WinError installed = InstallDriverKeys(registry_, options_.nt_family);
      installed != kErrorSuccess) {
    *error = ErrorText("cannot write the driver's registry keys", installed);
    return false;
  }
  if (options_.nt_family) {
    if (const WinError written = WriteSystemPorts(registry_, options_.system_ports);
        written != kErrorSuccess) {
      *error = ErrorText("cannot write the system ports", written);
      return false;
    }
  }
  // The private DriverOutput base converts only inside the class; the driver reports back through
  // this reference.
  DriverOutput& output = *this;
  driver_ = make_driver(output, records_, link_keys_);
  core().SetTimeScale(options_.time_scale);
  // COM99 is made here whatever the card; the Sync below drops it again if the core reports no
  // card.
  if (!MakeChannel(error)) return false;
  std::uint32_t code = kErrorSuccess;
  if (options_.nt_family) {
    library_ = HelperLibraryServer::Create(DevicePath(options_.root, kHelperLibraryDevice),
                                           core(), &code);
    if (!library_) {
      *error = ErrorText("cannot make the helper library's socket", code);
      return false;
    }
  } else {
    // The sarnet socket is tried only after kolvo.vxd's succeeded, so an empty sarnet_ctl_ covers
    // both failures and `code` holds the failing call's error.
    kolvo_ctl_ =
        DeviceControlServer::Create(DevicePath(options_.root, std::string(kKolvoDevice) + ".ctl"),
                                    DriverHandler(DriverDevice::kKolvoVxd), &code);
    if (kolvo_ctl_) {
      sarnet_ctl_ = DeviceControlServer::Create(
          DevicePath(options_.root, std::string(kSarnetDevice) + ".ctl"),
          DriverHandler(DriverDevice::kSarnetVxd), &code);
    }
    if (!sarnet_ctl_) {
      *error = ErrorText("cannot make the driver's device sockets", code);
      return false;
    }
  }
  // Ports are made before the service is marked running, so they already exist once it shows
  // running.
  Sync();
  code = services_.Install(kDriverServiceName, ServiceState::kRunning);
  if (code != kErrorSuccess) {
    *error = ErrorText("cannot mark the driver service running", code);
    return false;
  }
  return true;
}

bool DriverShell::ServeDevice(std::string_view name, DeviceControlHandler handler,
                              std::string* error) {
  std::uint32_t code = kErrorSuccess;
  std::unique_ptr<DeviceControlServer> server = DeviceControlServer::Create(
      DevicePath(options_.root, std::string(name)), OnLoop(std::move(handler)), &code);
  if (!server) {
    *error = ErrorText("cannot make " + std::string(name), code);
    return false;
  }
  program_devices_.push_back(std::move(server));
  return true;
}

// Server threads blocked in OnLoop are answered once calls_ is closed, so the servers can end.
// Clearing retiring_ joins each retiring jthread before the library, ports and COM99 go. driver_
// is destroyed with the members, after the service shows stopped.
DriverShell::~DriverShell() {
  // The driver service shows stop-pending while its devices go and stopped once they are gone,
  // so nobody sees it running without them.
  if (driver_) services_.Set(kDriverServiceName, ServiceState::kStopPending);
  // Server threads may wait for this loop; from here on they get an answer at once.
  calls_.Close();
  program_devices_.clear();
  channel_ctl_.reset();
  kolvo_ctl_.reset();
  sarnet_ctl_.reset();
  retiring_.clear();
  library_.reset();
  ports_.clear();
  channel_.reset();
  if (driver_) services_.Set(kDriverServiceName, ServiceState::kStopped);
}

// Example: 2.5 real seconds at time_scale 2 give 5000 virtual ms; the cast truncates any fraction.
VirtualMs DriverShell::Now() const {
  const auto real =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_);
  return static_cast<VirtualMs>(real.count() * options_.time_scale);
}

void DriverShell::Tick() { core().AdvanceTo(Now()); }

void DriverShell::Run(int stop_fd) {
  for (;;) {
    // The core acts on the elapsed time before StopRequested is asked, and Sync then lets poll see
    // any terminal the core added or dropped.
    Tick();
    if (core().StopRequested()) return;
    Sync();
    // The dispatch below relies on this layout: stop, watcher and calls at fds[0] to fds[2],
    // terminals from fds[3].
    std::vector<pollfd> fds = {
        {stop_fd, POLLIN, 0}, {watcher_.fd(), POLLIN, 0}, {calls_.fd(), POLLIN, 0}};
    std::vector<std::optional<PortName>> terminal_of;  // per terminal entry after the first three
    const auto add_terminal = [&](const Terminal& terminal, std::optional<PortName> port) {
      // A port whose remote side takes no more is left unread: the application's writes wait.
      const bool read = !port || core().PortAcceptsInput(*port);
      // A held-back remote side is let go on the first chance to write, also when the outbox
      // emptied meanwhile.
      const bool write = !terminal.outbox.empty() || terminal.backlogged;
      const short events = static_cast<short>((read ? POLLIN : 0) | (write ? POLLOUT : 0));
      fds.push_back({terminal.pty->master_fd(), events, 0});
      terminal_of.push_back(std::move(port));
    };
    if (channel_) add_terminal(*channel_, std::nullopt);
    for (const auto& [name, terminal] : ports_) add_terminal(terminal, ParsePortName(name));
    const std::size_t library_first = fds.size();
    if (library_) {
      for (int fd : library_->Descriptors()) fds.push_back({fd, POLLIN, 0});
    }
    const std::size_t library_end = fds.size();
    int wait_ms = kMaxWaitMs;
    // Where each program source's entries begin; a source may schedule timers of the core while
    // it adds them, so the core's next timer is asked afterwards.
    std::vector<std::size_t> source_first;
    for (PollSource* source : sources_) {
      source_first.push_back(fds.size());
      source->AddEntries(fds);
      if (const std::optional<int> limit = source->WaitLimitMs()) {
        wait_ms = std::min(wait_ms, std::max(*limit, 0));
      }
    }
    // The closing boundary lets source i's entries run from source_first[i] to source_first[i +
    // 1].
    source_first.push_back(fds.size());
    if (const std::optional<VirtualMs> due = core().NextDue()) {
      const VirtualMs now = Now();
      // Virtual time left is divided by the scale and rounded up, so poll does not wake before the
      // timer. Example: due in 250 virtual ms at scale 2 gives 125 real ms. A timer already due
      // gives 0, and the result never exceeds the earlier cap.
      const double real = due > now ? static_cast<double>(*due - now) / options_.time_scale : 0;
      wait_ms = static_cast<int>(std::min<double>(std::ceil(real), wait_ms));
    }
    // A poll error other than EINTR ends the loop.
    if (::poll(fds.data(), fds.size(), wait_ms) < 0 && errno != EINTR) return;
    if (fds[0].revents != 0) return;
    // The time spent in poll reaches the core before it handles what woke the loop.
    Tick();
    // Opens first: a program opens the port before it writes, so its bytes must find it open.
    if (fds[1].revents != 0) OnOpenEvents();
    if (fds[2].revents != 0) calls_.RunPending();
    for (std::size_t i = 0; i < terminal_of.size(); ++i) {
      const pollfd& entry = fds[3 + i];
      if (entry.revents == 0) continue;
      // The terminal is found again and its descriptor compared with the polled one; an entry
      // whose terminal is missing or differs is skipped.
      Terminal* terminal =
          terminal_of[i] ? PortTerminal(*terminal_of[i]) : (channel_ ? &*channel_ : nullptr);
      if (terminal == nullptr || terminal->pty->master_fd() != entry.fd) continue;
      // The outbox drains, and a port may be released, before new input from the application is
      // passed on.
      if ((entry.revents & POLLOUT) != 0) {
        Flush(*terminal);
        if (terminal_of[i]) ReleaseIfDrained(*terminal, *terminal_of[i]);
      }
      if ((entry.revents & POLLIN) != 0) ReadTerminal(*terminal, terminal_of[i]);
    }
    for (std::size_t i = library_first; i < library_end; ++i) {
      if (fds[i].revents != 0 && library_) library_->Ready(fds[i].fd);
    }
    for (std::size_t source = 0; source < sources_.size(); ++source) {
      for (std::size_t i = source_first[source]; i < source_first[source + 1]; ++i) {
        if (fds[i].revents != 0) sources_[source]->Ready(fds[i]);
      }
    }
  }
}

// Ports are matched by their text. A terminal no longer offered is unwatched and erased with its
// pseudo-terminal; a newly offered port gets a pseudo-terminal and the next key. A port whose
// pseudo-terminal cannot be made is tried again on the next Sync.
void DriverShell::Sync() {
  if (core().CardPresent() && !channel_) {
    std::string ignored;
    // Errors are dropped; while channel_ stays empty, each Sync tries again.
    MakeChannel(&ignored);
  } else if (!core().CardPresent() && channel_) {
    DropChannel();
  }
  const std::vector<PortName> offered = core().OfferedPorts();
  for (auto it = ports_.begin(); it != ports_.end();) {
    const bool wanted = std::any_of(offered.begin(), offered.end(),
                                    [&](const PortName& port) { return port.Text() == it->first; });
    if (wanted) {
      ++it;
      continue;
    }
    watcher_.Unwatch(it->second.key);
    it = ports_.erase(it);
  }
  for (const PortName& port : offered) {
    if (ports_.contains(port.Text())) continue;
    std::uint32_t code = kErrorSuccess;
    std::unique_ptr<PseudoTerminal> pty =
        PseudoTerminal::Create(DevicePath(options_.root, port.Text()), &code);
    if (!pty) continue;
    Terminal terminal{std::move(pty), {}, next_key_++, 0};
    watcher_.Watch(terminal.pty->slave_path(), terminal.key);
    ports_.emplace(port.Text(), std::move(terminal));
  }
}

bool DriverShell::MakeChannel(std::string* error) {
  std::uint32_t code = kErrorSuccess;
  std::unique_ptr<PseudoTerminal> pty =
      PseudoTerminal::Create(DevicePath(options_.root, kChannelDevice), &code);
  if (!pty) {
    *error = ErrorText("cannot make COM99", code);
    return false;
  }
  if (!watcher_.Watch(pty->slave_path(), kChannelKey)) {
    *error = "cannot watch COM99";
    return false;
  }
  channel_ = Terminal{std::move(pty), {}, kChannelKey, 0};
  if (options_.nt_family) {
    channel_ctl_ =
        DeviceControlServer::Create(DevicePath(options_.root, std::string(kChannelDevice) + ".ctl"),
                                    DriverHandler(DriverDevice::kChannel), &code);
    if (!channel_ctl_) {
      *error = ErrorText("cannot make COM99.ctl", code);
      return false;
    }
  }
  return true;
}

// Each opener still holding COM99 is reported closed, so every ChannelOpened the core received is
// matched.
void DriverShell::DropChannel() {
  watcher_.Unwatch(kChannelKey);
  for (unsigned i = 0; i < channel_->holders; ++i) core().ChannelClosed();
  channel_.reset();
  if (channel_ctl_) Retire(std::move(channel_ctl_));
}

// Closes with no holder recorded are ignored, so the counts never go below zero. Events whose key
// matches no terminal, or COM99's key with no channel, have no effect.
void DriverShell::OnOpenEvents() {
  for (const OpenWatcher::Event& event : watcher_.ReadEvents()) {
    if (event.key == kChannelKey) {
      if (!channel_) continue;
      if (event.opened) {
        ++channel_->holders;
        core().ChannelOpened();
      } else if (channel_->holders > 0) {
        --channel_->holders;
        core().ChannelClosed();
      }
      continue;
    }
    for (auto& [name, terminal] : ports_) {
      if (terminal.key != event.key) continue;
      const std::optional<PortName> port = ParsePortName(name);
      if (event.opened) {
        ++terminal.holders;
        core().PortOpened(*port);
      } else if (terminal.holders > 0) {
        --terminal.holders;
        core().PortClosed(*port);
        // As a serial driver does on the last close: nothing is left for the next opener.
        if (terminal.holders == 0) {
          terminal.outbox.clear();
          terminal.pty->Purge();
          // With the outbox emptied, a held-back remote side is released at once rather than on a
          // later writable poll.
          ReleaseIfDrained(terminal, *port);
        }
      }
    }
  }
}

// Reads 4 KiB at a time until read returns zero or less, passing each chunk on as it arrives:
// COM99's bytes to FromProgram, a port's to FromPort.
void DriverShell::ReadTerminal(Terminal& terminal, const std::optional<PortName>& port) {
  std::array<std::uint8_t, 4096> buffer;
  for (;;) {
    const ssize_t got = ::read(terminal.pty->master_fd(), buffer.data(), buffer.size());
    if (got <= 0) return;
    const std::span<const std::uint8_t> bytes(buffer.data(), static_cast<std::size_t>(got));
    if (port) {
      core().FromPort(*port, bytes);
    } else {
      core().FromProgram(bytes);
    }
  }
}

// Stops when a write takes nothing or fails; written bytes leave the front, so the rest waits for
// the next POLLOUT.
void DriverShell::Flush(Terminal& terminal) {
  while (!terminal.outbox.empty()) {
    const ssize_t written =
        ::write(terminal.pty->master_fd(), terminal.outbox.data(), terminal.outbox.size());
    if (written <= 0) return;
    terminal.outbox.erase(terminal.outbox.begin(), terminal.outbox.begin() + written);
  }
}

// Example: with the port held back, an outbox of 16384 bytes releases it and one of 16385 does
// not.
void DriverShell::ReleaseIfDrained(Terminal& terminal, const PortName& port) {
  if (!terminal.backlogged || terminal.outbox.size() > kReleaseBelow) return;
  terminal.backlogged = false;
  core().PortDrained(port);
}

DriverShell::Terminal* DriverShell::PortTerminal(const PortName& port) {
  const auto it = ports_.find(port.Text());
  return it == ports_.end() ? nullptr : &it->second;
}

// The [&] capture of code, input and capacity relies on calls_.Run returning the handler's result
// only after it ran on the loop.
DeviceControlHandler DriverShell::OnLoop(DeviceControlHandler handler) {
  return [this, handler = std::move(handler)](std::uint32_t code,
                                              std::span<const std::uint8_t> input,
                                              std::uint32_t capacity) {
    return calls_.Run([&] {
      Tick();
      return handler(code, input, capacity);
    });
  };
}

DeviceControlHandler DriverShell::DriverHandler(DriverDevice device) {
  return OnLoop([this, device](std::uint32_t code, std::span<const std::uint8_t> input,
                               std::uint32_t capacity) {
    return core().DeviceControl(device, code, input, capacity);
  });
}

void DriverShell::Retire(std::unique_ptr<DeviceControlServer> server) {
  retiring_.emplace_back([server = std::move(server)]() mutable { server.reset(); });
}

void DriverShell::ToProgram(std::span<const std::uint8_t> message) {
  // Nobody holds COM99: a real port would not keep the bytes for the next opener either.
  if (!channel_ || channel_->holders == 0) return;
  // Traced before the limit check, so the trace also shows messages that a full outbox then drops.
  if (trace_) trace_->Write(true, message);
  // A message that would pass kOutboxLimit is dropped whole, never split, so the program sees only
  // whole messages.
  if (channel_->outbox.size() + message.size() > kOutboxLimit) return;
  channel_->outbox.insert(channel_->outbox.end(), message.begin(), message.end());
  Flush(*channel_);
}

void DriverShell::FromProgram(std::span<const std::uint8_t> message) {
  if (trace_) trace_->Write(false, message);
}

std::size_t DriverShell::ToPort(const PortName& port, std::span<const std::uint8_t> bytes) {
  Terminal* terminal = PortTerminal(port);
  if (terminal == nullptr || terminal->holders == 0) return 0;
  // Keeps what fits below kOutboxLimit. Example: with 1048000 bytes waiting and 1000 offered, 576
  // are kept. The inner min keeps the subtraction from wrapping.
  const std::size_t kept = std::min(bytes.size(), kOutboxLimit - std::min(kOutboxLimit, terminal->outbox.size()));
  terminal->outbox.insert(terminal->outbox.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(kept));
  Flush(*terminal);
  // Checked after Flush, so only bytes the pseudo-terminal would not take count toward holding
  // back.
  if (terminal->outbox.size() > kHoldAbove) terminal->backlogged = true;
  return kept;
}

bool DriverShell::PortBacklogged(const PortName& port) const {
  const auto it = ports_.find(port.Text());
  return it != ports_.end() && it->second.backlogged;
}

bool DriverShell::FireCallback(std::uint8_t number, bool open_flag) {
  // False on the 9x family, where no helper library server is made.
  return library_ != nullptr && library_->Fire(number, open_flag);
}

}  // namespace vornik::driver

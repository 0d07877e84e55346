#include "bluez/program_return.h"

#include <cstdio>
#include <utility>

#include "platform/named_mutex.h"
#include "platform/process_spawn.h"
#include "platform/win_error.h"

namespace vornik::bluez {
namespace {

// The program's single-instance mutex: whoever holds it is the running program.
constexpr char kProgramMutex[] = "Teglar Vornik";
// How long a start waits for the ended program to let go, and how often it looks.
constexpr std::chrono::seconds kLetGoWait{10};
constexpr int kLookEveryMs = 100;

}  // namespace

ProgramReturn::ProgramReturn(std::filesystem::path root, std::vector<std::string> command)
    : root_(std::move(root)), command_(std::move(command)) {}

void ProgramReturn::CardRemoved(bool program_ran) {
  // A start still waiting belongs to the program the last removal ended.
  bring_back_ = program_ran || start_by_.has_value();
  start_by_.reset();
}

void ProgramReturn::CardInserted() {
  if (!bring_back_) return;
  bring_back_ = false;
  start_by_ = std::chrono::steady_clock::now() + kLetGoWait;
}

void ProgramReturn::AddEntries(std::vector<pollfd>& /*entries*/) {
  if (!start_by_) return;
  if (ProgramRuns()) {
    if (std::chrono::steady_clock::now() > *start_by_) start_by_.reset();
    return;
  }
  start_by_.reset();
  if (const std::uint32_t error = SpawnProcess(command_); error != kErrorSuccess) {
    std::fprintf(stderr, "kolvo-bluez: cannot start %s again (Windows error %u)\n",
                 command_.empty() ? "" : command_[0].c_str(), static_cast<unsigned>(error));
  }
}

std::optional<int> ProgramReturn::WaitLimitMs() const {
  return start_by_ ? std::optional<int>(kLookEveryMs) : std::nullopt;
}

bool ProgramReturn::ProgramRuns() const {
  std::uint32_t error = kErrorSuccess;
  // Taken only for a look, and let go at once.
  return NamedMutex::TryAcquire(root_, kProgramMutex, &error) == nullptr && error == kErrorAlreadyExists;
}

}  // namespace vornik::bluez

/*
 * Keeps each service's state as a one-word file in the services folder; the system's own services
 * fall back to a built-in state while they have no file. Every public call first maps the name
 * through FileOf, which validates it and lowercases it, so "Kolvo" and "KOLVO" share one file.
 * Query reads and parses the word. Set and Install both go through Write, which replaces the file
 * by renaming a temporary one over it, and Remove unlinks it.
 */
#include "platform/service_state_store.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "platform/errno_error.h"
#include "platform/private_files.h"
#include "platform/root_dir.h"
#include "platform/shared_name.h"
#include "platform/unique_fd.h"
#include "platform/win_error.h"

namespace vornik {
namespace {

struct StateWord {
  ServiceState state;
  std::string_view word;
};

// Both directions of the mapping scan this one table, so a word and its state stay paired in one
// place; matching is exact and case-sensitive.
constexpr std::array<StateWord, 4> kStateWords = {{
    {ServiceState::kStopped, "stopped"},
    {ServiceState::kStartPending, "start-pending"},
    {ServiceState::kStopPending, "stop-pending"},
    {ServiceState::kRunning, "running"},
}};

// The services that come with the system, so every machine (a fresh root too) has them, in the
// state each is in until someone changes it.
struct SystemService {
  std::string_view file_name;
  ServiceState state;
};

// A name listed here exists even without a file, and Remove refuses it.
constexpr std::array<SystemService, 1> kSystemServices = {{
    {"spooler", ServiceState::kRunning},
}};

// Compares only the file name part, which FileOf has already lowercased, so the entries here must
// be written in lower case.
std::optional<ServiceState> SystemServiceState(const std::filesystem::path& file) {
  for (const SystemService& service : kSystemServices) {
    if (file.filename() == service.file_name) return service.state;
  }
  return std::nullopt;
}

// Only A to Z are folded; every other byte, non-ASCII ones included, passes through unchanged.
std::string LowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

}  // namespace

std::string_view ServiceStateWord(ServiceState state) {
  for (const StateWord& entry : kStateWords) {
    if (entry.state == state) return entry.word;
  }
  // A value that is not in the table gives an empty view.
  return {};
}

std::optional<ServiceState> ParseServiceStateWord(std::string_view word) {
  for (const StateWord& entry : kStateWords) {
    if (entry.word == word) return entry.state;
  }
  return std::nullopt;
}

ServiceStateStore::ServiceStateStore(const std::filesystem::path& root)
    : folder_(RunPath(root, "services")) {}

std::optional<std::filesystem::path> ServiceStateStore::FileOf(std::string_view name) const {
  if (!IsValidSharedName(name)) return std::nullopt;
  // Lowercasing after the check cannot break the dot and separator rules, since folding changes
  // only letters.
  return folder_ / LowerAscii(name);
}

bool ServiceStateStore::Exists(std::string_view name) const {
  ServiceState state{};
  return Query(name, &state) == kErrorSuccess;
}

std::uint32_t ServiceStateStore::Query(std::string_view name, ServiceState* state) const {
  const std::optional<std::filesystem::path> file = FileOf(name);
  if (!file) return kErrorInvalidParameter;
  std::ifstream in(*file);
  // A file that cannot be opened counts as absent, so a system service without a file answers its
  // built-in state.
  if (!in) {
    const std::optional<ServiceState> system = SystemServiceState(*file);
    if (!system) return kErrorServiceDoesNotExist;
    *state = *system;
    return kErrorSuccess;
  }
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // One trailing newline, as Write puts it there, is dropped before the exact match.
  if (!text.empty() && text.back() == '\n') text.pop_back();
  const std::optional<ServiceState> parsed = ParseServiceStateWord(text);
  if (!parsed) return kErrorInvalidData;
  *state = *parsed;
  return kErrorSuccess;
}

std::uint32_t ServiceStateStore::Set(std::string_view name, ServiceState state) const {
  const std::optional<std::filesystem::path> file = FileOf(name);
  if (!file) return kErrorInvalidParameter;
  std::error_code ec;
  // A system service may be set before it has a file; the first Set creates the file, which from
  // then on overrides the built-in state.
  if (!std::filesystem::is_regular_file(*file, ec) && !SystemServiceState(*file)) {
    return kErrorServiceDoesNotExist;
  }
  return Write(*file, state);
}

std::uint32_t ServiceStateStore::Install(std::string_view name, ServiceState state) const {
  const std::optional<std::filesystem::path> file = FileOf(name);
  if (!file) return kErrorInvalidParameter;
  // No existence check here, so Install also overwrites the state of a service that is already
  // installed.
  return Write(*file, state);
}

std::uint32_t ServiceStateStore::Remove(std::string_view name) const {
  const std::optional<std::filesystem::path> file = FileOf(name);
  if (!file) return kErrorInvalidParameter;
  // Checked before unlink, so a system service's file, if Set has written one, stays in place.
  if (SystemServiceState(*file)) return kErrorAccessDenied;
  if (::unlink(file->c_str()) == 0) return kErrorSuccess;
  return errno == ENOENT ? kErrorServiceDoesNotExist : WinErrorFromErrno(errno);
}

std::uint32_t ServiceStateStore::Write(const std::filesystem::path& file,
                                       ServiceState state) const {
  // The folder is created on the first write, so a fresh root needs no setup.
  if (const std::error_code ec = CreatePrivateDirectories(folder_); ec) {
    return WinErrorFromErrno(ec.value());
  }
  // The temporary name begins with '.', which no service name does.
  std::string temp = (folder_ / ("." + file.filename().native() + ".XXXXXX")).native();
  // mkstemp replaces the six X's and creates the file in the same folder, so the rename stays
  // within one file system and swaps the file in one step.
  const UniqueFd fd(::mkstemp(temp.data()));
  if (!fd.valid()) return WinErrorFromErrno(errno);
  const std::string text = std::string(ServiceStateWord(state)) + "\n";
  const bool written =
      ::fchmod(fd.get(), 0600) == 0 &&
      ::write(fd.get(), text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
      ::rename(temp.c_str(), file.c_str()) == 0;
  if (written) return kErrorSuccess;
  // errno is saved first because the unlink below may overwrite it.
  const int error = errno;
  ::unlink(temp.c_str());
  return WinErrorFromErrno(error);
}

}  // namespace vornik

#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vornik::bluez {

class DbusAdapterClient;

// Why kolvo-bluez has no adapter to serve.
enum class Absence {
  kNoBus,        // the system bus cannot be reached
  kNoDaemon,     // nobody owns org.bluez
  kNoAdapter,    // the daemon lists no adapter, or not the one asked for
  kSwitchedOff,  // the adapter's Powered is false
  kBlocked,      // switched off because its radio switch (rfkill) blocks it
};

// What keeps the adapter of `client` (null: no system bus) from being served; none when it is
// there and switched on. `rfkill` is where the kernel lists its radio switches.
std::optional<Absence> AbsenceOf(const DbusAdapterClient* client, const std::filesystem::path& rfkill);

// In plain words for the log, with what to do; `asked` is the adapter asked for ("hci1"; empty:
// any).
std::string AbsenceLogText(Absence absence, const std::string& asked);
// In the program's words, for the firmware text of its Info page (plain ASCII, which every code
// page shows alike).
std::string AbsenceProgramText(Absence absence, const std::string& asked);

}  // namespace vornik::bluez

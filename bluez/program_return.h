#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "driver/poll_source.h"

namespace vornik::bluez {

// Brings the program back with the card. A card pulled out ends the program that had COM99 open
// (the removal of its channel ends it); when the card comes back, that program is started again,
// once the one that ended has let go of its single-instance mutex, as the program's own service
// would be started by the driver package on a card inserted. A program that was not running when
// the card went (the user ended it with "Beenden", or it was never started) is not started: only
// the next login starts it.
//
// The program is started with this process's environment (the desktop's display, $VORNIK_ROOT
// pointing at the root served) and never through a shell. A poll source without descriptors: the
// driver's loop turns it while a start waits for the old program to end. Single-threaded.
class ProgramReturn final : public driver::PollSource {
 public:
  // `command` starts the program whose root is `root`: the path of vornik (or a name looked up in
  // PATH) and its arguments.
  ProgramReturn(std::filesystem::path root, std::vector<std::string> command);

  // The card is pulled out; `program_ran`: the program had COM99 open.
  void CardRemoved(bool program_ran);
  // The card is back in: the program the removal ended is started.
  void CardInserted();

  // Whether a start waits for the old program to let go.
  bool start_pending() const { return start_by_.has_value(); }

  // PollSource
  void AddEntries(std::vector<pollfd>& entries) override;
  std::optional<int> WaitLimitMs() const override;
  void Ready(const pollfd& /*entry*/) override {}

 private:
  bool ProgramRuns() const;

  std::filesystem::path root_;
  std::vector<std::string> command_;
  bool bring_back_ = false;
  // While a start waits: when it gives up (an old program that does not end keeps the user's
  // program, and its "Beenden" must not be undone).
  std::optional<std::chrono::steady_clock::time_point> start_by_;
};

}  // namespace vornik::bluez

/*
 * Runs a card pull in stages. Begin asks the program, through callbacks, to close its channel and
 * stop, then holds the pull. Finish later runs it, either from Turn once the core reports the
 * channel closed, or from the give-up timer.
 */
#include "bluez/card_pull.h"

#include <utility>

namespace vornik::bluez {
namespace {

// The helper library's callbacks, by number.
constexpr std::uint8_t kStopProgram = 1;
constexpr std::uint8_t kCloseChannel = 2;

}  // namespace

CardPull::CardPull(driver::Driver& core, driver::DriverOutput& output, driver::VirtualClock& clock,
                   ProgramReturn& program_return)
    : core_(core), output_(output), clock_(clock), program_return_(program_return) {}

CardPull::~CardPull() {
  if (give_up_) clock_.timers().Cancel(*give_up_);
}

void CardPull::Begin(std::function<void()> pull) {
  // A pull still waiting runs before a new one begins.
  Finish();
  const bool program_ran = core_.ChannelOpen();
  program_return_.CardRemoved(program_ran);
  // Closed first, so that the channel's end is no read error to the program.
  if (!program_ran || !output_.FireCallback(kCloseChannel, false)) {
    pull();
    return;
  }
  output_.FireCallback(kStopProgram, false);
  pull_ = std::move(pull);
  give_up_ = clock_.After(kCardPullWaitMs, [this] {
    // Cleared first, so Finish does not cancel a timer that already fired.
    give_up_.reset();
    Finish();
  });
}

void CardPull::Finish() {
  if (!pull_) return;
  if (give_up_) clock_.timers().Cancel(*give_up_);
  give_up_.reset();
  // Cleared before the call, so a Finish reached from inside `pull` finds nothing to run.
  std::function<void()> pull = std::move(pull_);
  pull_ = nullptr;
  pull();
}

void CardPull::Turn() {
  if (pull_ && !core_.ChannelOpen()) Finish();
}

}  // namespace vornik::bluez

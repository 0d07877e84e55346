/*
 * Tracks whether the module is busy, as a forced flag or a count of running operations. Begin and
 * End change the count and send a message only when busy turns to idle or idle turns to busy.
 * Force and ReportState send the current state every time.
 */
#include "driver/stack_activity.h"

#include "driver/c99_wire.h"

namespace vornik::driver {
namespace {

C99Message ActivityMessage(std::uint16_t opcode, bool busy) {
  // A one-byte payload: 1 busy, 0 idle.
  const std::uint8_t payload[] = {static_cast<std::uint8_t>(busy ? 1 : 0)};
  return MakeMessage(opcode, payload);
}

}  // namespace

void StackActivity::Begin() {
  // Two Begins send one busy message; the first End then sends nothing, and the second sends idle.
  // While forced, Begin and End send nothing, because Busy stays true.
  const bool was_busy = Busy();
  ++operations_;
  ReportIfChanged(was_busy);
}

void StackActivity::End() {
  const bool was_busy = Busy();
  // An End without a matching Begin is ignored, so the count never goes negative.
  if (operations_ > 0) --operations_;
  ReportIfChanged(was_busy);
}

void StackActivity::Force(bool busy) {
  forced_ = busy;
  context_.Send(ActivityMessage(C99OC_STACK_ACTIVITY, Busy()));
}

void StackActivity::ReportState() { context_.Send(ActivityMessage(C99OC_STACK_STATE, Busy())); }

void StackActivity::SearchFinished() {
  // While busy, nothing goes out here; the idle message comes later from the End or Force(false)
  // that frees the stack.
  if (!Busy()) context_.Send(ActivityMessage(C99OC_STACK_ACTIVITY, false));
}

void StackActivity::Reset() {
  // Sends nothing, even when this turns a busy state idle.
  operations_ = 0;
  forced_ = false;
}

void StackActivity::ReportIfChanged(bool was_busy) {
  if (Busy() != was_busy) context_.Send(ActivityMessage(C99OC_STACK_ACTIVITY, Busy()));
}

}  // namespace vornik::driver

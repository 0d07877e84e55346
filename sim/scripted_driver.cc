/*
 * Turns ctl commands into actions on the driver core and on the scenario's radio, and answers each
 * with an ok flag and a text. Commands come either typed by a ctl client or played from the
 * scenario's timeline. The constructor schedules every timeline event on the core's virtual
 * timers. Each firing runs the same Execute a client reaches and keeps a log line for the state
 * report. Execute first refuses verbs that need an inserted card or a held COM99 channel, then
 * passes device edits to ExecuteDeviceChange and port events to ExecutePortEvent.
 */
#include "sim/scripted_driver.h"

#include <utility>

#include "driver/radio_forms.h"

namespace vornik::sim {
namespace {

using driver::AddressText;

CtlReply Ok(std::string text = {}) { return {true, std::move(text)}; }
CtlReply NotOk(std::string text) { return {false, std::move(text)}; }

}  // namespace

// Members are built in declaration order: the timeline is moved out of the scenario first, then
// the context, then the radio with the scenario's adapter and devices, and last the core, which
// takes both the context and the radio.
ScriptedDriver::ScriptedDriver(Scenario scenario, driver::DriverOutput& output,
                               driver::PortRecordSource& records, driver::LinkKeyStore& keys)
    : timeline_(std::move(scenario.timeline)),
      context_(scenario.adapter, output),
      radio_(context_, scenario.adapter, std::move(scenario.devices)),
      core_(context_, radio_, records, keys) {
  ScheduleTimeline();
}

void ScriptedDriver::ScheduleTimeline() {
  for (const TimelineEvent& event : timeline_) {
    // The step keeps a reference into timeline_, so the event stays valid only as long as
    // timeline_ is not resized.
    context_.timers().Schedule(event.at_ms, [this, &event] {
      const CtlReply reply = Execute(event.command);
      // The entry is the event's time and its words, such as "1500 ms" followed by each word. A
      // refused event gets its reason after a colon, and a trailing newline is dropped so each
      // entry stays one line.
      std::string line = std::to_string(event.at_ms) + " ms";
      for (const std::string& word : event.words) line += " " + word;
      if (!reply.ok) line += ": " + reply.text;
      if (!line.empty() && line.back() == '\n') line.pop_back();
      timeline_log_.push_back(std::move(line));
    });
  }
}

CtlReply ScriptedDriver::Execute(const CtlCommand& command) {
  // State, callback, card insertion and service stop work with the card out; every other verb is
  // refused while it is removed.
  const bool needs_card = command.verb != CtlVerb::kState && command.verb != CtlVerb::kCallback &&
                          command.verb != CtlVerb::kInsertCard &&
                          command.verb != CtlVerb::kStopService;
  if (needs_card && !core_.CardPresent()) return NotOk("the card is removed");
  // What only a message on COM99 tells the program gets lost while nobody holds it.
  const bool needs_channel =
      command.verb == CtlVerb::kPinRequest || command.verb == CtlVerb::kAuthorizationRequest ||
      command.verb == CtlVerb::kTextMessage || command.verb == CtlVerb::kStack;
  // This is checked after the card, so when both the card and the channel are missing, the reply
  // names the card.
  if (needs_channel && !core_.ChannelOpen()) {
    return NotOk("nobody holds COM99, so the program would not get the message");
  }
  switch (command.verb) {
    case CtlVerb::kPinRequest:
      radio_.AskForPin(command.address);
      return Ok();
    case CtlVerb::kAuthorizationRequest:
      radio_.AskForAuthorization(command.address, command.number);
      return Ok();
    case CtlVerb::kTextMessage:
      core_.SendTextMessage(command.number, command.address);
      return Ok();
    case CtlVerb::kStack:
      core_.ForceStack(command.flag);
      return Ok();
    case CtlVerb::kCallback:
      if (!context_.output().FireCallback(static_cast<std::uint8_t>(command.number),
                                          command.flag)) {
        return NotOk("no program is registered with the helper library");
      }
      return Ok();
    case CtlVerb::kRemoveCard:
      core_.RemoveCard();
      return Ok();
    case CtlVerb::kInsertCard:
      if (!core_.InsertCard()) return NotOk("the card is in already");
      return Ok();
    case CtlVerb::kLinkLoss: {
      // BreakLink counts the channels that stood. With two channels open to the device, the reply
      // is "2 channel(s) lost the link" plus a newline; with none, the verb is refused.
      const int lost = radio_.BreakLink(command.address);
      if (lost == 0) return NotOk("no open channel to " + AddressText(command.address));
      return Ok(std::to_string(lost) + " channel(s) lost the link\n");
    }
    case CtlVerb::kState:
      return Ok(DescribeState());
    case CtlVerb::kFail:
      context_.failures().Arm(command.text, command.value, command.count);
      return Ok();
    case CtlVerb::kArrive:
    case CtlVerb::kLeave:
    case CtlVerb::kRename:
    case CtlVerb::kClass:
      return ExecuteDeviceChange(command);
    case CtlVerb::kConnect:
    case CtlVerb::kClose:
    case CtlVerb::kTraffic:
      return ExecutePortEvent(command);
    case CtlVerb::kStopService:
      core_.RequestStop();
      return Ok();
  }
  // Every listed case returns, so only a verb value outside the switch arrives here.
  return NotOk("unknown verb");
}

CtlReply ScriptedDriver::ExecuteDeviceChange(const CtlCommand& command) {
  ScenarioDevice* device = radio_.FindDevice(command.address);
  if (device == nullptr) return NotOk(AddressText(command.address) + " is not in the scenario");
  const driver::VirtualMs now = context_.now();
  switch (command.verb) {
    case CtlVerb::kArrive:
      // An arrival replaces every scripted range window with one that opens now and never closes.
      // A leave at 3000 ms replaces them with the single window from 0 to 3000.
      device->in_range = {{now, std::nullopt}};
      break;
    case CtlVerb::kLeave:
      device->in_range = {{0, now}};
      break;
    case CtlVerb::kRename:
      device->name = command.text;
      break;
    case CtlVerb::kClass:
      // The class is the low three bytes of the value, lowest first: 0x5A020C becomes {0x0C, 0x02,
      // 0x5A}.
      device->class_of_device = {static_cast<std::uint8_t>(command.value),
                                 static_cast<std::uint8_t>(command.value >> 8),
                                 static_cast<std::uint8_t>(command.value >> 16)};
      break;
    default:
      break;
  }
  return Ok();
}

CtlReply ScriptedDriver::ExecutePortEvent(const CtlCommand& command) {
  // The command's text is the port name; the refusals below repeat it as given.
  const driver::VirtualPort* port = core_.FindPort(*driver::ParsePortName(command.text));
  if (port == nullptr) return NotOk(command.text + " is not offered");
  if (command.verb == CtlVerb::kConnect) {
    // The port's own refusal is reported before the radio is asked, so the device makes no
    // connection attempt for a port that cannot take one.
    if (std::string why = port->WhyNotIncoming(); !why.empty()) return NotOk(why);
    if (std::string why = radio_.ConnectFrom(command.address, port->LocalTarget()); !why.empty()) {
      return NotOk(why);
    }
    return Ok();
  }
  const std::optional<driver::ChannelId> channel = port->channel();
  // Close and traffic need the port's current channel. With none, or when the radio no longer
  // knows that channel, the reply is "not connected". For traffic, the flag picks the direction
  // towards the remote, and the value is the rate, where 0 stops it.
  const bool done = channel && (command.verb == CtlVerb::kClose
                                    ? radio_.CloseFromRemote(*channel)
                                    : radio_.SetTraffic(*channel, command.flag, command.value));
  if (!done) return NotOk(command.text + " is not connected");
  return Ok();
}

// Core lines come unprefixed, then radio lines after "radio: ", then the timeline log after
// "timeline: ", each ending in a newline.
std::string ScriptedDriver::DescribeState() const {
  std::string text;
  for (const std::string& line : core_.Describe()) text += line + "\n";
  for (const std::string& line : radio_.Describe()) text += "radio: " + line + "\n";
  for (const std::string& line : timeline_log_) text += "timeline: " + line + "\n";
  return text;
}

}  // namespace vornik::sim

/*
 * Keeps the program's open agent requests in arrival order and puts only the first one to the
 * user. Requested queues a request, RequestEnded removes one the program withdrew, and Line
 * answers the first request through the client with a typed line. Whenever the first request
 * changes, the new first one is prompted.
 */
#include "vornikctl/agent_session.h"

#include <algorithm>
#include <array>
#include <optional>
#include <ostream>
#include <string_view>

namespace vornik::ctl {
namespace {

// The device as the request dialogs name it.
std::string DeviceText(const AgentRequest& request) {
  // Without a name, the address is shown with a note in its place.
  return request.name.empty() ? request.address + " (Name nicht vorhanden)" : request.name;
}

std::optional<bool> YesOrNo(std::string_view line) {
  static constexpr std::array<std::string_view, 4> kYes = {"j", "ja", "y", "yes"};
  // The empty line counts as no, so pressing Enter alone refuses.
  static constexpr std::array<std::string_view, 4> kNo = {"n", "nein", "no", ""};
  std::string lower(line);
  // Only ASCII letters are lowered, so "JA" and "Yes" match.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  });
  if (std::find(kYes.begin(), kYes.end(), lower) != kYes.end()) return true;
  if (std::find(kNo.begin(), kNo.end(), lower) != kNo.end()) return false;
  return std::nullopt;
}

}  // namespace

AgentSession::AgentSession(VornikClient& client, std::ostream& out) : client_(client), out_(out) {}

void AgentSession::Requested(const AgentRequest& request) {
  open_.push_back(request);
  // A request queued behind others waits without a prompt until it reaches the front.
  if (open_.size() == 1) PromptFront();
}

void AgentSession::RequestEnded(std::uint32_t id) {
  const auto found = std::find_if(open_.begin(), open_.end(),
                                  [id](const AgentRequest& request) { return request.id == id; });
  // An id that is not open, such as one already answered and removed by Line, is ignored.
  if (found == open_.end()) return;
  const bool shown = found == open_.begin();
  open_.erase(found);
  // A request that was not shown yet needs no message, since the user never saw it.
  if (!shown) return;
  out_ << "\nDie Anfrage wurde beendet.\n";
  if (!open_.empty()) PromptFront();
}

void AgentSession::Line(const std::string& line) {
  if (open_.empty()) return;
  const AgentRequest& request = open_.front();
  CallStatus status;
  if (request.kind == AgentRequest::Kind::kPin) {
    // An empty line refuses the PIN request; it does not send an empty PIN.
    status = line.empty() ? client_.RefusePin(request.id) : client_.AnswerPin(request.id, line);
  } else {
    const std::optional<bool> allow = YesOrNo(line);
    if (!allow) {
      // An unrecognized answer repeats the question and leaves the request open.
      PromptFront();
      return;
    }
    status = client_.Authorize(request.id, *allow);
  }
  // When Settled returns false, the same request is asked again; otherwise the request is dropped,
  // whether or not the call succeeded.
  if (!Settled(status)) {
    PromptFront();
    return;
  }
  open_.pop_front();
  if (!open_.empty()) PromptFront();
}

bool AgentSession::Settled(const CallStatus& status) {
  if (status.ok()) return true;
  out_ << status.message << "\n";
  // A PIN the program does not take (too long) may be typed again; any other failure ends the
  // request here: it was answered meanwhile, or the program is gone.
  return status.kind != CallStatus::Kind::kProgramError ||
         status.name != kErrorInvalidArgs;
}

void AgentSession::PromptFront() {
  // Callers prompt only while open_ holds a request; the front one is the request the next Line
  // answers.
  const AgentRequest& request = open_.front();
  if (request.kind == AgentRequest::Kind::kPin) {
    out_ << DeviceText(request) << " möchte mit Ihnen eine PIN austauschen.\nPIN: ";
  } else {
    out_ << "Das Gerät " << DeviceText(request)
         << " möchte mit Ihnen eine Verbindung aufbauen.\nVerbindung annehmen? (ja/nein): ";
  }
  out_.flush();
}

}  // namespace vornik::ctl

#pragma once

#include <cstdint>
#include <deque>
#include <iosfwd>
#include <string>

#include "vornikctl/vornik_client.h"

namespace vornik::ctl {

// The terminal side of `vornikctl agent`: shows the program's requests one at a time, in the
// order they came, with the texts of the window's dialogs, and answers the shown one with the
// next line typed. A PIN line answers with that PIN, an empty line refuses; an authorization
// takes "ja" or "nein" (or "j", "n", "yes", "no"). A request that ends before its answer (the
// driver gave up, the window answered) is dropped. Lines without a request are ignored.
class AgentSession final : public AgentObserver {
 public:
  // `client` and `out` outlive the session.
  AgentSession(VornikClient& client, std::ostream& out);

  void Requested(const AgentRequest& request) override;
  void RequestEnded(std::uint32_t id) override;
  // One line typed, without its line break.
  void Line(const std::string& line);

 private:
  void PromptFront();
  // Prints what went wrong with an answer; false when the shown request is to be asked again.
  bool Settled(const CallStatus& status);

  VornikClient& client_;
  std::ostream& out_;
  std::deque<AgentRequest> open_;  // the front one is shown
};

}  // namespace vornik::ctl

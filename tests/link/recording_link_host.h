#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "link/c99_protocol.h"
#include "link/link_host.h"

namespace vornik::testing {

// A main window that records what the link asks of it, in order: each delivered message as its
// bytes, and "TerminateMonitor" / "CloseMainWindow". Only on the test's (user-interface) thread.
class RecordingLinkHost final : public LinkHost {
 public:
  void FormNotifyC99(C99Buffer message) override {
    const C99Header header = ReadC99Header(message.get());
    messages.emplace_back(message.get(), message.get() + kC99HeaderSize + header.length);
  }
  void TerminateMonitor() override { calls.emplace_back("TerminateMonitor"); }
  void CloseMainWindow() override { calls.emplace_back("CloseMainWindow"); }

  std::vector<std::vector<std::uint8_t>> messages;
  std::vector<std::string> calls;
};

}  // namespace vornik::testing

/*
 * Records each C99Handlers callback as one line of text in calls, in call order, so a routing test
 * compares a list of strings instead of checking each callback. Byte spans and addresses are
 * written as upper-case hex pairs, while booleans and numbers are written in decimal.
 * test_window_visible is the only input a test sets, and IsTestWindowVisible returns it. Nothing
 * is locked, so the callbacks are expected on one thread.
 */
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "link/c99_handlers.h"

namespace vornik::testing {

// Handlers that write each call as one line of text, e.g. "SetStackActivity(1)", so routing
// tables can state their expectations as text.
class RecordingHandlers final : public C99Handlers {
 public:
  bool test_window_visible = false;
  std::vector<std::string> calls;

  bool IsTestWindowVisible() const override { return test_window_visible; }
  void HandleTestMessage(std::span<const std::uint8_t> message) override {
    calls.push_back("HandleTestMessage(" + Hex(message) + ")");
  }
  void DispatchResponse(std::span<const std::uint8_t> message) override {
    calls.push_back("DispatchResponse(" + Hex(message) + ")");
  }
  void SetStackActivity(bool active) override {
    // std::to_string has no bool overload, so the bool promotes to int and is written as "1" or
    // "0".
    calls.push_back("SetStackActivity(" + std::to_string(active) + ")");
  }
  void InquiryComplete(std::uint8_t status) override {
    // The uint8_t status promotes to int and is written in decimal, so status 0x12 becomes "18",
    // not "12".
    calls.push_back("InquiryComplete(" + std::to_string(status) + ")");
  }
  void InquiryResult(std::span<const std::uint8_t> event) override {
    calls.push_back("InquiryResult(" + Hex(event) + ")");
  }
  void RemoteNameRequest(const std::optional<RemoteNameReply>& reply) override {
    // An empty optional is recorded as "failed", so a failed name request stays distinct from any
    // real reply.
    if (!reply) {
      calls.push_back("RemoteNameRequest(failed)");
      return;
    }
    // The fields are joined by bare commas, and the name is appended as it stands, so a comma
    // inside the name cannot be told apart from a field separator.
    calls.push_back("RemoteNameRequest(" + std::to_string(reply->status) + "," +
                    Hex(reply->address) + "," + std::string(reply->name) + ")");
  }
  void SetLocalAddress(const BD_ADDR& address) override {
    calls.push_back("SetLocalAddress(" + Hex(address) + ")");
  }
  void LocalNameReply(std::string_view utf8_name) override {
    calls.push_back("LocalNameReply(" + std::string(utf8_name) + ")");
  }
  void RevisionReply(std::string_view text) override {
    calls.push_back("RevisionReply(" + std::string(text) + ")");
  }
  void SetRoleSwitchCapable(bool capable) override {
    calls.push_back("SetRoleSwitchCapable(" + std::to_string(capable) + ")");
  }
  void SetHcrpSupported() override { calls.push_back("SetHcrpSupported()"); }
  void RaisePinRequest(const BD_ADDR& address) override {
    calls.push_back("RaisePinRequest(" + Hex(address) + ")");
  }
  void RaiseAuthorizationRequest(const BD_ADDR& address, std::uint16_t value) override {
    calls.push_back("RaiseAuthorizationRequest(" + Hex(address) + "," + std::to_string(value) +
                    ")");
  }
  void ShowDriverMessage(std::uint16_t number, const BD_ADDR& address) override {
    calls.push_back("ShowDriverMessage(" + std::to_string(number) + "," + Hex(address) + ")");
  }

 private:
  // Bytes as upper-case hex pairs joined by blanks, as the byte examples are written.
  static std::string Hex(std::span<const std::uint8_t> bytes) {
    std::string text;
    for (const std::uint8_t byte : bytes) {
      char pair[4];
      // The pair buffer holds the two digits plus the terminator, so 0x0E is written as "0E".
      std::snprintf(pair, sizeof pair, "%02X", byte);
      // A blank goes only between pairs, so an empty span gives "" and the call is recorded as
      // "HandleTestMessage()".
      if (!text.empty()) text += ' ';
      text += pair;
    }
    return text;
  }
};

}  // namespace vornik::testing

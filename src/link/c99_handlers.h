#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "link/bd_addr.h"

namespace vornik {

// A Remote Name Request Complete event long enough to name its device.
struct RemoteNameReply {
  std::uint8_t status = 0;
  BD_ADDR address{};
  std::string_view name;  // UTF-8, up to its NUL or the end of the event
};

// The handlers that TlIncomingData routes the driver's messages to; the main window implements
// them. Every call comes on the user-interface thread, one message at a time in stream order.
// Spans and views point into the message being dispatched: they are valid only during the call,
// and a handler that needs the data later copies it. Every span is as long as its layout below.
// A handler that is not overridden ignores its message.
class C99Handlers {
 public:
  virtual ~C99Handlers() = default;

  // Connection test: the whole message (header included) of opcodes 1001–1004, 1016 and 1017;
  // routed only while the test window is visible.
  virtual bool IsTestWindowVisible() const { return false; }
  virtual void HandleTestMessage([[maybe_unused]] std::span<const std::uint8_t> message) {}

  // SDP: the whole message of opcodes 1024 and 1025, whether the SDP window is visible or not.
  virtual void DispatchResponse([[maybe_unused]] std::span<const std::uint8_t> message) {}

  // Search state.
  virtual void SetStackActivity([[maybe_unused]] bool active) {}
  virtual void InquiryComplete([[maybe_unused]] std::uint8_t status) {}
  // The raw Inquiry Result event: byte 2 is the number of responses; that many 14-byte
  // responses follow from byte 3 on (the span holds all of them).
  virtual void InquiryResult([[maybe_unused]] std::span<const std::uint8_t> event) {}
  // Empty when the event was too short to name a device: a failed request.
  virtual void RemoteNameRequest([[maybe_unused]] const std::optional<RemoteNameReply>& reply) {}

  // Successful Command Complete events of the start-up requests: Read_BD_ADDR, Read_Local_Name
  // (the name up to its NUL), the vendor's revision request 0xFC0F (the text up to its NUL) and
  // Read_Local_Supported_Features (whether the first LMP feature byte has the role-switch bit).
  virtual void SetLocalAddress([[maybe_unused]] const BD_ADDR& address) {}
  virtual void LocalNameReply([[maybe_unused]] std::string_view utf8_name) {}
  virtual void RevisionReply([[maybe_unused]] std::string_view text) {}
  virtual void SetRoleSwitchCapable([[maybe_unused]] bool capable) {}

  // The driver confirmed the HCRP query: HcrpSupported becomes true.
  virtual void SetHcrpSupported() {}

  // Requests of the driver.
  virtual void RaisePinRequest([[maybe_unused]] const BD_ADDR& address) {}
  virtual void RaiseAuthorizationRequest([[maybe_unused]] const BD_ADDR& address,
                                         [[maybe_unused]] std::uint16_t value) {}
  virtual void ShowDriverMessage([[maybe_unused]] std::uint16_t number,
                                 [[maybe_unused]] const BD_ADDR& address) {}
};

}  // namespace vornik

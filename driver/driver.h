#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "driver/c99_wire.h"
#include "driver/channel_router.h"
#include "driver/connection_tester.h"
#include "driver/device_control_desk.h"
#include "driver/driver_context.h"
#include "driver/hci_controller.h"
#include "driver/link_key_store.h"
#include "driver/pairing_desk.h"
#include "driver/port_bank.h"
#include "driver/port_record.h"
#include "driver/radio.h"
#include "driver/sdp_server.h"
#include "driver/stack_activity.h"
#include "platform/device_control.h"

namespace vornik::driver {

// The driver package: the C99 server on COM99, the device-control requests, the virtual ports and
// the helper library's state, over a radio. It does no I/O: the shell feeds it bytes, open and
// close events and the time, and it answers through DriverOutput. Single-threaded; every call
// expects the shell to have moved the clock first (AdvanceTo).
//
// Malformed C99 input is answered with the driver's error messages, whose payload is the
// offending message's 4-byte header (and, for an unknown HCI opcode, that opcode): an unknown
// opcode 1018, an unknown HCI command 1019, a payload of the wrong size for its opcode or HCI
// command 1020, an HCI pass-through whose parameter count disagrees with the header 1021. A header
// that announces kC99RefusedLength or more bytes gets 1020, and the rest of that read is thrown
// away, since the stream has nothing to find the next message by.
class Driver {
 public:
  // `context`, `radio`, `records` and `keys` outlive the driver. The ports of the records are
  // offered at once.
  Driver(DriverContext& context, Radio& radio, PortRecordSource& records, LinkKeyStore& keys);

  // Virtual seconds per real second, for rates given per real second.
  void SetTimeScale(double scale) { context_.set_time_scale(scale); }

  void AdvanceTo(VirtualMs now) { context_.AdvanceTo(now); }
  std::optional<VirtualMs> NextDue() const { return context_.timers().NextDue(); }
  VirtualMs now() const { return context_.now(); }

  // Bytes the program wrote on COM99, split anywhere.
  void FromProgram(std::span<const std::uint8_t> bytes);
  // The program opened or closed COM99 (each open has one close).
  void ChannelOpened() {
    ++channel_opens_;
    channel_open_ = true;
  }
  void ChannelClosed();
  bool ChannelOpen() const { return channel_open_; }

  // The ports currently offered; none while the card is out.
  std::vector<PortName> OfferedPorts() const;
  void PortOpened(const PortName& port);
  void PortClosed(const PortName& port);
  void FromPort(const PortName& port, std::span<const std::uint8_t> bytes);
  // False while the port's remote side cannot take more of the application's bytes.
  bool PortAcceptsInput(const PortName& port);
  // The application on `port` took enough of what waited for it (DriverOutput::PortBacklogged is
  // false again): its remote side may send again.
  void PortDrained(const PortName& port);

  DeviceControlReply DeviceControl(DriverDevice device, std::uint32_t code,
                                   std::span<const std::uint8_t> input, std::uint32_t capacity);

  // A program connected to the helper library's socket and registered (`win2000` as sent), or
  // handed over its channel handle, or went away.
  void LibraryRegistered(bool win2000);
  void LibraryHandle(std::uint32_t handle);
  void LibraryGone();

  bool CardPresent() const { return context_.adapter().card_present; }
  // The card is pulled: everything running ends and the ports go away.
  void RemoveCard();
  // The card is back; false when it was in already.
  bool InsertCard();

  // The driver service was told to stop: the shell ends.
  void RequestStop() { stop_requested_ = true; }
  bool StopRequested() const { return stop_requested_; }

  void SendTextMessage(std::uint16_t number, const BD_ADDR& address);
  // Holds the stack busy (or lets it go) whatever runs.
  void ForceStack(bool busy) { stack_.Force(busy); }
  // The offered port of that name, or null.
  VirtualPort* FindPort(const PortName& port) { return ports_.Find(port); }

  // The state report, one line each.
  std::vector<std::string> Describe() const;

 private:
  void Handle(std::span<const std::uint8_t> message);
  void HandleHciCommand(std::span<const std::uint8_t> message);
  void Refuse(std::uint16_t error_opcode, std::span<const std::uint8_t> message,
              std::span<const std::uint8_t> extra = {});
  void ResetRadio();

  DriverContext& context_;
  Radio& radio_;
  PortRecordSource& records_;
  StackActivity stack_{context_};
  PairingDesk pairing_;
  HciController hci_{context_, radio_};
  SdpServer sdp_{context_, stack_, radio_};
  ChannelRouter router_{radio_};
  ConnectionTester tester_{context_, stack_, pairing_, radio_, router_};
  PortBank ports_{context_, stack_, pairing_, radio_, router_};
  bool channel_open_ = false;
  unsigned channel_opens_ = 0;
  DeviceControlDesk desk_{context_, radio_, ports_, records_, channel_open_};
  C99Stream stream_;
  std::uint64_t messages_in_ = 0;
  std::uint64_t errors_sent_ = 0;
  // The helper library's registration.
  bool library_registered_ = false;
  bool library_win2000_ = false;
  std::optional<std::uint32_t> library_handle_;
  bool stop_requested_ = false;
};

}  // namespace vornik::driver

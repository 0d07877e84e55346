/*
 * Answers device-control requests. Requests to kSarnetVxd only accept the event registration. All
 * others first need a present card, and a failure prepared under the request's name answers
 * instead of the request. The rest are dispatched by code to the adapter state, the radio, the
 * port manager and the port records. Each answer pairs an error code with output bytes, which are
 * empty on failure.
 */
#include "driver/device_control_desk.h"

#include <algorithm>
#include <string>

#include "driver/byte_writer.h"
#include "driver/driver_requests.h"

namespace vornik::driver {
namespace {

// The PIN field holds up to 16 PIN characters followed by at least one zero byte.
constexpr std::size_t kPinField = 17;
constexpr std::size_t kMaxPin = 16;
constexpr std::size_t kMaxFirmware = 255;

DeviceControlReply Success(std::vector<std::uint8_t> output = {}) {
  return {kErrorSuccess, std::move(output)};
}

DeviceControlReply Failure(std::uint32_t error) { return {error, {}}; }

std::uint32_t Le32(std::span<const std::uint8_t> bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
         (static_cast<std::uint32_t>(bytes[2]) << 16) |
         (static_cast<std::uint32_t>(bytes[3]) << 24);
}

// The text runs up to the first zero byte or the end of the span and is then cut to max: 31 32 33
// 34 00 41 with max 16 gives "1234".
std::string TextUpToNul(std::span<const std::uint8_t> bytes, std::size_t max) {
  const auto end = std::find(bytes.begin(), bytes.end(), 0);
  std::string text(bytes.begin(), end);
  text.resize(std::min(text.size(), max));
  return text;
}

}  // namespace

DeviceControlReply DeviceControlDesk::Handle(DriverDevice device, std::uint32_t code,
                                             std::span<const std::uint8_t> input,
                                             std::uint32_t capacity) {
  if (device == DriverDevice::kSarnetVxd) {
    if (code != kSarnetRegisterEvent) return Failure(kErrorInvalidFunction);
    // Registration needs exactly 4 bytes of input; any other code on this device is refused.
    return input.size() == 4 ? Success() : Failure(kErrorInvalidParameter);
  }
  AdapterState& adapter = context_.adapter();
  if (!adapter.card_present) return Failure(kErrorGenFailure);
  // Codes without a request name skip the prepared failures.
  if (const std::string_view name = RequestName(code); !name.empty()) {
    if (const std::optional<std::uint32_t> error = context_.failures().Take(name)) {
      return Failure(*error);
    }
  }
  switch (code) {
    case kStartSetup:
      adapter.setup_done = true;
      return Success({0});
    case kReadFirmwareVersion: {
      const std::string& firmware = radio_.Local().firmware;
      // The firmware text is cut to the smallest of its length, the caller's capacity and 255,
      // with no terminating zero.
      const std::size_t size = std::min<std::size_t>({firmware.size(), capacity, kMaxFirmware});
      return Success({firmware.begin(), firmware.begin() + static_cast<std::ptrdiff_t>(size)});
    }
    case kGetSecurityMode: {
      ByteWriter out;
      out.Le32(adapter.security_mode);
      return Success(out.Take());
    }
    case kSetSecurityMode:
      if (input.size() != 4) return Failure(kErrorInvalidParameter);
      adapter.security_mode = Le32(input);
      // A cleared bit means access is allowed: with neither bit set, the radio is both
      // discoverable and connectable.
      radio_.SetAccess((adapter.security_mode & kModeNotDiscoverable) == 0,
                       (adapter.security_mode & kModeNotConnectable) == 0);
      // What the own services' links must be follows the mode.
      ports_.OfferOwnServices();
      return Success();
    case kGetPin: {
      ByteWriter out;
      const std::string pin = adapter.pin.substr(0, kMaxPin);
      // The PIN is padded with zeros to 17 bytes: "0000" gives 4 characters and 13 zeros. The cut
      // to 16 leaves room for at least one zero.
      out.Text(pin).Zeros(kPinField - pin.size());
      return Success(out.Take());
    }
    case kSetPin:
      // The input must be exactly 17 bytes; the PIN is the text before the first zero, at most 16
      // characters.
      if (input.size() != kPinField) return Failure(kErrorInvalidParameter);
      adapter.pin = TextUpToNul(input, kMaxPin);
      return Success();
    case kSetLocalName:
      if (input.empty()) return Failure(kErrorInvalidParameter);
      // The name ends at the first zero byte or at kHciNameLength characters, whichever comes
      // first.
      adapter.name = TextUpToNul(input, kHciNameLength);
      radio_.SetLocalName(adapter.name);
      return Success();
    case kRenumeratePorts: {
      std::optional<std::vector<PortRecord>> records = records_.ReadPortRecords();
      // If the records cannot be read, the request fails and the ports stay as they were.
      if (!records) return Failure(kErrorGenFailure);
      ports_.Renumerate(std::move(*records));
      return Success();
    }
    case kGetPortList:
      // Only kKolvoVxd may ask for the port list.
      if (device != DriverDevice::kKolvoVxd) return Failure(kErrorInvalidFunction);
      return PortList(capacity);
    case kGetVcomStatus:
      return Success(ports_.Status(channel_open_, capacity));
    case kInformOfStart: {
      // Exactly 6 bytes are required, and they are taken as the address in the order given.
      if (input.size() != 6) return Failure(kErrorInvalidParameter);
      BD_ADDR address{};
      std::copy(input.begin(), input.end(), address.begin());
      adapter.device_under_test = address;
      return Success();
    }
    case kInformOfEnd:
      adapter.device_under_test.reset();
      return Success();
    default:
      return Failure(kErrorInvalidFunction);
  }
}

DeviceControlReply DeviceControlDesk::PortList(std::uint32_t capacity) const {
  std::string list;
  for (const std::string& name : context_.settings().system_ports) {
    // System ports come first, then the offered ports, all joined by commas with none leading.
    list += (list.empty() ? "" : ",") + name;
  }
  for (const PortName& port : ports_.Offered()) list += (list.empty() ? "" : ",") + port.Text();
  // A cut list would name a port that does not exist; the caller must ask with more room.
  if (list.size() + 1 > capacity) return Failure(kErrorInsufficientBuffer);
  std::vector<std::uint8_t> out(list.begin(), list.end());
  out.push_back(0);
  return Success(std::move(out));
}

}  // namespace vornik::driver

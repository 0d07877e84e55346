/*
 * Wraps the driver's device-control requests. Each public method packs its input, calls Request
 * with a code, a box name and an output capacity, and unpacks the reply. Request shows the error
 * box whenever a named request fails or the handle is closed. Numbers travel as four little-endian
 * bytes, texts up to their NUL.
 */
#include "osspecific/driver_interface.h"

#include <algorithm>
#include <array>
#include <string>

#include "platform/codepage.h"
#include "platform/root_dir.h"

namespace vornik {
namespace {

// The PIN field: 16 text bytes and a final NUL.
constexpr std::uint32_t kPinFieldSize = 17;
constexpr std::uint32_t kVcomStatusSize = 4096;
constexpr std::uint32_t kFirmwareVersionSize = 256;

std::span<const std::uint8_t> AsBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The text of `bytes` up to the first NUL, at most `max` bytes.
std::string TextOf(const std::vector<std::uint8_t>& bytes, std::size_t max) {
  // min keeps the search inside a short reply. Without a NUL the first max bytes are taken;
  // "1.2\0xy" gives "1.2".
  const auto end = std::find(bytes.begin(), bytes.begin() + std::min(bytes.size(), max), 0);
  return {bytes.begin(), end};
}

}  // namespace

DeviceControlClient OpenDriverDevice(const std::filesystem::path& root, std::string_view name) {
  // "COM99" becomes COM99.ctl below root.
  return DeviceControlClient(DevicePath(root, std::string(name) + ".ctl"));
}

DriverInterface::DriverInterface(UiServices& ui) : ui_(ui) {}

bool DriverInterface::StartSetup() {
  // Output capacity 1; the reply bytes are not used.
  return Request(START_SETUP, "START_SETUP", {}, 1).has_value();
}

std::optional<std::string> DriverInterface::ReadFirmwareVersion() {
  const auto output =
      Request(READ_FIRMWARE_VESION, "READ_FIRMWARE_VESION", {}, kFirmwareVersionSize);
  if (!output) return std::nullopt;
  return TextOf(*output, kFirmwareVersionSize - 1);
}

std::optional<std::uint32_t> DriverInterface::GetSecurityMode() {
  const auto output = Request(DIOC_KOLVO_GET_SECURITY_MODE, "DIOC_KOLVO_GET_SECURITY_MODE", {}, 4);
  if (!output) return std::nullopt;
  std::uint32_t mode = 0;
  // Little-endian over the bytes returned; a shorter reply leaves the high bytes 0. {0x05, 0, 0,
  // 0} gives 5: authentication and authorization.
  for (std::size_t i = 0; i < output->size(); ++i) mode |= std::uint32_t{(*output)[i]} << (8 * i);
  return mode;
}

bool DriverInterface::SetSecurityMode(std::uint32_t mode) {
  const std::array<std::uint8_t, 4> input = {
      static_cast<std::uint8_t>(mode), static_cast<std::uint8_t>(mode >> 8),
      static_cast<std::uint8_t>(mode >> 16), static_cast<std::uint8_t>(mode >> 24)};
  return Request(DIOC_KOLVO_SET_SECURITY_MODE, "DIOC_KOLVO_SET_SECURITY_MODE", input, 0)
      .has_value();
}

std::optional<std::string> DriverInterface::GetPin() {
  const auto output = Request(DIOC_KOLVO_GET_PIN, "DIOC_KOLVO_GET_PIN", {}, kPinFieldSize);
  if (!output) return std::nullopt;
  return TextOf(*output, kPinFieldSize - 1);
}

bool DriverInterface::SetPin(std::string_view utf8_pin) {
  std::array<std::uint8_t, kPinFieldSize> field{};
  // A longer PIN is cut to 16 bytes, so the last field byte stays 0.
  const auto pin = AsBytes(utf8_pin.substr(0, kPinFieldSize - 1));
  std::copy(pin.begin(), pin.end(), field.begin());
  return Request(DIOC_KOLVO_SET_PIN, "DIOC_KOLVO_SET_PIN", field, 0).has_value();
}

bool DriverInterface::SetLocalName(std::string_view utf8_name) {
  std::string name(utf8_name);
  // The copy gets its own NUL because a view need not end in one.
  name += '\0';
  return Request(SET_LOCAL_NAME, "SET_LOCAL_NAME", AsBytes(name), 0).has_value();
}

bool DriverInterface::RenumeratePorts() {
  return Request(RENUMERATE_PORTS, "RENUMERATE_PORTS", {}, 0).has_value();
}

std::optional<std::string> DriverInterface::GetPortList(std::uint32_t size) {
  // The empty name keeps a failure silent.
  const auto output = Request(GET_PORT_LIST, {}, {}, size);
  if (!output) return std::nullopt;
  // A size of 0 would make size - 1 wrap, so it maps to 0.
  return TextOf(*output, size == 0 ? 0 : size - 1);
}

std::optional<std::vector<std::uint8_t>> DriverInterface::GetVcomStatus() {
  return Request(GET_VCOM_STATUS, {}, {}, kVcomStatusSize);
}

bool DriverInterface::InformOfStart(const BD_ADDR& address) {
  return Request(INFORM_OF_START, "INFORM_OF_START", address, 0).has_value();
}

bool DriverInterface::InformOfEnd() {
  return Request(INFORM_OF_END, "INFORM_OF_END", {}, 0).has_value();
}

std::optional<std::vector<std::uint8_t>> DriverInterface::Request(
    std::uint32_t code, std::string_view name, std::span<const std::uint8_t> input,
    std::uint32_t output_capacity) {
  if (driver_) {
    DeviceControlReply reply = driver_->Request(code, input, output_capacity);
    // Only kErrorSuccess counts. Any other error, and a closed handle, fall through to the box.
    if (reply.error == kErrorSuccess) return std::move(reply.output);
  }
  if (!name.empty()) {
    ui_.MessageBox(
        {.text = Ansi("Fehler bei DeviceIoControl (für ") + std::string(name) + ") setzen",
         .caption = "Fehler bei DeviceIoControl",
         .icon = MsgIcon::kError});
  }
  return std::nullopt;
}

}  // namespace vornik

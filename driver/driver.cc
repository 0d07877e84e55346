/*
 * Implements the Driver: bytes the program writes on COM99 are cut into whole messages by the
 * C99Stream, and each message is counted, copied to the output, then checked and routed by opcode
 * to the connection tester, pairing desk, SDP server, HCI controller or stack activity. Malformed
 * messages are answered through Refuse. Port calls are passed by name to the PortBank, and
 * device-control requests go to the desk. Removing the card resets every part and withdraws the
 * ports, while inserting it reads the port records again. Describe builds the status report from
 * the driver's own counters and each part's Describe.
 */
#include "driver/driver.h"

#include <algorithm>

#include "driver/byte_writer.h"
#include "driver/c99_wire.h"
#include "driver/radio_forms.h"

namespace vornik::driver {
namespace {

// Payload sizes of the program's messages with a fixed layout.
std::optional<std::size_t> FixedPayloadSize(std::uint16_t opcode) {
  switch (opcode) {
    case C99OC_L2CAP_CONNECT:
      return 16;
    case C99OC_L2CAP_DISCONNECT:
      return 2;
    case C99OC_PIN_REPLY:
      return 24;
    case C99OC_AUTHORIZATION_REPLY:
      return 10;
    case C99OC_SEARCH_FINISHED:
    case C99OC_RFCOMM_DISCONNECT:
    case C99OC_STARTUP:
      return 0;
    case C99OC_RFCOMM_CONNECT:
      return 17;
    case C99OC_QUERY_UUID:
      return 16;
    case C99OC_SDP_REQUEST:
      return 23;
    case C99OC_WRITE_COD:
      return 3;
    // Any opcode not listed counts as unknown, C99OC_HCI_COMMAND included; Handle routes that one
    // before asking.
    default:
      return std::nullopt;
  }
}

// The UUIDs of the profiles this stack supports, for C99OC_QUERY_UUID.
bool SupportsProfile(const DriverSettings& settings, std::span<const std::uint8_t, 16> uuid) {
  // Copies the fixed 16-byte span into a Uuid value so the Uuid helpers can test it.
  const Uuid asked = [&] {
    Uuid copy{};
    std::copy(uuid.begin(), uuid.end(), copy.begin());
    return copy;
  }();
  // The HCRP service is reported as supported only when the settings enable it.
  if (IsHcrpService(asked)) return settings.hcrp;
  // These five 16-bit UUIDs are always reported as supported; every other UUID is reported as
  // unsupported.
  for (std::uint16_t profile : {0x1101, 0x1102, 0x1103, 0x1105, 0x1106}) {
    if (IsUuid16(asked, profile)) return true;
  }
  return false;
}

}  // namespace

// context_, radio_ and records_ are declared before pairing_, so they are already bound when
// pairing_ is built from them.
Driver::Driver(DriverContext& context, Radio& radio, PortRecordSource& records,
               LinkKeyStore& keys)
    : context_(context), radio_(radio), records_(records), pairing_(context_, keys, radio_) {
  // When the records cannot be read, the bank keeps its starting state and no ports are offered.
  if (std::optional<std::vector<PortRecord>> read = records_.ReadPortRecords()) {
    ports_.Renumerate(std::move(*read));
  }
}

void Driver::FromProgram(std::span<const std::uint8_t> bytes) {
  // While the card is out, the bytes are dropped whole and the stream does not advance.
  if (!CardPresent()) return;
  while (!bytes.empty()) {
    // Take consumes a prefix of the bytes and yields a message only once one is complete, so a
    // message split across reads is joined here.
    C99Stream::Step step = stream_.Take(bytes);
    bytes = bytes.subspan(step.taken);
    if (step.message) Handle(*step.message);
    // After a refusal the rest of this read is thrown away, because the stream cannot find the
    // next header in it.
    if (step.refused) {
      Refuse(C99OC_INVALID_LENGTH, *step.refused);
      return;
    }
  }
}

void Driver::Handle(std::span<const std::uint8_t> message) {
  ++messages_in_;
  // Each complete message is copied to the output, including one that is refused below.
  context_.output().FromProgram(message);
  const std::uint16_t opcode = ReadBe16(message.data());
  const std::span<const std::uint8_t> payload = message.subspan(kC99HeaderSize);
  // HCI commands have a variable length, so they skip the fixed-size table.
  if (opcode == C99OC_HCI_COMMAND) {
    HandleHciCommand(message);
    return;
  }
  const std::optional<std::size_t> size = FixedPayloadSize(opcode);
  if (!size) {
    Refuse(C99OC_UNKNOWN_OPCODE, message);
    return;
  }
  // For example, a C99OC_PIN_REPLY with 23 payload bytes is refused with C99OC_INVALID_LENGTH
  // instead of being handled.
  if (payload.size() != *size) {
    Refuse(C99OC_INVALID_LENGTH, message);
    return;
  }
  AdapterState& adapter = context_.adapter();
  switch (opcode) {
    case C99OC_L2CAP_CONNECT:
      tester_.L2capConnect(payload);
      break;
    case C99OC_L2CAP_DISCONNECT:
      tester_.L2capDisconnect(payload);
      break;
    case C99OC_RFCOMM_CONNECT:
      tester_.RfcommConnect(payload);
      break;
    case C99OC_RFCOMM_DISCONNECT:
      tester_.RfcommDisconnect();
      break;
    case C99OC_PIN_REPLY:
      pairing_.OnPinReply(payload);
      break;
    case C99OC_AUTHORIZATION_REPLY:
      pairing_.OnAuthorizationReply(payload);
      break;
    case C99OC_SEARCH_FINISHED:
      ++adapter.searches_finished;
      stack_.SearchFinished();
      break;
    case C99OC_QUERY_UUID:
      // The answer carries the support flag and echoes the UUID that was asked about.
      context_.Send(UuidSupport(SupportsProfile(context_.settings(), payload.first<16>()),
                                payload.first<16>()));
      break;
    case C99OC_SDP_REQUEST:
      sdp_.Request(payload);
      break;
    case C99OC_STARTUP:
      adapter.startup_seen = true;
      stack_.ReportState();
      break;
    case C99OC_WRITE_COD:
      // The three bytes are stored as they are and shown by Describe.
      std::copy_n(payload.begin(), 3, adapter.class_of_device.begin());
      break;
    default:
      break;
  }
}

void Driver::HandleHciCommand(std::span<const std::uint8_t> message) {
  const std::span<const std::uint8_t> payload = message.subspan(kC99HeaderSize);
  // An HCI payload holds a big-endian HCI opcode, a big-endian parameter count, and then that many
  // parameter bytes.
  if (payload.size() < 4) {
    Refuse(C99OC_INVALID_LENGTH, message);
    return;
  }
  const std::uint16_t hci_opcode = ReadBe16(payload.data());
  const std::uint16_t count = ReadBe16(payload.data() + 2);
  // For example, a 7-byte payload passes only with a count of 3; a count of 4 gets
  // C99OC_LENGTH_MISMATCH.
  if (count != payload.size() - 4) {
    Refuse(C99OC_LENGTH_MISMATCH, message);
    return;
  }
  switch (hci_.Handle(hci_opcode, payload.subspan(4))) {
    case HciController::Verdict::kTaken:
      break;
    case HciController::Verdict::kUnknownOpcode:
      // The extra bytes are the two HCI opcode bytes as they were received.
      Refuse(C99OC_UNKNOWN_HCI_OPCODE, message, payload.first(2));
      break;
    case HciController::Verdict::kInvalidLength:
      Refuse(C99OC_INVALID_LENGTH, message);
      break;
  }
}

void Driver::Refuse(std::uint16_t error_opcode, std::span<const std::uint8_t> message,
                    std::span<const std::uint8_t> extra) {
  ++errors_sent_;
  ByteWriter payload;
  // The error echoes only the offending message's header, and min guards against a message shorter
  // than a header.
  payload.Bytes(message.first(std::min(message.size(), kC99HeaderSize))).Bytes(extra);
  context_.Send(MakeMessage(error_opcode, payload.bytes()));
}

void Driver::ChannelClosed() {
  // Each open needs its own close: after two opens and one close the channel is still open. The
  // guard keeps an unmatched close from wrapping the counter.
  if (channel_opens_ > 0) --channel_opens_;
  channel_open_ = channel_opens_ > 0;
  // A message cut off by the close must not swallow the start of the next session.
  if (!channel_open_) {
    stream_ = C99Stream();
  }
}

std::vector<PortName> Driver::OfferedPorts() const {
  if (!CardPresent()) return {};
  return ports_.Offered();
}

void Driver::PortOpened(const PortName& port) {
  if (VirtualPort* found = ports_.Find(port)) found->Opened();
}

void Driver::PortClosed(const PortName& port) {
  if (VirtualPort* found = ports_.Find(port)) found->Closed();
}

void Driver::FromPort(const PortName& port, std::span<const std::uint8_t> bytes) {
  if (VirtualPort* found = ports_.Find(port)) found->FromApplication(bytes);
}

bool Driver::PortAcceptsInput(const PortName& port) {
  const VirtualPort* found = ports_.Find(port);
  // A port that is not offered reports that it accepts input, so a caller is never held back for
  // it.
  return found == nullptr || found->AcceptsInput();
}

void Driver::PortDrained(const PortName& port) {
  if (VirtualPort* found = ports_.Find(port)) found->Drained();
}

DeviceControlReply Driver::DeviceControl(DriverDevice device, std::uint32_t code,
                                         std::span<const std::uint8_t> input,
                                         std::uint32_t capacity) {
  return desk_.Handle(device, code, input, capacity);
}

void Driver::LibraryRegistered(bool win2000) {
  library_registered_ = true;
  library_win2000_ = win2000;
}

void Driver::LibraryHandle(std::uint32_t handle) { library_handle_ = handle; }

void Driver::LibraryGone() {
  library_registered_ = false;
  // Dropping the registration also forgets the channel handle, so a later registration starts
  // without one.
  library_handle_.reset();
}

void Driver::ResetRadio() {
  radio_.Reset();
  hci_.Reset();
  sdp_.Reset();
  tester_.Reset();
  router_.Clear();
  pairing_.Reset();
  ports_.WithdrawAll();
  stack_.Reset();
  // The stream is cleared last, so a half-received message cannot be joined to bytes that arrive
  // after the reset.
  stream_ = C99Stream();
}

void Driver::RemoveCard() {
  ResetRadio();
  // The card is marked absent only after the parts are reset, so any message they send while
  // resetting still reaches the program.
  context_.adapter().card_present = false;
}

bool Driver::InsertCard() {
  AdapterState& adapter = context_.adapter();
  if (adapter.card_present) return false;
  adapter.card_present = true;
  // Both flags are cleared so the next setup and start-up are recorded afresh; searches_finished
  // keeps its count.
  adapter.setup_done = adapter.startup_seen = false;
  // The records are read again because they may have changed while the card was out.
  if (std::optional<std::vector<PortRecord>> read = records_.ReadPortRecords()) {
    ports_.Renumerate(std::move(*read));
  }
  return true;
}

void Driver::SendTextMessage(std::uint16_t number, const BD_ADDR& address) {
  context_.Send(TextMessage(number, address));
}

std::vector<std::string> Driver::Describe() const {
  const AdapterState& adapter = context_.adapter();
  std::vector<std::string> lines;
  lines.push_back("time: " + std::to_string(context_.now()) + " ms");
  lines.push_back(std::string("card: ") + (adapter.card_present ? "in" : "removed"));
  lines.push_back(std::string("COM99: ") + (channel_open_ ? "open" : "closed") + ", " +
                  std::to_string(messages_in_) + " messages in, " + std::to_string(errors_sent_) +
                  " refused");
  lines.push_back("adapter: " + AddressText(radio_.Local().address) + " \"" + adapter.name + "\"");
  // The formatted line has a fixed length that fits in 64 bytes.
  char mode[64];
  std::snprintf(mode, sizeof mode, "security mode: 0x%02X, class of device: %02X %02X %02X",
                static_cast<unsigned>(adapter.security_mode), adapter.class_of_device[0],
                adapter.class_of_device[1], adapter.class_of_device[2]);
  lines.push_back(mode);
  // The status is no place for the secret itself; its length tells whether a PIN arrived whole.
  lines.push_back(adapter.pin.empty()
                      ? std::string("PIN: none")
                      : "PIN: hidden, " + std::to_string(adapter.pin.size()) + " bytes");
  lines.push_back(std::string("setup: ") + (adapter.setup_done ? "yes" : "no") +
                  ", start-up: " + (adapter.startup_seen ? "yes" : "no") +
                  ", searches finished: " + std::to_string(adapter.searches_finished));
  lines.push_back(std::string("stack: ") + (stack_.Busy() ? "busy" : "idle") +
                  (stack_.Forced() ? " (forced)" : ""));
  // This value is set only while a connection test is running.
  if (adapter.device_under_test) {
    lines.push_back("connection test running for " + AddressText(*adapter.device_under_test));
  }
  std::string library = "helper library: ";
  if (!library_registered_) {
    library += "no program registered";
  } else {
    library += std::string("registered (") + (library_win2000_ ? "Windows 2000" : "NT 4") + ")";
    if (library_handle_) library += ", handle " + std::to_string(*library_handle_);
  }
  lines.push_back(library);
  for (auto part : {hci_.Describe(), sdp_.Describe(), tester_.Describe(), pairing_.Describe(),
                    context_.failures().Describe()}) {
    lines.insert(lines.end(), part.begin(), part.end());
  }
  // Ports are listed only while the card is in, which matches OfferedPorts.
  if (adapter.card_present) {
    for (const auto& port : ports_.ports()) lines.push_back("port " + port->Describe());
  }
  return lines;
}

}  // namespace vornik::driver

#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "driver/link_key_store.h"
#include "driver/radio_forms.h"
#include "driver/virtual_timers.h"

namespace vornik::driver {

// A remote device as an inquiry finds it: what the Inquiry Result event carries.
struct FoundDevice {
  BD_ADDR address{};  // HCI byte order
  std::uint8_t page_scan_repetition_mode = 1;
  std::uint8_t page_scan_period_mode = 0;
  std::uint8_t page_scan_mode = 0;
  std::array<std::uint8_t, 3> class_of_device{};  // least significant byte first
  std::uint16_t clock_offset = 0;
};

// Service types of the service-found message.
inline constexpr std::uint16_t kServiceTypeUnknown = 0;
inline constexpr std::uint16_t kServiceTypeRfcomm = 1;
inline constexpr std::uint16_t kServiceTypeHcrp = 2;
inline constexpr std::uint16_t kServiceTypeObexPush = 3;
inline constexpr std::uint16_t kServiceTypeScn = 4;

// A service record as a service query reports it.
struct ServiceRecord {
  std::uint32_t handle = 0;
  Uuid uuid{};
  std::uint16_t psm = 0;
  std::uint16_t type = kServiceTypeUnknown;
  std::string name;  // UTF-8, like the two texts below
  std::string description;
  std::string provider;
  std::uint8_t scn = 0;  // types 1, 3 and 4
  // Type 2 (Hardcopy Cable Replacement): the three channel PSMs and three further texts.
  std::uint16_t data_psm = 0;
  std::uint16_t control_psm = 0;
  std::uint16_t notification_psm = 0;
  std::array<std::string, 3> hcrp_texts;
  std::uint32_t formats = 0;  // type 3: supported formats bit mask
};

// What the adapter's own controller tells about itself.
struct LocalRadio {
  BD_ADDR address{};
  std::array<std::uint8_t, 8> features{};  // LMP feature bytes
  std::string revision;                    // answer of the vendor revision command
  std::string firmware;                    // firmware version, as the adapter reports it
};

// How the radio answers searches and name requests. Calls come on the core's thread, after the
// request that caused them has returned.
class DiscoveryListener {
 public:
  // Devices that answered the running inquiry together; each device once per inquiry.
  virtual void DevicesFound(std::span<const FoundDevice> devices) = 0;
  // The inquiry ran its full length; not called after CancelInquiry.
  virtual void InquiryEnded() = 0;
  // The end of a remote name request: `status` is an HCI status, `name` UTF-8 and empty unless
  // the status is success.
  virtual void NameResolved(const BD_ADDR& address, std::uint8_t status,
                            const std::string& name) = 0;

 protected:
  ~DiscoveryListener() = default;
};

// The end of a service query.
struct ServiceAnswer {
  std::uint16_t status = 0;             // 0: success; an HCI or SDP status otherwise
  std::optional<std::string> name;      // the device's name, UTF-8, when the device answered at all
  std::vector<ServiceRecord> services;  // empty unless the status is success
};

// How the radio answers service queries, on the core's thread, after the query has returned.
class ServiceListener {
 public:
  virtual void ServicesFound(const BD_ADDR& address, const ServiceAnswer& answer) = 0;

 protected:
  ~ServiceListener() = default;
};

// How the radio pairs: it asks for the PIN of a link that needs one, and tells how pairing ended.
// Calls come on the core's thread, never from inside the radio call that caused them.
class PairingListener {
 public:
  // A link to `address` needs a PIN (the core's Pair, a link that the remote side or the radio
  // wants authenticated, or a pairing the remote device began): the radio waits for AnswerPin.
  virtual void PinRequested(const BD_ADDR& address) = 0;
  // Pairing with `address` ended: kHciSuccess with the new link key and the device's name (UTF-8,
  // empty when unknown); kHciAuthenticationFailure when the PINs differ; kHciPinMissing when no
  // PIN was given.
  virtual void PairingEnded(const BD_ADDR& address, std::uint8_t status, const LinkKey& key,
                            const std::string& name) = 0;
  // A remote device connects to a service of the adapter, and the radio holds the connection
  // until AnswerAuthorization; `id` is the radio's number for the request, which the program's
  // authorization request carries.
  virtual void AuthorizationRequested(const BD_ADDR& address, std::uint16_t id) = 0;

 protected:
  ~PairingListener() = default;
};

// A channel to a remote device's service: L2CAP on a PSM, or RFCOMM on a server channel.
using ChannelId = std::uint32_t;

inline constexpr std::uint16_t kRfcommPsm = 3;

// Where a channel goes: for an outgoing one the remote service, for an incoming one the own
// service it reached.
struct ChannelTarget {
  std::uint16_t psm = 0;  // kRfcommPsm: RFCOMM on `scn`
  std::uint8_t scn = 0;
  Uuid uuid{};  // the service meant; all zero when only the PSM or channel counts

  bool operator==(const ChannelTarget&) const = default;
};

struct ChannelRequest {
  BD_ADDR address{};
  ChannelTarget target;
  // The driver wants the link authenticated; the remote side may want it too. The radio pairs
  // (PinRequested) once the device answers, unless the driver holds a link key (`paired`).
  bool authenticate = false;
  bool paired = false;
  // The driver wants the link encrypted (a record's encryption bit).
  bool encrypt = false;
  // A connection test: opened only to see whether it can be, and closed again; a radio may treat
  // it as any other channel.
  bool test = false;
};

// An own service the driver offers: where remote devices reach it, its name (UTF-8), and what the
// link of a remote device must be before the device reaches it (the adapter's security mode or
// the port's record asks for it).
struct OfferedService {
  ChannelTarget local;
  std::string name;
  bool authenticate = false;
  bool encrypt = false;

  bool operator==(const OfferedService&) const = default;
};

// The link data that the port status reports while a channel stands.
struct LinkQuality {
  std::uint8_t level = 2;
  std::uint16_t quality = 255;
  std::uint16_t rssi = 0;
  bool master = true;
};

// How a channel ended, or why it never stood.
enum class ChannelEnd {
  kFailed,    // it could not be made; the status tells why
  kClosed,    // the remote side closed it (also at once, while it was being made)
  kLinkLost,  // the radio link broke
  kSilent,    // the remote side never answered; the radio gave the attempt up
};

// How the radio tells about channels. Calls come on the core's thread, never from inside the
// radio call that caused them.
class ChannelListener {
 public:
  // The channel stands; bytes may flow.
  virtual void ChannelOpened(ChannelId id, const LinkQuality& link) = 0;
  // The channel ended or never stood; `status` for kFailed: an HCI status (0x04 the device does not
  // answer, 0x05 the PINs differ, 0x06 no PIN) or the service refusal kL2capRefused or
  // kRfcommRefused. Nothing more comes for the channel.
  virtual void ChannelEnded(ChannelId id, ChannelEnd how, std::uint16_t status) = 0;
  // Bytes the remote side sent.
  virtual void Received(ChannelId id, std::span<const std::uint8_t> bytes) = 0;
  // The remote side took `count` more of the bytes sent.
  virtual void Sent(ChannelId id, std::size_t count) = 0;
  // A remote device connects to the own service at `local`: the driver answers with AcceptChannel
  // (then ChannelOpened follows) or CloseChannel.
  virtual void IncomingChannel(ChannelId id, const BD_ADDR& address,
                               const ChannelTarget& local) = 0;

 protected:
  ~ChannelListener() = default;
};

// The driver's codes for a service the remote side does not offer.
inline constexpr std::uint16_t kL2capRefused = 256;
inline constexpr std::uint16_t kRfcommRefused = 768;

// The radio under the driver core: the scripted one of the simulator, or a bridge to a real
// adapter. The core keeps the protocol (HCI events, limits, failures asked for by tests, the link
// keys, the program's answers); the radio only knows its own facts and finds devices, their names
// and their services, pairs with them and carries channels to them.
class Radio {
 public:
  virtual ~Radio() = default;

  virtual const LocalRadio& Local() const = 0;

  // Answers go to the listeners, which outlive the radio.
  virtual void Attach(DiscoveryListener& listener) = 0;
  virtual void Attach(ServiceListener& listener) = 0;
  virtual void Attach(PairingListener& listener) = 0;
  virtual void Attach(ChannelListener& listener) = 0;

  // Searches for `duration` ms of the core's clock; at most one inquiry runs at a time.
  virtual void StartInquiry(VirtualMs duration) = 0;
  // Ends the running inquiry without InquiryEnded; harmless when none runs.
  virtual void CancelInquiry() = 0;
  // Asks a device for its name; several requests may run at once.
  virtual void RequestName(const BD_ADDR& address) = 0;
  // Connects to a device and reads its service records; one query at a time.
  virtual void QueryServices(const BD_ADDR& address) = 0;
  // Pairs with a device that is not paired yet: PinRequested, then PairingEnded.
  virtual void Pair(const BD_ADDR& address) = 0;
  // The answer to PinRequested: the PIN as UTF-8 text, or none when the program refused or did not
  // answer. An answer that no request waits for is ignored.
  virtual void AnswerPin(const BD_ADDR& address, const std::optional<std::string>& pin) = 0;
  // The answer to AuthorizationRequested: whether the device may connect; false also when the
  // program did not answer. An answer that no request waits for is ignored.
  virtual void AnswerAuthorization(const BD_ADDR& address, std::uint16_t id, bool granted) = 0;
  // Opens a channel: ChannelOpened or ChannelEnded follows.
  virtual ChannelId OpenChannel(const ChannelRequest& request) = 0;
  // Takes an incoming channel that the driver has let in.
  virtual void AcceptChannel(ChannelId id) = 0;
  // Closes a channel or gives up making it, without answer; harmless for one that has ended.
  virtual void CloseChannel(ChannelId id) = 0;
  // Bytes for the remote side of an open channel; Sent tells when it has taken them.
  virtual void Send(ChannelId id, std::span<const std::uint8_t> bytes) = 0;
  // False while the remote side takes no more: the driver holds the application back.
  virtual bool CanSend(ChannelId id) const = 0;
  // While held, the radio takes nothing more from the remote side of an open channel (no
  // Received), so that the link's own flow control holds the sender back; released, it takes up
  // again where it stopped. The driver holds a channel while the application falls behind.
  // Harmless for a channel that has ended.
  virtual void HoldReceiving(ChannelId id, bool hold) = 0;
  // The own services the driver offers from now on, all of them, each time they change (none
  // while the card is out, again when the security mode changes what their links must be). A radio whose remote devices find the services by themselves (the
  // scripted one) needs nothing of it; one that must announce them to a stack registers them.
  virtual void OfferServices(std::span<const OfferedService> /*services*/) {}
  // Drops the running inquiry, every pending name request, the running service query, every
  // pairing and every channel, without answers.
  virtual void Reset() = 0;

  // The adapter's settings as the program changes them. The core keeps and reports them either
  // way; a radio whose adapter has settings of its own applies them there.
  // The local name, UTF-8.
  virtual void SetLocalName(const std::string& /*name*/) {}
  // Whether other devices find the adapter by searching, and whether they may connect to it.
  virtual void SetAccess(bool /*discoverable*/, bool /*connectable*/) {}
};

}  // namespace vornik::driver

#include "bluez/bluez_radio.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "bluez/socket_sdp_transports.h"
#include "driver/driver_messages.h"

namespace vornik::bluez {

BluezRadio::BluezRadio(driver::VirtualClock& clock, AdapterClient& adapter, SdpTransportFactory& sdp,
                       ProfileClient& profiles, ProfileChannels::Dialer dial)
    : clock_(clock),
      adapter_(adapter),
      sdp_(sdp),
      channels_(clock, profiles, [this](const driver::BD_ADDR& address) { Pair(address); }, std::move(dial)) {
  local_.revision = kBluezRevision;
  adapter_.SetObserver(*this);
}

BluezRadio::~BluezRadio() { Reset(); }

const driver::LocalRadio& BluezRadio::Local() const {
  // The daemon's adapter may come and go; the core asks for its facts when it needs them.
  local_.address = adapter_.Facts() ? adapter_.Facts()->address : driver::BD_ADDR{};
  return local_;
}

void BluezRadio::StartInquiry(driver::VirtualMs duration) {
  StopInquiry();
  found_.clear();
  // A discovery the daemon refuses finds nothing; the inquiry still ends after its length.
  adapter_.StartDiscovery([](bool /*started*/) {});
  inquiry_end_ = clock_.After(duration, [this] {
    StopInquiry();
    if (discovery_ != nullptr) discovery_->InquiryEnded();
  });
}

void BluezRadio::CancelInquiry() { StopInquiry(); }

void BluezRadio::StopInquiry() {
  const bool running = inquiry_end_.has_value();
  if (running) clock_.timers().Cancel(*inquiry_end_);
  inquiry_end_.reset();
  if (running) adapter_.StopDiscovery();
  found_.clear();
}

void BluezRadio::DeviceSeen(const BluezDevice& device) {
  if (!inquiry_end_ || discovery_ == nullptr || !found_.insert(device.address).second) return;
  driver::FoundDevice found;
  found.address = device.address;
  found.class_of_device = {static_cast<std::uint8_t>(device.device_class),
                           static_cast<std::uint8_t>(device.device_class >> 8),
                           static_cast<std::uint8_t>(device.device_class >> 16)};
  const driver::FoundDevice batch[] = {found};
  discovery_->DevicesFound(batch);
}

void BluezRadio::DeviceRemoved(const driver::BD_ADDR& address) {
  // The program ages devices that no inquiry finds any more; only the mirror and the channels
  // to it hear of it.
  if (mirror_) mirror_->Forget(address);
  channels_.DeviceGone(address);
}

void BluezRadio::MirrorPairingsInto(driver::LinkKeyStore& keys) {
  mirror_ = std::make_unique<PairingMirror>(clock_, adapter_, keys);
}

void BluezRadio::DiscoveringChanged(bool /*discovering*/) {
  // Discovery is shared with other programs: only our own inquiry's timer decides its end.
}

void BluezRadio::DevicePaired(const BluezDevice& device) {
  if (mirror_) mirror_->Paired(device);
  const auto pairing = remote_pairings_.find(device.address);
  if (pairing == remote_pairings_.end()) return;
  clock_.timers().Cancel(pairing->second);
  remote_pairings_.erase(pairing);
  EndRemotePairing(device.address, driver::kHciSuccess);
}

void BluezRadio::EndRemotePairing(const driver::BD_ADDR& address, std::uint8_t status) {
  if (pairing_ != nullptr) pairing_->PairingEnded(address, status, driver::LinkKey{}, NameOf(address));
}

std::string BluezRadio::NameOf(const driver::BD_ADDR& address) const {
  const std::optional<BluezDevice> device = adapter_.Device(address);
  return device && device->name ? *device->name : "";
}

void BluezRadio::AdapterChanged(bool present) {
  if (!present && mirror_) mirror_->AdapterGone();
  if (card_ == nullptr) return;
  if (present) {
    card_->CardInserted();
  } else {
    card_->CardRemoved();
  }
}

void BluezRadio::RequestName(const driver::BD_ADDR& address) {
  Soon([this, address] {
    if (discovery_ == nullptr) return;
    const std::optional<BluezDevice> device = adapter_.Device(address);
    if (device && device->name) {
      discovery_->NameResolved(address, driver::kHciSuccess, *device->name);
    } else {
      discovery_->NameResolved(address, driver::kHciPageTimeout, "");
    }
  });
}

void BluezRadio::QueryServices(const driver::BD_ADDR& address) {
  if (query_) return;
  query_.emplace(address);
  query_->transport = sdp_.Open(address, *this);
}

void BluezRadio::TransportOpen() {
  if (!query_) return;
  query_->transport->Send(query_->protocol.FirstRequest());
}

void BluezRadio::TransportReceived(std::span<const std::uint8_t> pdu) {
  if (!query_) return;
  SdpQuery::Step step = query_->protocol.Take(pdu);
  if (auto* request = std::get_if<std::vector<std::uint8_t>>(&step)) {
    query_->transport->Send(*request);
    return;
  }
  auto& result = std::get<SdpQueryResult>(step);
  driver::ServiceAnswer answer;
  answer.status = result.status;
  answer.services = std::move(result.records);
  EndQuery(std::move(answer));
}

void BluezRadio::TransportFailed(std::uint16_t status) {
  if (!query_) return;
  driver::ServiceAnswer answer;
  answer.status = status;
  EndQuery(std::move(answer));
}

void BluezRadio::EndQuery(driver::ServiceAnswer answer) {
  const driver::BD_ADDR address = query_->address;
  // A device that answered its page has its name reported, also when it refused the SDP channel or
  // its records: the program asks for the name with the query and asks no other way while
  // the device has no services.
  const bool reached = answer.status != driver::kHciPageTimeout && answer.status != kSdpStatusNoBluetooth;
  if (reached) {
    const std::optional<BluezDevice> device = adapter_.Device(address);
    if (device && device->name) answer.name = *device->name;
  }
  if (answer.status == 0) {
    std::vector<driver::ChannelTarget>& offered = rfcomm_services_[address];
    offered.clear();
    for (const driver::ServiceRecord& record : answer.services) {
      if (record.scn != 0) offered.push_back({.psm = driver::kRfcommPsm, .scn = record.scn, .uuid = record.uuid});
    }
  }
  closing_ = std::move(query_->transport);
  query_.reset();
  Soon([this] { closing_.reset(); });
  if (services_ != nullptr) services_->ServicesFound(address, answer);
}

void BluezRadio::Pair(const driver::BD_ADDR& address) {
  if (!pairing_with_.insert(address).second) return;
  adapter_.Pair(address, [this, address](PairingOutcome outcome) {
    // The answer may come at once; the core hears it only after this call has returned.
    Soon([this, address, outcome] {
      const bool refused = refused_.erase(address) > 0;
      typing_.erase(address);  // the daemon's question ended with its pairing
      if (pairing_with_.erase(address) == 0 || pairing_ == nullptr) return;
      std::uint8_t status = driver::kHciPageTimeout;
      if (outcome == PairingOutcome::kPaired) {
        status = driver::kHciSuccess;
      } else if (outcome == PairingOutcome::kRejected) {
        status = refused ? driver::kHciPinMissing : driver::kHciAuthenticationFailure;
      }
      pairing_->PairingEnded(address, status, driver::LinkKey{}, NameOf(address));
      channels_.PairingEnded(address, status);
    });
  });
}

void BluezRadio::TypingAsked(const driver::BD_ADDR& address, TypedAnswer answer) {
  // A new question about the same device replaces the one before, which is refused.
  if (const auto earlier = typing_.find(address); earlier != typing_.end()) {
    const TypedAnswer refuse = std::move(earlier->second);
    typing_.erase(earlier);
    refuse(std::nullopt);
  }
  typing_[address] = std::move(answer);
  Soon([this, address] {
    if (pairing_ != nullptr && typing_.contains(address)) pairing_->PinRequested(address);
  });
}

void BluezRadio::AnswerPin(const driver::BD_ADDR& address, const std::optional<std::string>& pin) {
  const auto question = typing_.find(address);
  if (question == typing_.end()) return;
  const TypedAnswer answer = std::move(question->second);
  typing_.erase(question);
  if (pairing_with_.contains(address)) {
    if (!pin) refused_.insert(address);
  } else if (pin) {
    if (const auto running = remote_pairings_.find(address); running != remote_pairings_.end()) {
      clock_.timers().Cancel(running->second);
    }
    remote_pairings_[address] = clock_.After(kRemotePairingMs, [this, address] {
      remote_pairings_.erase(address);
      EndRemotePairing(address, driver::kHciAuthenticationFailure);
    });
  } else {
    Soon([this, address] { EndRemotePairing(address, driver::kHciPinMissing); });
  }
  answer(pin);
}

void BluezRadio::ConnectionAsked(const driver::BD_ADDR& address, const std::string& uuid, Verdict verdict) {
  channels_.Authorize(address, uuid, std::move(verdict));
}

void BluezRadio::QuestionsCancelled() {
  // The agent has answered the daemon already; the core learns that the remote side gave up.
  for (const auto& entry : typing_) {
    const driver::BD_ADDR address = entry.first;
    if (!pairing_with_.contains(address)) {
      Soon([this, address] { EndRemotePairing(address, driver::kHciPinMissing); });
    }
  }
  typing_.clear();
  channels_.AuthorizationsCancelled();
}

void BluezRadio::AnswerAuthorization(const driver::BD_ADDR& /*address*/, std::uint16_t /*id*/,
                                     bool /*granted*/) {
  // No authorization of this radio waits yet.
}

driver::ChannelId BluezRadio::OpenChannel(const driver::ChannelRequest& request) {
  return channels_.Open(request, RouteOf(request));
}

ProfileChannels::Route BluezRadio::RouteOf(const driver::ChannelRequest& request) const {
  const driver::ChannelTarget& target = request.target;
  if (target.psm != driver::kRfcommPsm || target.scn == 0) return ProfileChannels::Route::kProfile;
  // The daemon connects only to devices it knows, and forgets those it has not paired with soon
  // after they were last seen; the kernel pages any device that is in range.
  if (!adapter_.Device(request.address)) return ProfileChannels::Route::kOwnSocket;
  // The daemon connects to the first record of the service's class it finds: a device that offers
  // the class on another channel as well gets a socket to the record's own.
  const auto known = rfcomm_services_.find(request.address);
  if (known == rfcomm_services_.end()) return ProfileChannels::Route::kProfile;
  const driver::Uuid service = target.uuid == driver::Uuid{} ? driver::UuidFrom16(kSerialPortService) : target.uuid;
  const bool elsewhere = std::any_of(known->second.begin(), known->second.end(), [&](const driver::ChannelTarget& offered) {
    return offered.uuid == service && offered.scn != target.scn;
  });
  return elsewhere ? ProfileChannels::Route::kOwnSocket : ProfileChannels::Route::kProfile;
}

void BluezRadio::AcceptChannel(driver::ChannelId id) { channels_.Accept(id); }

void BluezRadio::CloseChannel(driver::ChannelId id) { channels_.Close(id); }

void BluezRadio::Send(driver::ChannelId id, std::span<const std::uint8_t> bytes) { channels_.Send(id, bytes); }

bool BluezRadio::CanSend(driver::ChannelId id) const { return channels_.CanSend(id); }

void BluezRadio::OfferServices(std::span<const driver::OfferedService> services) { channels_.Offer(services); }

void BluezRadio::Reset() {
  StopInquiry();
  later_.CancelAll();
  pairing_with_.clear();
  refused_.clear();
  for (const auto& [address, timer] : remote_pairings_) clock_.timers().Cancel(timer);
  remote_pairings_.clear();
  // The daemon's open questions are refused: nobody here will answer them any more.
  const auto typing = std::move(typing_);
  typing_.clear();
  for (const auto& [address, answer] : typing) answer(std::nullopt);
  query_.reset();
  closing_.reset();
  channels_.Reset();
}

}  // namespace vornik::bluez

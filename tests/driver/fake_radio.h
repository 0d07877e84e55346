/*
 * A test radio that records each Radio call in public fields and answers nothing by itself. The
 * Attach overloads keep the listeners, so a test can call them to play the radio's side. CanSend
 * and Local answer from fields the test sets. OpenChannel hands out consecutive ids from
 * next_channel, so tests know the id of each channel they opened.
 */
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "driver/driver_doubles.h"
#include "driver/radio.h"

namespace vornik::driver::testing {

// A radio that only records what the core asks and answers when the test says so.
class FakeRadio final : public Radio {
 public:
  const LocalRadio& Local() const override { return local; }
  void Attach(DiscoveryListener& listener) override { this->listener = &listener; }
  void Attach(ServiceListener& listener) override { service_listener = &listener; }
  void Attach(PairingListener& listener) override { pairing_listener = &listener; }
  void StartInquiry(VirtualMs duration) override { inquiry_ms = duration; }
  void CancelInquiry() override { ++inquiry_cancels; }
  void RequestName(const BD_ADDR& address) override { names_asked.push_back(address); }
  void QueryServices(const BD_ADDR& address) override { queries.push_back(address); }
  void Attach(ChannelListener& listener) override { channel_listener = &listener; }
  void Pair(const BD_ADDR& address) override { pairings_asked.push_back(address); }
  // Returns the current id, then counts up. The first channel is 7 and the second 8, as the driver
  // tests expect.
  ChannelId OpenChannel(const ChannelRequest& request) override {
    opened.push_back(request);
    return next_channel++;
  }
  void AcceptChannel(ChannelId id) override { accepted.push_back(id); }
  void CloseChannel(ChannelId id) override { closed.push_back(id); }
  // operator[] creates an empty sink on first use, and each channel's bytes are appended in the
  // order they were sent.
  void Send(ChannelId id, std::span<const std::uint8_t> bytes) override {
    Bytes& sink = sent[id];
    sink.insert(sink.end(), bytes.begin(), bytes.end());
  }
  bool CanSend(ChannelId) const override { return can_send; }
  void HoldReceiving(ChannelId id, bool hold) override { holds.emplace_back(id, hold); }
  void AnswerPin(const BD_ADDR& address, const std::optional<std::string>& pin) override {
    pin_answers.emplace_back(address, pin);
  }
  void AnswerAuthorization(const BD_ADDR& address, std::uint16_t id, bool granted) override {
    authorization_answers.push_back({address, id, granted});
  }
  void OfferServices(std::span<const OfferedService> services) override {
    offered_services.assign(services.begin(), services.end());
  }
  // Unlike every other call, Reset leaves no record.
  void Reset() override {}
  void SetLocalName(const std::string& name) override { local_names.push_back(name); }
  void SetAccess(bool discoverable, bool connectable) override {
    access.emplace_back(discoverable, connectable);
  }

  // These fixed adapter facts are what the HCI tests read back, byte for byte.
  LocalRadio local{.address = {0x21, 0x7B, 0xA3, 0x60, 0x10, 0x00},
                   .features = {1, 2, 3, 4, 5, 6, 7, 8},
                   .revision = "Brücke 2",
                   .firmware = "2.0"};
  // Each listener pointer stays null until the core attaches it. Tests call through it only after
  // the fixture has built the core.
  DiscoveryListener* listener = nullptr;
  std::optional<VirtualMs> inquiry_ms;
  unsigned inquiry_cancels = 0;
  std::vector<BD_ADDR> names_asked;
  ServiceListener* service_listener = nullptr;
  std::vector<BD_ADDR> queries;
  PairingListener* pairing_listener = nullptr;
  std::vector<BD_ADDR> pairings_asked;
  std::vector<std::pair<BD_ADDR, std::optional<std::string>>> pin_answers;
  struct AuthorizationAnswer {
    BD_ADDR address{};
    std::uint16_t id = 0;
    bool granted = false;
    // The defaulted comparison lets ElementsAre match whole answers.
    bool operator==(const AuthorizationAnswer&) const = default;
  };
  std::vector<AuthorizationAnswer> authorization_answers;
  ChannelListener* channel_listener = nullptr;
  std::vector<ChannelRequest> opened;
  ChannelId next_channel = 7;
  std::vector<ChannelId> accepted;
  std::vector<ChannelId> closed;
  std::map<ChannelId, Bytes> sent;
  // One switch for every channel: CanSend ignores the id.
  bool can_send = true;
  std::vector<std::pair<ChannelId, bool>> holds;  // channel, held
  std::vector<std::string> local_names;
  std::vector<OfferedService> offered_services;
  std::vector<std::pair<bool, bool>> access;  // discoverable, connectable
};

}  // namespace vornik::driver::testing

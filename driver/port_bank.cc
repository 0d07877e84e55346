/*
 * Keeps the driver's virtual ports in record order and ties them to the radio. Renumerate rebuilds
 * the list from fresh records and reuses unchanged ports; each change of the list ends in
 * OfferOwnServices, so the radio's offered services follow it. Incoming channels go to the first
 * matching own-service port, and Status lays the ports out as a byte answer.
 */
#include "driver/port_bank.h"

#include <algorithm>

#include "driver/byte_writer.h"

namespace vornik::driver {

void PortBank::Renumerate(std::vector<PortRecord> records) {
  std::vector<std::unique_ptr<VirtualPort>> next;
  for (PortRecord& record : records) {
    // Entries already moved into `next` are null, so a record naming a port twice matches nothing
    // the second time and gets a fresh port.
    const auto old = std::find_if(ports_.begin(), ports_.end(), [&](const auto& port) {
      return port != nullptr && port->record().port == record.port;
    });
    if (old != ports_.end() && (*old)->record() == record) {
      next.push_back(std::move(*old));
      continue;
    }
    // A changed record rebuilds the port: the old one is destroyed first, and the new one is
    // opened as many times as the old was, so open handles carry over.
    const unsigned open_count = old != ports_.end() ? (*old)->open_count() : 0;
    if (old != ports_.end()) old->reset();
    auto port = std::make_unique<VirtualPort>(std::move(record), context_, stack_, pairing_, radio_,
                                              router_);
    for (unsigned i = 0; i < open_count; ++i) port->Opened();
    next.push_back(std::move(port));
  }
  // Ports left in the old list, those without a record, are destroyed here.
  ports_ = std::move(next);
  OfferOwnServices();
}

void PortBank::WithdrawAll() {
  ports_.clear();
  OfferOwnServices();
}

void PortBank::OfferOwnServices() {
  const std::uint32_t mode = context_.adapter().security_mode;
  std::vector<OfferedService> services;
  for (const auto& port : ports_) {
    const PortRecordValues& info = port->record().info;
    if (!info.LocalService) continue;
    services.push_back({.local = port->LocalTarget(),
                        .name = info.ServiceName,
                        .authenticate = ((mode & kModeAuthentication) | (info.Security & kRecordAuthentication)) != 0,
                        .encrypt = ((mode & kModeEncryption) | (info.Security & kRecordEncryption)) != 0});
  }
  radio_.OfferServices(services);
}

std::vector<PortName> PortBank::Offered() const {
  std::vector<PortName> names;
  for (const auto& port : ports_) names.push_back(port->record().port);
  return names;
}

VirtualPort* PortBank::Find(const PortName& name) {
  const auto it = std::find_if(ports_.begin(), ports_.end(),
                               [&](const auto& port) { return port->record().port == name; });
  return it == ports_.end() ? nullptr : it->get();
}

void PortBank::Incoming(ChannelId id, const BD_ADDR& address, const ChannelTarget& local) {
  for (const auto& port : ports_) {
    const PortRecordValues& info = port->record().info;
    // Ports match on PSM, and on RFCOMM also on the server channel; the first matching port that
    // accepts the channel takes it.
    const bool reached = info.LocalService && info.PSM == local.psm &&
                         (local.psm != kRfcommPsm || info.SCN == local.scn);
    if (reached && port->Incoming(id, address)) return;
  }
  radio_.CloseChannel(id);
}

std::vector<std::uint8_t> PortBank::Status(bool channel_open, std::uint32_t capacity) const {
  // Room counts whole 32-byte entries after the 8-byte count and time: capacity 100 gives (100 -
  // 8) / 32 = 2, the channel entry and one port.
  const std::size_t room = capacity < 8 ? 0 : (capacity - 8) / kPortStatusEntrySize;
  std::vector<std::uint8_t> entries;
  std::uint32_t count = 0;
  if (room > 0) {
    ByteWriter channel;
    channel.Le16(0).Le16(99);
    channel.Le32(channel_open ? static_cast<std::uint32_t>(PortState::kConnected) : 0);
    channel.Zeros(8 + 6 + 2).Le16(0x1234).Le16(0x1234).Zeros(4);
    entries = channel.Take();
    ++count;
  }
  for (const auto& port : ports_) {
    if (count >= room) break;
    port->AppendStatus(entries);
    ++count;
  }
  ByteWriter out;
  out.Le32(count).Le32(static_cast<std::uint32_t>(context_.now())).Bytes(entries);
  return out.Take();
}

}  // namespace vornik::driver

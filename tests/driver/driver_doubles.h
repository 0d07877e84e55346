#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "driver/driver_output.h"
#include "driver/link_key_store.h"
#include "driver/port_record.h"
#include "link/hex_bytes.h"

namespace vornik::driver::testing {

using Bytes = std::vector<std::uint8_t>;
using ::vornik::testing::Hex;

// Records what the driver sends: the messages to the program, the bytes to each port, the
// library callbacks.
class RecordingOutput final : public DriverOutput {
 public:
  void ToProgram(std::span<const std::uint8_t> message) override {
    to_program.emplace_back(message.begin(), message.end());
  }
  std::size_t ToPort(const PortName& port, std::span<const std::uint8_t> bytes) override {
    Bytes& sink = to_port[port.Text()];
    const std::size_t kept = std::min(bytes.size(), port_room);
    sink.insert(sink.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(kept));
    port_room -= kept;
    return kept;
  }
  bool PortBacklogged(const PortName& port) const override { return backlogged.contains(port.Text()); }
  bool FireCallback(std::uint8_t number, bool open_flag) override {
    callbacks.push_back({number, open_flag});
    return library_present;
  }

  std::vector<Bytes> to_program;
  std::map<std::string, Bytes> to_port;
  std::size_t port_room = std::numeric_limits<std::size_t>::max();  // bytes the ports still keep
  std::set<std::string> backlogged;  // ports whose applications fell behind
  std::vector<std::pair<std::uint8_t, bool>> callbacks;
  bool library_present = true;
};

class ListedRecords final : public PortRecordSource {
 public:
  std::optional<std::vector<PortRecord>> ReadPortRecords() override {
    if (unreadable) return std::nullopt;
    return records;
  }
  std::vector<PortRecord> records;
  bool unreadable = false;
};

// Link keys in memory; a test deletes one as the program deletes a pairing, or makes the store
// unreadable as a locked or damaged registry is.
class FakeLinkKeys final : public LinkKeyStore {
 public:
  KeyPresence LinkKeyPresence(const BD_ADDR& remote) override {
    if (unreadable) return KeyPresence::kUnknown;
    return keys.contains(remote) ? KeyPresence::kPresent : KeyPresence::kAbsent;
  }
  void StoreLinkKey(const BD_ADDR& remote, const LinkKey& key, std::string_view name) override {
    keys[remote] = key;
    names[remote] = std::string(name);
  }
  bool DeleteLinkKey(const BD_ADDR& remote) override {
    if (unreadable) return false;
    keys.erase(remote);
    return true;
  }
  std::map<BD_ADDR, LinkKey> keys;
  std::map<BD_ADDR, std::string> names;
  bool unreadable = false;
};

// The opcode of a whole message.
inline std::uint16_t OpcodeOf(const Bytes& message) {
  return static_cast<std::uint16_t>((message.at(0) << 8) | message.at(1));
}

}  // namespace vornik::driver::testing

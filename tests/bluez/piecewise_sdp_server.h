/*
 * Acts as a device's SDP server for tests of the query. Each Answer checks that the request
 * matches, in the bytes from 5 to 18, the first request ServiceSearchAttributeRequest builds, and
 * that it hands back the continuation state last given out. It then returns the next piece of
 * lists_ in a PDU with id 0x07 and records how many answers it gave.
 */
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "bluez/sdp_query.h"

namespace vornik::bluez {

// A device's SDP server: hands out `lists` in pieces of `piece_size` bytes, its continuation state
// the two-byte offset of the next piece, and checks that each request asks for what the first did
// and hands its state back unchanged.
class PiecewiseServer {
 public:
  using Bytes = std::vector<std::uint8_t>;

  PiecewiseServer(Bytes lists, std::size_t piece_size)
      : lists_(std::move(lists)), piece_size_(piece_size) {}

  Bytes Answer(const Bytes& request) {
    EXPECT_GE(request.size(), 20u);
    if (request.size() < 20) return {};
    const Bytes asked(request.begin() + 5, request.begin() + 19);
    const Bytes first = ServiceSearchAttributeRequest({0, 0x0100, SdpQuery::kMaxAttributeBytesPerAnswer, {}});
    EXPECT_EQ(asked, Bytes(first.begin() + 5, first.begin() + 19));
    const Bytes state(request.begin() + 19, request.end());
    EXPECT_EQ(state, expected_state_);

    // With 10 bytes of lists and pieces of 4, the counts are 4, 4 and 2, and the states handed out
    // are {2, 0, 4}, {2, 0, 8} and then {0}.
    const std::size_t count = std::min(piece_size_, lists_.size() - offset_);
    // The piece's byte count, as two bytes, most significant first.
    Bytes parameters = {static_cast<std::uint8_t>(count >> 8), static_cast<std::uint8_t>(count)};
    parameters.insert(parameters.end(), lists_.begin() + static_cast<std::ptrdiff_t>(offset_),
                      lists_.begin() + static_cast<std::ptrdiff_t>(offset_ + count));
    offset_ += count;
    expected_state_ = {0};
    if (offset_ < lists_.size()) {
      expected_state_ = {2, static_cast<std::uint8_t>(offset_ >> 8),
                         static_cast<std::uint8_t>(offset_)};
    }
    parameters.insert(parameters.end(), expected_state_.begin(), expected_state_.end());
    ++answers_;
    return Pdu(0x07, request, parameters);
  }

  static Bytes Pdu(std::uint8_t id, const Bytes& request, const Bytes& parameters) {
    Bytes pdu(5 + parameters.size());
    pdu[0] = id;
    // The reply repeats the request's two-byte transaction id.
    pdu[1] = request[1];
    pdu[2] = request[2];
    pdu[3] = static_cast<std::uint8_t>(parameters.size() >> 8);
    pdu[4] = static_cast<std::uint8_t>(parameters.size());
    std::copy(parameters.begin(), parameters.end(), pdu.begin() + 5);
    return pdu;
  }

  int answers() const { return answers_; }

 private:
  Bytes lists_;
  std::size_t piece_size_;
  std::size_t offset_ = 0;
  Bytes expected_state_ = {0};
  int answers_ = 0;
};

}  // namespace vornik::bluez

// The bridge's SDP client fed with arbitrary answers of a device: the input is cut into answers,
// each a 2-byte big-endian length and that many bytes. Each answer gets the transaction ID of the
// request it answers, so that the runs reach the continuation and the record reading; the input
// as a whole is also read as one set of attribute lists.

#include <cstddef>
#include <cstdint>
#include <span>
#include <variant>
#include <vector>

#include "bluez/sdp_data_element.h"
#include "bluez/sdp_query.h"
#include "bluez/sdp_record_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vornik::bluez;
  const std::span<const std::uint8_t> input(data, size);

  if (const auto lists = ParseDataElement(input)) ReadServiceRecords(*lists);

  SdpQuery query;
  std::vector<std::uint8_t> request = query.FirstRequest();
  std::size_t offset = 0;
  while (size - offset >= 2) {
    const std::size_t length = static_cast<std::size_t>(data[offset] << 8 | data[offset + 1]);
    offset += 2;
    if (length > size - offset) break;
    std::vector<std::uint8_t> answer(data + offset, data + offset + length);
    offset += length;
    if (answer.size() >= 3) {
      answer[1] = request[1];
      answer[2] = request[2];
    }
    SdpQuery::Step step = query.Take(answer);
    if (std::holds_alternative<SdpQueryResult>(step)) break;
    request = std::get<std::vector<std::uint8_t>>(std::move(step));
  }
  return 0;
}

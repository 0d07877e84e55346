// A remote device's SDP answers through the whole driver path to the bytes on COM99, and back
// through the program's own framer: the input is cut into answers as for sdp_answer_fuzz (a 2-byte
// big-endian length and that many bytes, each given the transaction ID of the request it
// answers); the device's name is the input itself. Whatever the device sends, the program must
// cut the stream into exactly the messages the driver built, none refused, no byte left over.

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "bluez/sdp_query.h"
#include "driver/driver_context.h"
#include "driver/fake_radio.h"
#include "driver/sdp_server.h"
#include "driver/stack_activity.h"
#include "link/c99_framer.h"

namespace {

using namespace vornik;

bluez::SdpQueryResult AskDevice(std::span<const std::uint8_t> input) {
  bluez::SdpQuery query;
  std::vector<std::uint8_t> request = query.FirstRequest();
  while (input.size() >= 2) {
    const std::size_t length = static_cast<std::size_t>(input[0] << 8 | input[1]);
    input = input.subspan(2);
    if (length > input.size()) break;
    std::vector<std::uint8_t> answer(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(length));
    input = input.subspan(length);
    if (answer.size() >= 3) {
      answer[1] = request[1];
      answer[2] = request[2];
    }
    bluez::SdpQuery::Step step = query.Take(answer);
    if (auto* result = std::get_if<bluez::SdpQueryResult>(&step)) return std::move(*result);
    request = std::get<std::vector<std::uint8_t>>(std::move(step));
  }
  return bluez::SdpQueryResult{0x0301, {}};
}

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  driver::testing::RecordingOutput output;
  driver::DriverContext context(driver::DriverSettings{}, output);
  driver::StackActivity stack(context);
  driver::testing::FakeRadio radio;
  driver::SdpServer server(context, stack, radio);

  // The program's SDP request: the device's address, 16 zeros, and "ask for the name too".
  std::vector<std::uint8_t> request = {0x56, 0x34, 0x12, 0x3A, 0x0A, 0x00};
  request.resize(23, 0);
  request[22] = 1;
  server.Request(request);
  const driver::BD_ADDR device = radio.queries.at(0);

  const bluez::SdpQueryResult result = AskDevice(input);
  driver::ServiceAnswer answer{result.status, std::string(input.begin(), input.end()),
                               result.records};
  radio.service_listener->ServicesFound(device, answer);

  std::vector<std::uint8_t> stream;
  for (const auto& message : output.to_program) stream.insert(stream.end(), message.begin(), message.end());

  C99Framer framer;
  std::size_t next = 0;
  std::span<const std::uint8_t> rest(stream);
  while (!rest.empty()) {
    C99Framer::Step step = framer.Take(rest);
    Check(!framer.Refused());
    rest = rest.subspan(step.taken);
    if (!step.message) continue;
    Check(next < output.to_program.size());
    const auto& built = output.to_program[next++];
    Check(ReadC99Header(step.message.get()).length + kC99HeaderSize == built.size());
    Check(std::equal(built.begin(), built.end(), step.message.get()));
  }
  Check(framer.ExpectHeader() && next == output.to_program.size());
  return 0;
}

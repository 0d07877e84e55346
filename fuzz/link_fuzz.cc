// The driver's byte stream as the reader cuts it and the dispatcher routes it: arbitrary bytes
// go through the framing in pieces of a size taken from the first byte, and every complete
// message is dispatched to handlers that read everything they are handed.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "link/c99_dispatcher.h"
#include "link/c99_framer.h"

namespace vornik {
namespace {

// Touches every byte a handler is given, so that a span reaching beyond its message shows.
class ReadingHandlers final : public C99Handlers {
 public:
  bool IsTestWindowVisible() const override { return true; }
  void HandleTestMessage(std::span<const std::uint8_t> message) override { Read(message); }
  void DispatchResponse(std::span<const std::uint8_t> message) override { Read(message); }
  void InquiryResult(std::span<const std::uint8_t> event) override { Read(event); }
  void RemoteNameRequest(const std::optional<RemoteNameReply>& reply) override {
    if (reply) Read(reply->name);
  }
  void LocalNameReply(std::string_view utf8_name) override { Read(utf8_name); }
  void RevisionReply(std::string_view text) override { Read(text); }

 private:
  void Read(std::span<const std::uint8_t> bytes) {
    for (const std::uint8_t byte : bytes) sum_ = sum_ + byte;
  }
  void Read(std::string_view text) {
    Read(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  }

  volatile unsigned sum_ = 0;
};

}  // namespace
}  // namespace vornik

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vornik;
  if (size == 0) return 0;
  const std::size_t piece = data[0] % 64 + 1;
  std::span<const std::uint8_t> rest(data + 1, size - 1);
  C99Framer framer;
  ReadingHandlers handlers;
  while (!rest.empty() && !framer.Refused()) {
    C99Framer::Step step = framer.Take(rest.first(std::min(piece, rest.size())));
    rest = rest.subspan(step.taken);
    if (step.message) TlIncomingData(std::move(step.message), handlers);
  }
  return 0;
}

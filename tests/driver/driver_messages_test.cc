// The driver's message builders against the program's own framer: whatever a remote device
// sends, each built message is one whole message to the program, its lengths match its bytes,
// and its texts stay valid UTF-8.

#include "driver/driver_messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/c99_wire.h"
#include "link/c99_framer.h"
#include "platform/codepage.h"

namespace vornik::driver {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Every built message in these tests carries this one address.
const BD_ADDR kDevice = {0x56, 0x34, 0x12, 0x3A, 0x0A, 0x00};

// Cuts `bytes` with the program's framer; fails the test when the framer refuses them or bytes
// are left over.
std::vector<Bytes> ProgramCuts(const Bytes& bytes) {
  // NeedToRead is sampled before Take. If Take then consumes nothing while the framer still wants
  // bytes, the loop breaks instead of spinning, and the leftover fails the rest.empty() check.
  // Each message is copied as its header plus the big-endian length read from header bytes 2 and
  // 3, so a copy holds exactly the bytes the framer took as one message.
  C99Framer framer;
  std::vector<Bytes> messages;
  std::span<const std::uint8_t> rest(bytes);
  while (!rest.empty() && !framer.Refused()) {
    const std::size_t need = framer.NeedToRead();
    C99Framer::Step step = framer.Take(rest);
    rest = rest.subspan(step.taken);
    if (step.message) {
      const std::size_t length = ReadBe16(step.message.get() + 2);
      messages.emplace_back(step.message.get(), step.message.get() + kC99HeaderSize + length);
    }
    if (step.taken == 0 && need != 0) break;
  }
  EXPECT_FALSE(framer.Refused());
  EXPECT_TRUE(rest.empty()) << rest.size() << " bytes left over";
  return messages;
}

// The text fields of a service-found payload from offset 30 on, each up to its NUL.
std::vector<std::string> TextFields(const Bytes& message, std::size_t count) {
  std::vector<std::string> texts;
  // Each field is a 2-byte big-endian length followed by that many bytes, and only the part before
  // the first NUL is kept. With count 2, as in KeepsShortTextsWhole, the name and then the
  // description are read.
  std::size_t at = kC99HeaderSize + 30;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t length = ReadBe16(message.data() + at);
    at += 2;
    const std::string field(message.begin() + static_cast<std::ptrdiff_t>(at),
                            message.begin() + static_cast<std::ptrdiff_t>(at + length));
    texts.push_back(field.substr(0, field.find('\0')));
    at += length + (i == 2 ? 6 : 0);  // the HCRP PSMs come after the third text
  }
  return texts;
}

struct TextCase {
  const char* what;
  std::uint16_t type;
  std::string text;
};

// Gives Google Test the short case name to print, instead of a text of up to 65500 bytes.
void PrintTo(const TextCase& c, std::ostream* out) { *out << c.what; }

class ServiceFoundTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(ServiceFoundTextTest, IsOneWholeMessageWithValidUtf8Prefixes) {
  const TextCase& c = GetParam();
  ServiceRecord record;
  record.type = c.type;
  record.name = record.description = record.provider = c.text;
  // An HCRP record carries three more texts, so six fields are checked instead of three.
  if (c.type == kServiceTypeHcrp) record.hcrp_texts = {c.text, c.text, c.text};
  const Bytes message = ServiceFound(kDevice, record);

  // The payload must stay below the length the program's framer refuses, or the framer would
  // reject the message.
  ASSERT_LT(message.size() - kC99HeaderSize, kC99RefusedLength);
  const std::vector<Bytes> cut = ProgramCuts(message);
  ASSERT_EQ(cut.size(), 1u);
  EXPECT_EQ(cut[0], message);
  // Each kept text must be non-empty, must start the remote text, and must convert from UTF-8. A
  // failed conversion means the cut fell inside a multi-byte character.
  for (const std::string& text : TextFields(message, c.type == kServiceTypeHcrp ? 6 : 3)) {
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(c.text.compare(0, text.size(), text), 0) << "not a prefix of the remote text";
    EXPECT_TRUE(Utf8ToUtf16(text).has_value()) << "cut inside a character";
  }
}

// The four cases cover 5000 bytes, three texts of 65500 bytes (196500 bytes together, far beyond a
// 16-bit length), 6000 bytes of two-byte characters, and six HCRP texts.
INSTANTIATE_TEST_SUITE_P(
    RemoteTexts, ServiceFoundTextTest,
    ::testing::Values(TextCase{"name_of_5_kb", kServiceTypeRfcomm, std::string(5000, 'n')},
                      TextCase{"name_wrapping_16_bits", kServiceTypeRfcomm,
                               std::string(65500, 'w')},
                      TextCase{"umlauts_only", kServiceTypeUnknown, [] {
                                 std::string text;
                                 // 3000 two-byte sequences make 6000 bytes, so any cut at an odd
                                 // offset would split a character.
                                 for (int i = 0; i < 3000; ++i) text += "\xC3\xA4";
                                 return text;
                               }()},
                      TextCase{"six_long_hcrp_texts", kServiceTypeHcrp, std::string(2000, 'h')}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(ServiceFoundTest, KeepsShortTextsWhole) {
  ServiceRecord record;
  record.type = kServiceTypeRfcomm;
  record.name = "Serieller Anschluss \xC3\xA4";
  record.description = "COM";
  const Bytes message = ServiceFound(kDevice, record);
  EXPECT_EQ(TextFields(message, 2), (std::vector<std::string>{record.name, "COM"}));
}

TEST(RemoteNameCompleteTest, CutsALongNameOnACharacterBoundary) {
  // The two-byte character sits at bytes 247 and 248, and 'b' at 249. Only the 247 'a's may
  // survive: the character is dropped whole rather than split, and everything after it goes too.
  const std::string name = std::string(247, 'a') + "\xC3\xA4" + "b";
  const Bytes message = RemoteNameComplete(kHciSuccess, kDevice, name);

  ASSERT_EQ(ProgramCuts(message).size(), 1u);
  // The name field starts after the header, two more bytes, one byte for the status and six for
  // the address, in the order the arguments are passed.
  const std::size_t field = kC99HeaderSize + 2 + 1 + 6;
  ASSERT_EQ(message.size(), field + kHciNameLength);
  const std::string kept(message.begin() + field, message.end());
  EXPECT_EQ(kept.substr(0, kept.find('\0')), std::string(247, 'a'));
}

TEST(HciEventTest, ParameterLengthMatchesTheBytesThatFollow) {
  // The parameter length is a single byte. For 256 and 1000 the check can hold only if the builder
  // shortens the parameters to what that byte can announce.
  for (const std::size_t size : {0u, 200u, 255u, 256u, 1000u}) {
    const Bytes parameters(size, 0x41);
    const Bytes message = HciEvent(kEventCommandComplete, parameters);
    ASSERT_EQ(ProgramCuts(message).size(), 1u) << size;
    EXPECT_EQ(message.size(), kC99HeaderSize + 2 + message[kC99HeaderSize + 1]) << size;
  }
}

TEST(MakeMessageTest, NeverAnnouncesALengthTheProgramRefuses) {
  // The sizes are empty, just below the refused length, at it, and 70000. For the last two, the
  // framer's acceptance and the matching length both require the payload to be cut.
  for (const std::size_t size : {std::size_t{0}, kC99RefusedLength - 1, kC99RefusedLength, std::size_t{70000}}) {
    const Bytes payload(size, 0x42);
    const Bytes message = MakeMessage(C99OC_TEXT_MESSAGE, payload);
    const std::vector<Bytes> cut = ProgramCuts(message);
    ASSERT_EQ(cut.size(), 1u) << size;
    EXPECT_EQ(message.size(), kC99HeaderSize + ReadBe16(message.data() + 2)) << size;
  }
}

}  // namespace
}  // namespace vornik::driver

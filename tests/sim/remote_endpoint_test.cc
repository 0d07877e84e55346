#include "sim/remote_endpoint.h"

#include <gtest/gtest.h>

#include <string>

namespace vornik::sim {
namespace {

std::string Feed(RemoteEndpoint& endpoint, std::string_view bytes) {
  const std::vector<std::uint8_t> answer =
      endpoint.Receive({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  return {answer.begin(), answer.end()};
}

struct Exchange {
  const char* sent;
  const char* answer;
};

// One modem session, step by step: each line is what the application writes and what comes back.
TEST(ModemEndpointTest, AnswersCommandsAndEchoesOnlineData) {
  ModemEndpoint modem("Dial-up networking");
  const Exchange session[] = {
      {"AT\r", "AT\r\r\nOK\r\n"},
      {"at", "at"},  // echoed as typed, answered at the end of the line
      {"i\r", "i\r\r\nDial-up networking\r\n\r\nOK\r\n"},
      {"ATE0\r", "ATE0\r\r\nOK\r\n"},
      {"hello\r", "\r\nERROR\r\n"},
      {"ATO\r", "\r\nNO CARRIER\r\n"},
      {"ATDT*99#\r", "\r\nCONNECT 115200\r\n"},
      {"data+1", "data+1"},
      {"++", ""},
      {"+", "\r\nOK\r\n"},
      {"ATO\r", "\r\nCONNECT 115200\r\n"},
      {"x", "x"},
      {"+++", "\r\nOK\r\n"},
      {"ATH\r", "\r\nOK\r\n"},
      {"ATO\r", "\r\nNO CARRIER\r\n"},
  };
  for (const Exchange& step : session) EXPECT_EQ(Feed(modem, step.sent), step.answer) << step.sent;
}

TEST(RemoteEndpointTest, EchoSendsBackAndSinkSwallows) {
  ScenarioService service;
  service.behaviour = ServiceBehaviour::kEcho;
  EXPECT_EQ(Feed(*MakeRemoteEndpoint(service), "\x01\xFFz"), "\x01\xFFz");
  service.behaviour = ServiceBehaviour::kSink;
  EXPECT_EQ(Feed(*MakeRemoteEndpoint(service), "print me"), "");
}

}  // namespace
}  // namespace vornik::sim

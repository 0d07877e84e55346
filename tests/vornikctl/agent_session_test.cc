/*
 * Tests AgentSession, which prints a prompt to its stream for each PIN or authorization request
 * and turns the next typed line into a call on the client. FakeVornikClient records each call as
 * text. Requests queue so that only one is shown at a time, and ending the shown one prompts the
 * next. An unclear answer, or a PIN the program rejects as invalid, is asked again, while an error
 * marking the request unknown closes it.
 */
#include "vornikctl/agent_session.h"

#include <gtest/gtest.h>

#include <sstream>

#include "vornikctl/fake_vornik_client.h"

namespace vornik::ctl {
namespace {

using Kind = AgentRequest::Kind;

const std::string kNokiaPrompt = "Nokia 6310i möchte mit Ihnen eine PIN austauschen.\nPIN: ";

AgentRequest Pin(std::uint32_t id, std::string name = "Nokia 6310i") {
  // A PIN request carries kind, id, device address and device name; an empty name makes the prompt
  // show the address instead.
  return {Kind::kPin, id, "00-02-EE-51-C4-A1", std::move(name)};
}

AgentRequest Authorization(std::uint32_t id) { return {Kind::kAuthorization, id, "00-10-DC-E9-6F-03", "Notebook Anna"}; }

class AgentSessionTest : public ::testing::Test {
 protected:
  FakeVornikClient client_;
  std::ostringstream out_;
  AgentSession session_{client_, out_};
};

TEST_F(AgentSessionTest, AnswersEachKindOfRequestWithTheLineTyped) {
  struct Case {
    AgentRequest request;
    std::string line;
    std::string prompt;
    std::string call;
  };
  // An empty line refuses the PIN rather than sending it, and the yes or no answers to an
  // authorization become the 1 or 0 flag of Authorize.
  const Case cases[] = {
      {Pin(1), "1234", kNokiaPrompt, "AnswerPin 1 1234"},
      {Pin(2), "", kNokiaPrompt, "RefusePin 2"},
      {Pin(3, ""), "Bär1",
       "00-02-EE-51-C4-A1 (Name nicht vorhanden) möchte mit Ihnen eine PIN austauschen.\nPIN: ", "AnswerPin 3 Bär1"},
      {Authorization(4), "ja",
       "Das Gerät Notebook Anna möchte mit Ihnen eine Verbindung aufbauen.\nVerbindung annehmen? (ja/nein): ",
       "Authorize 4 1"},
      {Authorization(5), "N",
       "Das Gerät Notebook Anna möchte mit Ihnen eine Verbindung aufbauen.\nVerbindung annehmen? (ja/nein): ",
       "Authorize 5 0"},
  };
  for (const Case& test : cases) {
    // Output and recorded calls are reset for each case, so each case checks exactly one prompt
    // and one call.
    out_.str("");
    client_.calls.clear();
    session_.Requested(test.request);
    EXPECT_EQ(out_.str(), test.prompt);
    session_.Line(test.line);
    EXPECT_EQ(client_.calls, std::vector<std::string>{test.call});
  }
}

TEST_F(AgentSessionTest, RequestsAreShownOneAfterAnotherAndAnEndedOneIsDropped) {
  session_.Requested(Pin(1));
  session_.Requested(Authorization(2));
  session_.Requested(Pin(3, "T68i"));
  EXPECT_EQ(out_.str(), kNokiaPrompt);

  session_.RequestEnded(2);  // waiting, not shown: goes silently
  session_.RequestEnded(1);  // shown: the next one is asked
  // The shown request's pending line is closed with a newline before the end notice, then the
  // third request is prompted; the second never appears.
  EXPECT_EQ(out_.str(), kNokiaPrompt + "\nDie Anfrage wurde beendet.\nT68i möchte mit Ihnen eine PIN austauschen.\nPIN: ");
  session_.Line("0000");
  EXPECT_EQ(client_.calls, std::vector<std::string>{"AnswerPin 3 0000"});

  session_.Line("9999");  // nothing open
  session_.RequestEnded(3);
  // Ending the already answered request makes no further call.
  EXPECT_EQ(client_.calls.size(), 1u);
}

TEST_F(AgentSessionTest, AnUnclearAnswerOrARefusedPinIsAskedAgain) {
  session_.Requested(Authorization(1));
  // An answer that is neither yes nor no makes no call, and the request stays open for the next
  // line.
  session_.Line("vielleicht");
  EXPECT_TRUE(client_.calls.empty());
  session_.Line("j");
  EXPECT_EQ(client_.calls, std::vector<std::string>{"Authorize 1 1"});

  out_.str("");
  // The fake answers the first AnswerPin with an invalid-argument error; the session prints the
  // message and shows the same prompt again, and the second attempt is sent.
  client_.answers["AnswerPin"] = {CallStatus::ProgramError(kErrorInvalidArgs, "Ungültiger Wert: pin")};
  session_.Requested(Pin(2));
  session_.Line("12345678901234567");
  session_.Line("1234");
  EXPECT_EQ(out_.str(), kNokiaPrompt + "Ungültiger Wert: pin\n" + kNokiaPrompt);
  EXPECT_EQ(client_.calls.back(), "AnswerPin 2 1234");
}

TEST_F(AgentSessionTest, ARequestAnsweredElsewhereIsNotAskedAgain) {
  // This error ends the request: its message is printed with no new prompt, and a further line
  // makes no call.
  client_.answers["AnswerPin"] = {
      CallStatus::ProgramError("de.vornik.Vornik1.Error.UnknownRequest", "Diese Anfrage ist beantwortet oder unbekannt.")};
  session_.Requested(Pin(1));
  session_.Line("1234");
  EXPECT_EQ(out_.str(), kNokiaPrompt + "Diese Anfrage ist beantwortet oder unbekannt.\n");
  session_.Line("5678");
  EXPECT_EQ(client_.calls.size(), 1u);
}

}  // namespace
}  // namespace vornik::ctl

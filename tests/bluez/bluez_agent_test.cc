/*
 * These tests run BluezAgent against the mocked daemon. The agent registers as the daemon's
 * default agent and hands PIN, passkey, confirmation and service-connection questions to an
 * AgentQuestions implementation. The daemon records each reply it gets as a text line, and the
 * tests compare those lines. HeldQuestions keeps every question together with its answer callback,
 * so a test decides when and how to answer while RunUntil drives the bus. The cases cover checking
 * typed answers, a cancel, an agent that ends, devices of another adapter, and a caller that is
 * not the daemon.
 */
#include "bluez/bluez_agent.h"

#include <gtest/gtest.h>

#include <optional>

#include "bluez/bluez_bus.h"
#include "bluez/mock_daemon_test.h"

namespace vornik::bluez {
namespace {

// The driver's side as the test plays it: every question is kept for the test to answer.
class HeldQuestions final : public AgentQuestions {
 public:
  // The answer callback is stored instead of being called, so the daemon's call stays unanswered
  // until the test invokes it.
  void TypingAsked(const driver::BD_ADDR& address, TypedAnswer answer) override {
    typing.emplace_back(address, std::move(answer));
  }
  void ConnectionAsked(const driver::BD_ADDR& address, const std::string& uuid, Verdict verdict) override {
    connections.push_back({address, uuid, std::move(verdict)});
  }
  // Counts the driver being told that the open questions are over, whatever their number.
  void QuestionsCancelled() override { ++cancelled; }

  struct Connection {
    driver::BD_ADDR address;
    std::string uuid;
    Verdict verdict;
  };
  std::vector<std::pair<driver::BD_ADDR, TypedAnswer>> typing;
  std::vector<Connection> connections;
  int cancelled = 0;
};

// The address bytes are stored last byte first, so the device path names them in reverse.
constexpr driver::BD_ADDR kPhone = {0x56, 0x34, 0x12, 0x3A, 0x0A, 0x00};  // 00:0A:3A:12:34:56
constexpr const char* kPhonePath = "/org/bluez/hci0/dev_00_0A_3A_12_34_56";

class BluezAgentTest : public MockDaemonTest {
 protected:
  void SetUp() override {
    MockDaemonTest::SetUp();
    if (HasFatalFailure()) return;
    AddAdapterWithPhone();
    // This path test decides which devices belong to us: a question about a device outside
    // /org/bluez/hci0/ is refused without reaching questions_.
    agent_ = std::make_unique<BluezAgent>(bus_->connection(), questions_, [](const std::string& path) {
      return path.starts_with("/org/bluez/hci0/");
    });
    // Registering takes bus round trips, so the tests wait for it before the daemon asks anything.
    ASSERT_TRUE(RunUntil([&] { return agent_->registered(); }));
  }


  // It waits until at least as many answers as expected have arrived and then compares the whole
  // list. For example, two answers where one was expected, or one wrong line, fails the check.
  bool AnswersAre(const std::vector<std::string>& expected) {
    return RunUntil([&] { return daemon_.AgentAnswers().size() >= expected.size(); }) &&
           daemon_.AgentAnswers() == expected;
  }

  HeldQuestions questions_;
  std::unique_ptr<BluezAgent> agent_;
};

TEST_F(BluezAgentTest, IsTheDefaultAgentAndRegistersAgainWithADaemonThatReturns) {
  // The daemon identifies its default agent by the caller's unique bus name together with the
  // agent's object path.
  const std::pair<std::string, std::string> us{bus_->connection().getUniqueName(), kAgentPath};
  EXPECT_EQ(daemon_.DefaultAgent(), us);

  ASSERT_TRUE(daemon_.StopDaemon());
  // The agent notices the daemon leaving and counts itself unregistered; when the daemon returns,
  // it registers again under the same name and path.
  ASSERT_TRUE(RunUntil([&] { return !agent_->registered(); }));
  ASSERT_TRUE(daemon_.StartDaemon());
  ASSERT_TRUE(RunUntil([&] { return agent_->registered(); }));
  EXPECT_EQ(daemon_.DefaultAgent(), us);
}

struct TypingCase {
  const char* name;
  const char* method;
  std::uint32_t passkey;  // shown by the daemon, for RequestConfirmation
  std::optional<std::string> typed;
  std::string answer;  // after the device's path
};

class BluezAgentTypingTest : public BluezAgentTest, public ::testing::WithParamInterface<TypingCase> {};

TEST_P(BluezAgentTypingTest, TheTypedAnswerGoesBackToTheDaemon) {
  const TypingCase& param = GetParam();
  const std::string method = param.method;
  if (method == "RequestPinCode") daemon_.AskPinCode(kPhonePath);
  if (method == "RequestPasskey") daemon_.AskPasskey(kPhonePath);
  if (method == "RequestConfirmation") daemon_.AskConfirmation(kPhonePath, param.passkey);
  ASSERT_TRUE(RunUntil([&] { return questions_.typing.size() == 1; }));
  EXPECT_EQ(questions_.typing[0].first, kPhone);
  // The daemon's call is still pending here, because HeldQuestions has not answered it.
  EXPECT_TRUE(daemon_.AgentAnswers().empty());  // the daemon waits for the answer

  // std::nullopt plays a refusal, and a string plays what was typed.
  questions_.typing[0].second(param.typed);
  EXPECT_TRUE(AnswersAre({method + " " + kPhonePath + " " + param.answer})) << daemon_.AgentAnswers()[0];
}

// Worked cases: a PIN of 16 characters passes, 17 or none is rejected. The passkey "012345" goes
// back as the number 12345, and "1000000" is too large. "004711" confirms the shown 4711 because
// it is read as a number, while "4712" does not.
INSTANTIATE_TEST_SUITE_P(
    Questions, BluezAgentTypingTest,
    ::testing::Values(
        TypingCase{"Pin", "RequestPinCode", 0, "1234", "pin 1234"},
        TypingCase{"PinOfSixteenBytes", "RequestPinCode", 0, "0123456789abcdef", "pin 0123456789abcdef"},
        TypingCase{"PinRefused", "RequestPinCode", 0, std::nullopt, "error org.bluez.Error.Rejected"},
        TypingCase{"PinEmpty", "RequestPinCode", 0, "", "error org.bluez.Error.Rejected"},
        TypingCase{"PinTooLong", "RequestPinCode", 0, "0123456789abcdefg", "error org.bluez.Error.Rejected"},
        TypingCase{"Passkey", "RequestPasskey", 0, "012345", "passkey 12345"},
        TypingCase{"PasskeyTooLarge", "RequestPasskey", 0, "1000000", "error org.bluez.Error.Rejected"},
        TypingCase{"PasskeyNotANumber", "RequestPasskey", 0, "12a", "error org.bluez.Error.Rejected"},
        TypingCase{"ConfirmedByTheShownNumber", "RequestConfirmation", 4711, "004711", "confirmed"},
        TypingCase{"AnotherNumberConfirmsNothing", "RequestConfirmation", 4711, "4712",
                   "error org.bluez.Error.Rejected"},
        TypingCase{"ConfirmationRefused", "RequestConfirmation", 4711, std::nullopt,
                   "error org.bluez.Error.Rejected"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BluezAgentTest, ConnectionsToOurServicesAreAskedAboutWithTheirService) {
  // The same service is asked about twice, once in upper and once in lower case; both questions
  // reach the driver.
  daemon_.AskAuthorizeService(kPhonePath, "00001101-0000-1000-8000-00805F9B34FB");
  daemon_.AskAuthorizeService(kPhonePath, "00001101-0000-1000-8000-00805f9b34fb");
  ASSERT_TRUE(RunUntil([&] { return questions_.connections.size() == 2; }));
  EXPECT_EQ(questions_.connections[0].address, kPhone);
  // The first question, sent in upper case, reaches the driver in lower case.
  EXPECT_EQ(questions_.connections[0].uuid, "00001101-0000-1000-8000-00805f9b34fb");
  // Each verdict becomes the daemon's reply as soon as it is given, so the answers appear in the
  // order the verdicts were given.
  questions_.connections[0].verdict(true);
  EXPECT_TRUE(AnswersAre({std::string("AuthorizeService ") + kPhonePath + " authorized"}));
  questions_.connections[1].verdict(false);
  EXPECT_TRUE(AnswersAre({std::string("AuthorizeService ") + kPhonePath + " authorized",
                          std::string("AuthorizeService ") + kPhonePath + " error org.bluez.Error.Rejected"}));
}

TEST_F(BluezAgentTest, CancelEndsTheOpenQuestions) {
  daemon_.AskPinCode(kPhonePath);
  ASSERT_TRUE(RunUntil([&] { return questions_.typing.size() == 1; }));
  // The cancel first ends the open PIN call with Canceled, and only then is the Cancel call itself
  // answered, as the expected order shows.
  daemon_.TellAgent("Cancel");
  ASSERT_TRUE(RunUntil([&] { return questions_.cancelled == 1; }));
  const std::vector<std::string> cancelled = {
      std::string("RequestPinCode ") + kPhonePath + " error org.bluez.Error.Canceled", "Cancel done"};
  EXPECT_TRUE(AnswersAre(cancelled));

  // The driver's answer that comes too late goes nowhere.
  questions_.typing[0].second("1234");
  daemon_.TellAgent("Cancel");  // nothing open: the driver is not told again
  // The third answer is the second Cancel's own reply; the late "1234" added no line.
  EXPECT_TRUE(RunUntil([&] { return daemon_.AgentAnswers().size() == 3; }));
  EXPECT_EQ(questions_.cancelled, 1);
}

TEST_F(BluezAgentTest, AnAgentThatEndsRefusesWhatIsStillOpen) {
  daemon_.AskPinCode(kPhonePath);
  ASSERT_TRUE(RunUntil([&] { return questions_.typing.size() == 1; }));
  // Destroying the agent refuses the question still open, instead of leaving the daemon waiting.
  agent_.reset();
  EXPECT_TRUE(AnswersAre({std::string("RequestPinCode ") + kPhonePath + " error org.bluez.Error.Rejected"}));
  questions_.typing[0].second("1234");  // reaches nobody
  // Its unregistering may reach the daemon after the refusal.
  EXPECT_TRUE(testing::Eventually([&] { return daemon_.DefaultAgent().second.empty(); }));
}

TEST_F(BluezAgentTest, QuestionsAboutAnotherAdaptersDevicesAreRefused) {
  daemon_.AddAdapter("hci1", "Zweite");
  const std::string other = daemon_.AddDevice("hci1", "00:0A:3A:12:34:56", "Handy");
  daemon_.AskPinCode(other);
  ASSERT_TRUE(AnswersAre({"RequestPinCode " + other + " error org.bluez.Error.Rejected"}));
  EXPECT_TRUE(questions_.typing.empty());
}

TEST_F(BluezAgentTest, OnlyTheDaemonIsAnswered) {
  // Another program on the bus pretends to be the daemon; the test runs its connection too.
  auto stranger = sdbus::createSystemBusConnection();
  // The stranger calls the agent's object directly, at our connection's unique name.
  auto agent = sdbus::createProxy(*stranger, bus_->connection().getUniqueName(), kAgentPath);
  agent->finishRegistration();
  std::optional<std::string> error;
  agent->callMethodAsync("RequestPinCode")
      .onInterface("org.bluez.Agent1")
      .withArguments(sdbus::ObjectPath(kPhonePath))
      .uponReplyInvoke([&](const sdbus::Error* failure, const std::string& /*pin*/) {
        error = failure != nullptr ? failure->getName() : "";
      });
  ASSERT_TRUE(RunUntil([&] {
    // The stranger's connection has no loop of its own, so its pending messages are drained on
    // every turn to let the reply callback run.
    while (stranger->processPendingRequest()) {
    }
    return error.has_value();
  }));
  // The caller is refused, and the driver is never asked.
  EXPECT_EQ(*error, "org.bluez.Error.Rejected");
  EXPECT_TRUE(questions_.typing.empty());
}

}  // namespace
}  // namespace vornik::bluez

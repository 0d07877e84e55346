// The radio of a card whose module does not answer: a search finds nothing, and names, services,
// pairings and channels fail as with a device that does not answer, each after the call.
#include "bluez/absent_radio.h"

#include <gtest/gtest.h>

#include <vector>

#include "bluez/bluez_radio.h"
#include "bluez/recording_channels.h"
#include "driver/driver_messages.h"

namespace vornik::bluez {
namespace {

constexpr driver::BD_ADDR kPhone = {0x56, 0x34, 0x12, 0x3A, 0x0A, 0x00};

// The fixture is the radio's own discovery, service and pairing listener, inheriting them
// privately so the answers reach it only through the radio; channel ends go to channels_ instead.
class AbsentRadioTest : public ::testing::Test,
                        private driver::DiscoveryListener,
                        private driver::ServiceListener,
                        private driver::PairingListener {
 protected:
  // Every listener is attached before any test body runs, so nothing the radio reports can be
  // lost.
  AbsentRadioTest() {
    radio_.Attach(static_cast<driver::DiscoveryListener&>(*this));
    radio_.Attach(static_cast<driver::ServiceListener&>(*this));
    radio_.Attach(static_cast<driver::PairingListener&>(*this));
    radio_.Attach(channels_);
  }
  // Runs what is due now: the answers that follow a call.
  void Later() { clock_.AdvanceTo(clock_.now()); }

  // clock_ must stay declared before radio_: members are built in declaration order, and radio_ is
  // constructed from clock_.
  driver::VirtualClock clock_;
  AbsentRadio radio_{clock_};
  RecordingChannels channels_;
  int inquiries_ended_ = 0;
  std::vector<int> found_;
  std::vector<std::uint8_t> statuses_;  // of names, service queries and pairings, in order

 private:
  void DevicesFound(std::span<const driver::FoundDevice> devices) override { found_.push_back(int(devices.size())); }
  void InquiryEnded() override { ++inquiries_ended_; }
  void NameResolved(const driver::BD_ADDR& /*address*/, std::uint8_t status, const std::string& /*name*/) override {
    statuses_.push_back(status);
  }
  void ServicesFound(const driver::BD_ADDR& /*address*/, const driver::ServiceAnswer& answer) override {
    // A device that does not answer has no service name, so an answer that carries one is wrong.
    EXPECT_FALSE(answer.name.has_value());
    statuses_.push_back(static_cast<std::uint8_t>(answer.status));
  }
  // Pairing with an absent radio must end with a status; a PIN question would mean it pretended to
  // reach the device.
  void PinRequested(const driver::BD_ADDR& /*address*/) override { ADD_FAILURE() << "a PIN asked for"; }
  void PairingEnded(const driver::BD_ADDR& /*address*/, std::uint8_t status, const driver::LinkKey& /*key*/,
                    const std::string& /*name*/) override {
    statuses_.push_back(status);
  }
  void AuthorizationRequested(const driver::BD_ADDR& /*address*/, std::uint16_t /*id*/) override {}
};

TEST_F(AbsentRadioTest, SaysWhyInItsFirmwareTextAndHasNoAddress) {
  radio_.SetWhy("Kein Adapter: der Bluetooth-Adapter ist ausgeschaltet");
  EXPECT_EQ(radio_.Local().firmware, "Kein Adapter: der Bluetooth-Adapter ist ausgeschaltet");
  EXPECT_EQ(radio_.Local().revision, kBluezRevision);
  EXPECT_EQ(radio_.Local().address, driver::BD_ADDR{});
}

TEST_F(AbsentRadioTest, ASearchRunsItsLengthAndFindsNothing) {
  // The length is in clock units: starting at time 0, the end is due exactly at 5000 and not one
  // unit earlier.
  radio_.StartInquiry(5000);
  clock_.AdvanceTo(4999);
  EXPECT_EQ(inquiries_ended_, 0);
  clock_.AdvanceTo(5000);
  EXPECT_EQ(inquiries_ended_, 1);
  EXPECT_TRUE(found_.empty());

  // One cancelled, or dropped with everything at a reset, never ends.
  radio_.StartInquiry(5000);
  radio_.CancelInquiry();
  radio_.StartInquiry(5000);
  radio_.Reset();
  // The two later searches would have been due at 10000 at most, so 20000 is past both; the count
  // stays at the first search's 1.
  clock_.AdvanceTo(20000);
  EXPECT_EQ(inquiries_ended_, 1);
}

TEST_F(AbsentRadioTest, NamesServicesAndPairingsFailAfterTheCallAsWithADeviceThatDoesNotAnswer) {
  radio_.RequestName(kPhone);
  radio_.QueryServices(kPhone);
  radio_.Pair(kPhone);
  // During the calls nothing is reported yet; the answers wait until the clock runs what is due.
  EXPECT_TRUE(statuses_.empty());
  Later();
  // There is one answer per call, each kHciPageTimeout, in the order of the calls.
  EXPECT_EQ(statuses_, (std::vector<std::uint8_t>(3, driver::kHciPageTimeout)));
}

TEST_F(AbsentRadioTest, ChannelsFailAfterTheCallUnlessClosedBefore) {
  const driver::ChannelId first = radio_.OpenChannel({kPhone, {driver::kRfcommPsm, 3, {}}});
  const driver::ChannelId second = radio_.OpenChannel({kPhone, {driver::kRfcommPsm, 4, {}}});
  EXPECT_NE(first, second);
  // A channel still opening cannot take data.
  EXPECT_FALSE(radio_.CanSend(first));
  // Closing before its failure is due drops that failure, so only the first channel is reported.
  radio_.CloseChannel(second);
  EXPECT_TRUE(channels_.ended.empty());
  Later();
  ASSERT_EQ(channels_.ended.size(), 1u);
  EXPECT_EQ(channels_.ended[0].id, first);
  EXPECT_EQ(channels_.ended[0].how, driver::ChannelEnd::kFailed);
  EXPECT_EQ(channels_.ended[0].status, driver::kHciPageTimeout);

  // A reset drops the channel and name answers still due, as it drops a running search.
  radio_.OpenChannel({kPhone, {driver::kRfcommPsm, 3, {}}});
  radio_.RequestName(kPhone);
  radio_.Reset();
  Later();
  EXPECT_EQ(channels_.ended.size(), 1u);
  EXPECT_TRUE(statuses_.empty());
}

}  // namespace
}  // namespace vornik::bluez

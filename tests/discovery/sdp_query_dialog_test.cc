/*
 * Tests the service-query dialog TFSDP2 against fake loop, UI, clock and environment objects and a
 * recording driver. Each test starts a query with StartQuery, feeds it raw byte messages through
 * DispatchResponse, and then checks the dialog's controls, the device's service list, the commands
 * the driver recorded and the beep count. A query either shows the dialog or runs hidden,
 * depending on its second argument and on whether the main window is visible. Only messages that
 * arrive during a running query for the queried address change anything.
 */
#include "discovery/sdp_query_dialog.h"

#include <gtest/gtest.h>

#include "discovery/date_time.h"
#include "discovery/discovery_fakes.h"
#include "discovery/environment.h"
#include "link/text_converter.h"
#include "platform/codepage.h"
#include "platform/fake_event_loop.h"
#include "platform/fake_local_clock.h"
#include "sdp/service_found_builder.h"
#include "ui/fake_ui_services.h"

namespace vornik {
namespace {

// Builds a completion message: a four-byte header, four zero bytes, the six address bytes and the
// status high byte first. The fourth header byte, 0x0C, matches the 12 bytes after the header (4 +
// 6 + 2); status 0x42, for example, ends the message with 0x00, 0x42.
std::vector<std::uint8_t> Complete(const BD_ADDR& address, std::uint16_t status) {
  std::vector<std::uint8_t> message = {0x04, 0x01, 0x00, 0x0C, 0, 0, 0, 0};
  message.insert(message.end(), address.begin(), address.end());
  message.push_back(static_cast<std::uint8_t>(status >> 8));
  message.push_back(static_cast<std::uint8_t>(status));
  return message;
}

// Builds a service-found report for the 0x1101 UUID; the one-byte channel number is appended only
// for type 1, so reports of other types are one byte shorter.
std::vector<std::uint8_t> Found(const BD_ADDR& address, std::string_view name,
                                std::uint16_t type = 1, std::uint8_t scn = 1) {
  ServiceFoundBuilder payload;
  payload.Fixed(1, address, UuidFrom16(0x1101), 3, type, name);
  if (type == 1) payload.U8(scn);
  return payload.Message();
}

class SdpQueryTest : public ::testing::Test {
 protected:
  // Returns the entry stored in the environment, not the temporary passed in, so tests see the
  // services the dialog writes into it.
  TDeviceInfo& AddDevice() {
    environment_.AddOrUpdateDevice(vornik::Found(1));
    return *environment_.FindDevice(Address(1));
  }

  FakeEventLoop loop_;
  FakeUiServices ui_;
  TextConverter converter_{false, ui_};
  // A fixed local time lets the service timestamps be compared with clock_.Now().
  FakeLocalClock clock_{{2026, 12, 15, 7, 30, 5}};
  PageControl pages_;
  // Members are built in declaration order, so everything sdp_ takes a reference or pointer to is
  // declared before it.
  TEnvironment environment_{PlainEnvironment(loop_, ui_, pages_)};
  RecordingDriver driver_;
  // Read by the lambda at each query, so a test can hide the main window between queries.
  bool main_visible_ = true;
  // Counts add_window calls; a shown dialog adds its window once.
  int windows_added_ = 0;
  TFSDP2 sdp_{{.loop = loop_,
               .ui = ui_,
               .converter = converter_,
               .clock = clock_,
               .main_window_visible = [this] { return main_visible_; },
               .add_window = [this](Form&) { ++windows_added_; }},
              driver_,
              &environment_};
};

// The state before any query: hidden, idle, with the cancel button focused.
TEST_F(SdpQueryTest, DialogLayout) {
  EXPECT_EQ(sdp_.Caption(), Ansi("Fremdes Gerät"));
  EXPECT_EQ(sdp_.BClose.Caption(), "Abbrechen");
  EXPECT_TRUE(sdp_.BClose.IsCancel());
  EXPECT_EQ(sdp_.ActiveControl(), &sdp_.BClose);
  EXPECT_FALSE(sdp_.Visible());
  EXPECT_FALSE(sdp_.IsBusy());
}

TEST_F(SdpQueryTest, RequestAsksForTheNameOnlyWhenItIsMissing) {
  TDeviceInfo& device = AddDevice();
  // A query without the dialog does not start the animation.
  ASSERT_TRUE(sdp_.StartQuery(device, false));
  EXPECT_FALSE(sdp_.Animate1.Active());
  sdp_.DispatchResponse(Complete(Address(1), 0));
  environment_.SetDeviceName(Address(1), "Anna");
  ASSERT_TRUE(sdp_.StartQuery(device, false));
  // The first request asks for the name because device 1 had none; the second, after the name was
  // set, does not.
  EXPECT_EQ(driver_.Take(), (std::vector<std::string>{"sdp 1 +name", "sdp 1"}));
  EXPECT_EQ(sdp_.StatusBar1.SimpleText(), "Anna (00-00-00-00-00-01)");
}

// The six address bytes are copied in the order given, and the last byte carries the ask-name flag
// as 1 or 0.
TEST_F(SdpQueryTest, RequestBytes) {
  const auto message = SdpRequestMessage({0x56, 0x34, 0x12, 0xEF, 0xCD, 0xAB}, true);
  const std::array<std::uint8_t, 27> expected = {
      0x00, 0x14, 0x00, 0x17, 0x56, 0x34, 0x12, 0xEF, 0xCD, 0xAB, 0, 0, 0,   0,
      0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0, 0, 0x01};
  EXPECT_EQ(message, expected);
  EXPECT_EQ(SdpRequestMessage({}, false).back(), 0x00);
}

// A shown query adds its window, animates and reports every found service; services are stored in
// arrival order and stamped with the fake clock's time.
TEST_F(SdpQueryTest, ThreeServicesInArrivalOrderAndTheDialogCloses) {
  TDeviceInfo& device = AddDevice();
  ASSERT_TRUE(sdp_.StartQuery(device, true));
  EXPECT_TRUE(sdp_.Visible());
  EXPECT_EQ(windows_added_, 1);
  EXPECT_TRUE(sdp_.Animate1.Active());
  EXPECT_EQ(sdp_.LStatus.Caption(), "Baue Verbindung auf und frage nach Diensten ...");
  for (const std::string_view name : {"Eins", "Zwei", "Drei"})
    sdp_.DispatchResponse(Found(Address(1), name));
  sdp_.DispatchResponse(Complete(Address(1), 0));
  EXPECT_FALSE(sdp_.IsBusy());
  EXPECT_FALSE(sdp_.Animate1.Active());
  EXPECT_EQ(sdp_.LStatus.Caption(), Ansi("Das abgefragte Gerät bietet 3 Dienst(e) an."));
  ASSERT_EQ(device.services.size(), 3u);
  EXPECT_EQ(device.services[0]->Record()->service_name, "Eins");
  EXPECT_EQ(device.services[2]->Record()->service_name, "Drei");
  EXPECT_EQ(FromDateTime(device.services[0]->TimeStamp()), clock_.Now());
  EXPECT_TRUE(sdp_.Visible());
  // On success the dialog closes by itself on a loop timer that fires within 1 ms, and no beep
  // sounds.
  loop_.AdvanceBy(Milliseconds(1));
  EXPECT_FALSE(sdp_.Visible());
  EXPECT_EQ(ui_.beeps, 0);
}

// A known status gets its own text, an unknown one a hexadecimal text; the dialog then stays open
// with an OK button, the earlier services stay, and each failure beeps once.
TEST_F(SdpQueryTest, FailureKeepsTheOldServicesAndShowsItsText) {
  TDeviceInfo& device = AddDevice();
  device.services.push_back(Service("Alt", UuidFrom16(0x1101)));
  for (const auto& [status, text] :
       {std::pair<std::uint16_t, std::string>{4, Ansi("Gerät nicht gefunden")},
        {0x42, "unbekannter Fehler (0x42)"}}) {
    ASSERT_TRUE(sdp_.StartQuery(device, true));
    sdp_.DispatchResponse(Complete(Address(1), status));
    EXPECT_EQ(sdp_.LStatus.Caption(), text);
    EXPECT_EQ(sdp_.BClose.Caption(), "OK");
    loop_.AdvanceBy(Milliseconds(10));
    EXPECT_TRUE(sdp_.Visible());
    ASSERT_EQ(device.services.size(), 1u);
    EXPECT_EQ(device.services[0]->Record()->service_name, "Alt");
  }
  EXPECT_EQ(ui_.beeps, 2);
  sdp_.BClose.Click();
  EXPECT_FALSE(sdp_.Visible());
  // The next query can be cancelled again.
  ASSERT_TRUE(sdp_.StartQuery(device, true));
  EXPECT_EQ(sdp_.BClose.Caption(), "Abbrechen");
}

// Services reported before a failing completion are counted in the status text but not stored.
TEST_F(SdpQueryTest, ServicesOfAFailedQueryAreDroppedButCounted) {
  TDeviceInfo& device = AddDevice();
  ASSERT_TRUE(sdp_.StartQuery(device, true));
  sdp_.DispatchResponse(Found(Address(1), "Eins"));
  sdp_.DispatchResponse(Complete(Address(1), 8));
  EXPECT_TRUE(device.services.empty());
  EXPECT_EQ(sdp_.LStatus.Caption(), Ansi("Das abgefragte Gerät bietet 1 Dienst(e) an."));
}

// StartQuery returns false while a query runs, sends nothing and leaves the dialog hidden.
TEST_F(SdpQueryTest, SecondQueryIsRefusedWhileOneRuns) {
  TDeviceInfo& device = AddDevice();
  ASSERT_TRUE(sdp_.StartQuery(device, false));
  EXPECT_FALSE(sdp_.StartQuery(device, true));
  EXPECT_EQ(driver_.Take().size(), 1u);
  EXPECT_FALSE(sdp_.Visible());
}

// Neither a query without the dialog nor one made while the main window is hidden shows the
// dialog, adds a window or beeps, even on failure.
TEST_F(SdpQueryTest, QueriesWithoutDialogNeverShowIt) {
  TDeviceInfo& device = AddDevice();
  ASSERT_TRUE(sdp_.StartQuery(device, false));
  sdp_.DispatchResponse(Complete(Address(1), 4));
  main_visible_ = false;
  ASSERT_TRUE(sdp_.StartQuery(device, true));
  sdp_.DispatchResponse(Complete(Address(1), 4));
  EXPECT_FALSE(sdp_.Visible());
  EXPECT_EQ(windows_added_, 0);
  EXPECT_EQ(ui_.beeps, 0);
}

// Type 7 is kept and known, type 0 is kept but unknown, and a report for address 2 is dropped.
TEST_F(SdpQueryTest, TypesAndForeignReports) {
  TDeviceInfo& device = AddDevice();
  ASSERT_TRUE(sdp_.StartQuery(device, false));
  sdp_.DispatchResponse(Found(Address(1), "Sieben", 7));
  sdp_.DispatchResponse(Found(Address(1), "Null", 0));
  sdp_.DispatchResponse(Found(Address(2), "Fremd"));
  // An empty report, a cut one and one of another opcode change nothing.
  sdp_.DispatchResponse(std::vector<std::uint8_t>{0x04, 0x00, 0x00, 0x00});
  // Drops the last byte and lowers the fourth byte by one, so the stated length still matches but
  // the type-1 report lacks its channel byte.
  std::vector<std::uint8_t> cut = Found(Address(1), "Cut");
  cut.pop_back();
  cut[3] -= 1;
  sdp_.DispatchResponse(cut);
  // The first byte 0x03 differs from the 0x04 of the dialog's messages.
  sdp_.DispatchResponse(std::vector<std::uint8_t>{0x03, 0xED, 0x00, 0x00});
  // A completion for another device ends no query of ours.
  sdp_.DispatchResponse(Complete(Address(2), 0));
  EXPECT_TRUE(sdp_.IsBusy());
  sdp_.DispatchResponse(Complete(Address(1), 0));
  ASSERT_EQ(device.services.size(), 2u);
  EXPECT_TRUE(device.services[0]->KnownType());
  EXPECT_EQ(device.services[0]->Record()->type, 7);
  EXPECT_FALSE(device.services[1]->KnownType());
}

// Without StartQuery, neither reports nor completions touch the stored services.
TEST_F(SdpQueryTest, MessagesOutsideAQueryAreIgnored) {
  TDeviceInfo& device = AddDevice();
  device.services.push_back(Service("Alt", UuidFrom16(0x1101)));
  sdp_.DispatchResponse(Found(Address(1), "Eins"));
  sdp_.DispatchResponse(Complete(Address(1), 0));
  ASSERT_EQ(device.services.size(), 1u);
  EXPECT_EQ(device.services[0]->Record()->service_name, "Alt");
}

// A completion with only two bytes after the header ends the query as failed, so the reported
// service is dropped and the old one kept.
TEST_F(SdpQueryTest, ShortCompletionEndsTheQueryAsFailed) {
  TDeviceInfo& device = AddDevice();
  device.services.push_back(Service("Alt", UuidFrom16(0x1101)));
  ASSERT_TRUE(sdp_.StartQuery(device, true));
  sdp_.DispatchResponse(Found(Address(1), "Eins"));
  sdp_.DispatchResponse(std::vector<std::uint8_t>{0x04, 0x01, 0x00, 0x02, 0x00, 0x00});
  EXPECT_FALSE(sdp_.IsBusy());
  ASSERT_EQ(device.services.size(), 1u);
  EXPECT_EQ(device.services[0]->Record()->service_name, "Alt");
}

// The end of a query re-enables the query button when the queried device is selected.
TEST_F(SdpQueryTest, EndOfQueryEnablesTheQueryButtonOfTheSelection) {
  TDeviceInfo& device = AddDevice();
  environment_.TVDevices.Select(device.node);
  environment_.BQueryServices.SetEnabled(false);
  ASSERT_TRUE(sdp_.StartQuery(device, false));
  sdp_.DispatchResponse(Complete(Address(1), 0));
  EXPECT_TRUE(environment_.BQueryServices.Enabled());
}

}  // namespace
}  // namespace vornik

/*
 * Tests TSearchCycle, which runs inquiry, one name request at a time, optional automatic service
 * queries and a pause between rounds. The fixture wires a fake loop, the real TFSDP2 dialog and
 * environment, and an AnsweringDriver that records each command as a string and answers service
 * queries from loop timers. Its constructor links the driver to the dialog and the cycle to the
 * environment and connections, turns automatic service queries off and initialises the search
 * state, in that order. Tests then feed inquiry events, name replies and module-activity reports
 * and check the sent commands, the status texts, the device list and the pause timer.
 */
#include "discovery/search_cycle.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "discovery/discovery_fakes.h"
#include "platform/codepage.h"
#include "platform/fake_event_loop.h"
#include "platform/registry.h"
#include "platform/temp_root.h"
#include "platform/fake_local_clock.h"
#include "sdp/address.h"
#include "sdp/service_found_builder.h"
#include "shell/settings_store.h"
#include "ui/fake_ui_services.h"

namespace vornik {
namespace {

// The Inquiry Result event of `devices`: code 2, length, count, 14-byte entries.
std::vector<std::uint8_t> InquiryResultEvent(const std::vector<TDeviceInfo>& devices,
                                             std::size_t count_byte = SIZE_MAX) {
  // The length byte counts the count byte and 14 bytes per device, so two devices give 29;
  // count_byte can state a count other than the entries present.
  std::vector<std::uint8_t> event = {
      0x02, static_cast<std::uint8_t>(1 + 14 * devices.size()),
      static_cast<std::uint8_t>(count_byte == SIZE_MAX ? devices.size() : count_byte)};
  for (const TDeviceInfo& device : devices) {
    event.insert(event.end(), device.address.begin(), device.address.end());
    event.push_back(device.page_scan_repetition_mode);
    event.push_back(device.page_scan_period_mode);
    event.push_back(device.page_scan_mode);
    event.insert(event.end(), device.class_of_device.begin(), device.class_of_device.end());
    event.push_back(0x34);  // clock offset, not kept
    event.push_back(0x12);
  }
  return event;
}

// A driver that answers service queries on the loop's clock, 50 ms after the request, with the
// scripted services of the device (none when not scripted) and status.
class AnsweringDriver final : public DiscoveryDriver {
 public:
  // Keeps a reference to the loop, which must outlive the driver.
  explicit AnsweringDriver(FakeEventLoop& loop) : loop_(loop) {}
  void SendInquiry() override { recorder.SendInquiry(); }
  void SendRemoteNameRequest(const BD_ADDR& address, std::uint8_t repetition,
                             std::uint8_t mode) override {
    recorder.SendRemoteNameRequest(address, repetition, mode);
  }
  void SendSearchFinished() override { recorder.SendSearchFinished(); }
  // Records the request first, so even unanswered queries appear in Sent().
  void SendSdpRequest(const BD_ADDR& address, bool ask_name) override {
    recorder.SendSdpRequest(address, ask_name);
    if (silent) return;
    // The address is captured by value because the caller's reference may not outlive the timer;
    // operator[] inserts an empty list for unscripted addresses, so they get only the completion.
    loop_.StartTimer(Milliseconds(50), false, [this, address] {
      for (const std::string& name : services[address]) {
        ServiceFoundBuilder payload;
        payload.Fixed(1, address, UuidFrom16(0x1101), 3, 1, name).U8(1);
        sdp->DispatchResponse(payload.Message());
      }
      // Same layout as the dialog test's completion: 12 bytes after the header, with the status
      // high byte always 0.
      std::vector<std::uint8_t> complete = {0x04, 0x01, 0x00, 0x0C, 0, 0, 0, 0};
      complete.insert(complete.end(), address.begin(), address.end());
      complete.push_back(0);
      complete.push_back(status);
      sdp->DispatchResponse(complete);
    });
  }

  // Must point at the dialog before any service query is answered; the fixture constructor sets
  // it.
  TFSDP2* sdp = nullptr;
  std::map<BD_ADDR, std::vector<std::string>> services;
  std::uint8_t status = 0;
  // When set, no answer is scheduled, so the query can only end by its own bounds.
  bool silent = false;
  RecordingDriver recorder;

 private:
  FakeEventLoop& loop_;
};

class SearchCycleTest : public ::testing::Test {
 protected:
  // The driver is linked to the dialog before the cycle is initialised, and auto_sdp is cleared,
  // so only tests that turn it back on see service queries.
  SearchCycleTest() {
    driver_.sdp = &sdp_;
    environment_.SetSearch(&cycle_);
    cycle_.SetConnections(&connections_);
    SearchSettings settings;
    settings.auto_sdp = false;
    cycle_.ApplySettings(settings);
    cycle_.InitSearchState();
  }

  std::vector<std::string> Sent() { return driver_.recorder.Take(); }
  // Runs one inquiry round; an empty list sends no result event, only the completion with status.
  void Inquiry(const std::vector<TDeviceInfo>& devices, std::uint8_t status = 0) {
    cycle_.StartInquiry();
    if (!devices.empty()) cycle_.InquiryResult(InquiryResultEvent(devices));
    cycle_.InquiryComplete(status);
  }
  void Name(std::uint8_t last, std::string_view utf8, std::uint8_t status = 0) {
    cycle_.RemoteNameRequest(RemoteNameReply{status, Address(last), utf8});
  }

  FakeEventLoop loop_;
  FakeUiServices ui_;
  TextConverter converter_{false, ui_};
  FakeLocalClock clock_;
  PageControl pages_;
  // Starts at 5000 ms; ApplySettings replaces its length, as the 7000 ms wait in
  // PauseComesFromTheStoredSettings shows.
  Timer pause_timer_{loop_, Milliseconds(5000)};
  TEnvironment environment_{PlainEnvironment(loop_, ui_, pages_)};
  AnsweringDriver driver_{loop_};
  TFSDP2 sdp_{{.loop = loop_,
               .ui = ui_,
               .converter = converter_,
               .clock = clock_,
               .main_window_visible = [] { return true; },
               .add_window = nullptr},
              driver_,
              &environment_};
  std::vector<std::string> status_;
  // AddressText prints these bytes in reverse, giving "00-10-60-A3-7B-21" in stored_.
  BD_ADDR local_ = {0x21, 0x7B, 0xA3, 0x60, 0x10, 0x00};
  bool role_switch_ = false;
  int duration_ = 0;
  std::vector<std::string> stored_;
  FakeDeviceConnections connections_;
  // Declared last, so all the members its settings, lambdas and references use are already built.
  TSearchCycle cycle_{
      {.loop = loop_,
       .converter = converter_,
       .pause_timer = pause_timer_,
       .set_status = [this](std::string text) { status_.push_back(std::move(text)); },
       .local_address = [this] { return local_; },
       .role_switch_capable = [this] { return role_switch_; },
       .set_inquiry_duration = [this](int seconds) { duration_ = seconds; },
       .store_device_name =
           [this](const BD_ADDR& local, const BD_ADDR& remote, std::string_view name) {
             stored_.push_back(AddressText(local) + "\\" + AddressText(remote) + "=" +
                               std::string(name));
           }},
      environment_,
      sdp_,
      driver_};
};

// Starting an inquiry disables the search button; each result entry adds a device with its class
// and page-scan fields, and the status names the last one found.
TEST_F(SearchCycleTest, InquiryAddsEveryReportedDevice) {
  cycle_.StartInquiry();
  EXPECT_FALSE(cycle_.InquiryAndNameRequestDone());
  EXPECT_EQ(status_.back(), Ansi("Suche nach Geräten ..."));
  EXPECT_FALSE(environment_.BSearch.Enabled());
  TDeviceInfo third = vornik::Found(3, {0x04, 0x02, 0x5A});
  third.page_scan_repetition_mode = 2;
  third.page_scan_period_mode = 1;
  third.page_scan_mode = 3;
  cycle_.InquiryResult(InquiryResultEvent({vornik::Found(1), vornik::Found(2), third}));
  EXPECT_EQ(cycle_.InquiryResultCount(), 3);
  EXPECT_EQ(environment_.DeviceCount(), 3);
  const TDeviceInfo* device = environment_.FindDevice(Address(3));
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->class_of_device, (ClassOfDeviceBytes{0x04, 0x02, 0x5A}));
  EXPECT_EQ(device->page_scan_repetition_mode, 2);
  EXPECT_EQ(device->page_scan_period_mode, 1);
  EXPECT_EQ(device->page_scan_mode, 3);
  EXPECT_EQ(status_.back(), Ansi("Gerät gefunden: 00-00-00-00-00-03"));
  EXPECT_EQ(Sent(), std::vector<std::string>{"inquiry"});
}

// The count byte says 5 but only 2 entries exist, so 2 are taken; the cut copy yields its 1 whole
// entry and the two-byte event none, giving 3 results but still 2 devices.
TEST_F(SearchCycleTest, InquiryResultTakesOnlyTheEntriesItHolds) {
  cycle_.StartInquiry();
  std::vector<std::uint8_t> event = InquiryResultEvent({vornik::Found(1), vornik::Found(2)}, 5);
  cycle_.InquiryResult(event);
  event.resize(event.size() - 1);
  cycle_.InquiryResult(event);
  cycle_.InquiryResult(std::vector<std::uint8_t>{0x02, 0x00});
  EXPECT_EQ(cycle_.InquiryResultCount(), 3);
  EXPECT_EQ(environment_.DeviceCount(), 2);
}

// Names are asked one at a time in list order, and device 1, whose name is known, is skipped.
TEST_F(SearchCycleTest, NamesAreAskedInOrderAndKnownNamesSkipped) {
  environment_.AddOrUpdateDevice(vornik::Found(1));
  environment_.SetDeviceName(Address(1), "Anna");
  Sent();
  Inquiry({vornik::Found(1), vornik::Found(2), vornik::Found(3)});
  EXPECT_EQ(Sent(), (std::vector<std::string>{"inquiry", "name 2 1 2"}));
  EXPECT_EQ(status_.back(), "Frage nach Namen von 00-00-00-00-00-02");
  Name(2, "Berta");
  EXPECT_EQ(Sent(), std::vector<std::string>{"name 3 1 2"});
  // A failed request leaves the name empty and goes on.
  Name(3, "", 4);
  EXPECT_EQ(Sent(), std::vector<std::string>{"finished"});
  EXPECT_TRUE(cycle_.InquiryAndNameRequestDone());
  EXPECT_EQ(environment_.DeviceNameOf(Address(2)), "Berta");
  EXPECT_EQ(environment_.DeviceNameOf(Address(3)), "");
}

// The UTF-8 name is converted, stored under the local and remote address, and passed to the
// connections.
TEST_F(SearchCycleTest, NamesAreConvertedStoredAndPassedOn) {
  Inquiry({vornik::Found(1)});
  Name(1, "M\xC3\xBCller");
  EXPECT_EQ(environment_.DeviceNameOf(Address(1)), Ansi("Müller"));
  EXPECT_EQ(stored_,
            std::vector<std::string>{"00-10-60-A3-7B-21\\00-00-00-00-00-01=" + Ansi("Müller")});
  ASSERT_EQ(connections_.names.size(), 1u);
  EXPECT_EQ(connections_.names[0].second, Ansi("Müller"));
  // Outside the cycle a name only updates the device.
  Sent();
  Name(1, "Anna");
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(environment_.DeviceNameOf(Address(1)), "Anna");
  // A short event names nobody.
  cycle_.RemoteNameRequest(std::nullopt);
  // stored_ holds the converted name and "Anna"; the empty reply adds nothing.
  EXPECT_EQ(stored_.size(), 2u);
}

// With auto_sdp, a device with a name but no services gets a query, one with both is skipped, one
// with services only gets a name request, and one with neither gets a query that also asks its
// name.
TEST_F(SearchCycleTest, AutomaticQueriesAskDevicesWithoutServices) {
  SearchSettings settings;
  settings.auto_sdp = true;
  cycle_.ApplySettings(settings);
  environment_.AddOrUpdateDevice(vornik::Found(2));
  environment_.SetDeviceName(Address(2), "Berta");
  environment_.AddOrUpdateDevice(vornik::Found(3));
  environment_.SetDeviceName(Address(3), "Carla");
  environment_.FindDevice(Address(3))->services.push_back(Service("Alt", UuidFrom16(0x1101)));
  driver_.services[Address(1)] = {"Serial Port"};
  driver_.services[Address(2)] = {"Dial-up", "Fax"};
  Sent();
  // Device 1 has neither name nor services; 2 a name only; 3 both; 4 services only.
  environment_.AddOrUpdateDevice(vornik::Found(4));
  environment_.FindDevice(Address(4))->services.push_back(Service("Alt", UuidFrom16(0x1101)));
  // The list holds 2, 3 and 4 before the inquiry adds 1.
  Inquiry({vornik::Found(1), vornik::Found(2), vornik::Found(3), vornik::Found(4)});
  // Each query waits for its 50 ms answer, so device 2's services are stored before the next name
  // request goes out.
  EXPECT_EQ(Sent(), (std::vector<std::string>{"inquiry", "sdp 2", "name 4 1 2"}));
  EXPECT_FALSE(cycle_.ActiveSDP());
  EXPECT_EQ(environment_.FindDevice(Address(2))->services.size(), 2u);
  EXPECT_EQ(environment_.FindDevice(Address(2))->node->Children()[1]->Text(), "Fax");
  Name(4, "Dora");
  EXPECT_EQ(Sent(), (std::vector<std::string>{"sdp 1 +name", "finished"}));
  EXPECT_EQ(environment_.FindDevice(Address(1))->services.size(), 1u);
  // Automatic queries never show the dialog.
  EXPECT_FALSE(sdp_.Visible());
}

TEST_F(SearchCycleTest, WithoutAutomaticQueriesOnlyNamesAreAsked) {
  Inquiry({vornik::Found(1), vornik::Found(2)});
  EXPECT_EQ(Sent(), (std::vector<std::string>{"inquiry", "name 1 1 2"}));
  Name(1, "Anna");
  Name(2, "Berta");
  EXPECT_EQ(Sent(), (std::vector<std::string>{"name 2 1 2", "finished"}));
}

// The 20 ms timer fires inside the query's 50 ms wait, so the name reply arrives mid-query and
// must not send another command before "finished".
TEST_F(SearchCycleTest, NameArrivingDuringAQueryDoesNotStartASecondLoop) {
  SearchSettings settings;
  settings.auto_sdp = true;
  cycle_.ApplySettings(settings);
  // The driver sends the name before the services, as it does when asked for both.
  loop_.StartTimer(Milliseconds(20), false, [this] { Name(1, "Anna"); });
  Inquiry({vornik::Found(1)});
  EXPECT_EQ(Sent(), (std::vector<std::string>{"inquiry", "sdp 1 +name", "finished"}));
  EXPECT_EQ(environment_.DeviceNameOf(Address(1)), "Anna");
}

// With a limit of 1, an empty inquiry and one failing with status 0x0C leave the count at 1; only
// a successful inquiry that misses device 1 removes it.
TEST_F(SearchCycleTest, FailedOrEmptyInquiryAgesNobody) {
  environment_.NonFoundLimit = 1;
  Inquiry({vornik::Found(1)});
  Name(1, "Anna");
  EXPECT_EQ(environment_.FindDevice(Address(1))->not_found_count, 1u);
  Inquiry({}, 0);
  Inquiry({vornik::Found(2)}, 0x0C);
  ASSERT_NE(environment_.FindDevice(Address(1)), nullptr);
  EXPECT_EQ(environment_.FindDevice(Address(1))->not_found_count, 1u);
  // A successful inquiry that misses it drops it.
  Name(2, "Berta");
  Inquiry({vornik::Found(2)});
  EXPECT_EQ(environment_.FindDevice(Address(1)), nullptr);
}

TEST_F(SearchCycleTest, PauseComesFromTheStoredSettings) {
  TempRoot root;
  Registry registry(root.path());
  SettingsStore store(registry);
  ASSERT_TRUE(store.Open());
  store.WriteInteger("Settings\\Inquiry", "Pause", 7);
  store.WriteInteger("Settings\\Inquiry", "Duration", 12);
  store.WriteInteger("Settings\\HistoryList", "NonFoundCount", 0);
  store.WriteBool("Settings", "AutoSDP", false);
  store.WriteBool("Settings", "HideUnknownServices", false);
  const SearchSettings settings = LoadSearchSettings(store);
  // Duration 12 and pause 7 come first; the flags follow in the struct's order.
  EXPECT_EQ(settings, (SearchSettings{12, 7, 0, true, false, false}));
  cycle_.ApplySettings(settings);
  EXPECT_EQ(duration_, 12);
  EXPECT_EQ(environment_.NonFoundLimit, 0);
  EXPECT_TRUE(environment_.ShowUnknownServices());

  Inquiry({});
  Sent();
  // The next inquiry comes 7000 ms after the round ends, not at 6999 ms.
  loop_.AdvanceBy(Milliseconds(6999));
  EXPECT_TRUE(Sent().empty());
  loop_.AdvanceBy(Milliseconds(1));
  EXPECT_EQ(Sent(), std::vector<std::string>{"inquiry"});
}

// An empty store yields the defaults; out-of-range values are clamped, so duration 99 becomes 40,
// pause 1 becomes 5 and NonFoundCount -3 becomes 0.
TEST_F(SearchCycleTest, StoredSettingsOutOfRangeTakeTheLimitsAndMissingOnesTheDefaults) {
  TempRoot root;
  Registry registry(root.path());
  SettingsStore store(registry);
  ASSERT_TRUE(store.Open());
  EXPECT_EQ(LoadSearchSettings(store), SearchSettings{});
  store.WriteInteger("Settings\\Inquiry", "Pause", 1);
  store.WriteInteger("Settings\\Inquiry", "Duration", 99);
  store.WriteInteger("Settings\\HistoryList", "NonFoundCount", -3);
  store.WriteBool("Settings", "NoBBActivity", true);
  EXPECT_EQ(LoadSearchSettings(store), (SearchSettings{40, 5, 0, false, true, true}));
}

// The first idle report starts a search; after that, idle reports start nothing and only the pause
// timer does, disarming itself.
TEST_F(SearchCycleTest, FirstIdleReportStartsTheSearchThenThePauseDoes) {
  cycle_.SetStackActivity(false);
  EXPECT_EQ(Sent(), std::vector<std::string>{"inquiry"});
  EXPECT_FALSE(cycle_.FirstInquiryPending());
  cycle_.InquiryComplete(0);
  EXPECT_EQ(Sent(), std::vector<std::string>{"finished"});
  EXPECT_TRUE(pause_timer_.Enabled());
  cycle_.SetStackActivity(false);
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(status_.back(), "Bereit");
  loop_.AdvanceBy(Milliseconds(300000));
  EXPECT_EQ(Sent(), std::vector<std::string>{"inquiry"});
  EXPECT_FALSE(pause_timer_.Enabled());
}

// With auto_search off, neither idle reports, the end of the names nor 600 s of waiting start an
// inquiry; only the search button does.
TEST_F(SearchCycleTest, WithoutAutomaticSearchNothingStartsByItself) {
  SearchSettings settings;
  settings.auto_search = false;
  cycle_.ApplySettings(settings);
  cycle_.SetStackActivity(false);
  cycle_.GetNextRemoteNameFinished();
  loop_.AdvanceBy(Milliseconds(600000));
  EXPECT_EQ(Sent(), std::vector<std::string>{"finished"});
  environment_.BSearch.Click();
  EXPECT_EQ(Sent(), std::vector<std::string>{"inquiry"});
}

// A busy module stops the name loop, marks it done and disarms the pause, and a user query is
// refused; the next idle report re-arms the pause.
TEST_F(SearchCycleTest, BusyModuleStopsTheLoopUntilItIsIdle) {
  cycle_.SetStackActivity(false);
  cycle_.InquiryResult(InquiryResultEvent({vornik::Found(1), vornik::Found(2)}));
  cycle_.InquiryComplete(0);
  Sent();
  cycle_.SetStackActivity(true);
  Name(1, "Anna");
  EXPECT_TRUE(Sent().empty());
  EXPECT_TRUE(cycle_.InquiryAndNameRequestDone());
  EXPECT_EQ(status_.back(), "BT-Modul aktiv");
  EXPECT_FALSE(pause_timer_.Enabled());
  // The service query of the user is refused while the module is busy.
  cycle_.TlServiceDiscovery(environment_.FindDevice(Address(2)), true);
  EXPECT_TRUE(Sent().empty());
  cycle_.SetStackActivity(false);
  EXPECT_TRUE(pause_timer_.Enabled());
  EXPECT_EQ(status_.back(), "Bereit");
}

// When role switching is possible, name requests go on while the module is busy.
TEST_F(SearchCycleTest, RoleSwitchKeepsTheLoopGoingWhileTheModuleIsBusy) {
  role_switch_ = true;
  Inquiry({vornik::Found(1), vornik::Found(2)});
  Sent();
  cycle_.SetStackActivity(true);
  Name(1, "Anna");
  EXPECT_EQ(Sent(), std::vector<std::string>{"name 2 1 2"});
}

// During a search a user query sends no query command; afterwards it shows the dialog and returns
// only after the services are stored.
TEST_F(SearchCycleTest, UserQueryWaitsForTheResultAndIsIgnoredDuringASearch) {
  environment_.AddOrUpdateDevice(vornik::Found(1));
  driver_.services[Address(1)] = {"Serial Port"};
  TDeviceInfo& device = *environment_.FindDevice(Address(1));
  Sent();
  cycle_.StartInquiry();
  cycle_.QueryServicesByUser(device);
  EXPECT_EQ(Sent(), (std::vector<std::string>{"inquiry", "finished"}));
  cycle_.InquiryComplete(0);
  Name(1, "Anna");
  Sent();
  cycle_.QueryServicesByUser(device);
  EXPECT_EQ(Sent(), (std::vector<std::string>{"sdp 1", "finished"}));
  EXPECT_TRUE(sdp_.Visible());
  EXPECT_EQ(device.services.size(), 1u);
  EXPECT_EQ(status_.back(), "Bereit");
  EXPECT_TRUE(std::find(status_.begin(), status_.end(),
                        "Erfrage Dienste: Anna (00-00-00-00-00-01)") != status_.end());
}

// An unanswered query is abandoned after at least kQueryBound of loop time.
TEST_F(SearchCycleTest, QueryOfASilentDriverIsGivenUp) {
  environment_.AddOrUpdateDevice(vornik::Found(1));
  driver_.silent = true;
  cycle_.TlServiceDiscovery(environment_.FindDevice(Address(1)), false);
  EXPECT_FALSE(sdp_.IsBusy());
  EXPECT_FALSE(cycle_.ActiveSDP());
  EXPECT_GE(loop_.Now(), TSearchCycle::kQueryBound);
}

// The query's waits are woken by the messages they wait for instead of polling for them: the
// loop's clock moves only to the query's answer and to the module's idle report, or to the end of
// the wait for that report.
TEST_F(SearchCycleTest, QueryWaitsForItsMessagesWithoutPolling) {
  // auto_search is off so that the module's activity reports start no inquiry.
  SearchSettings settings;
  settings.auto_search = false;
  cycle_.ApplySettings(settings);
  environment_.AddOrUpdateDevice(vornik::Found(1));
  const struct {
    std::optional<Milliseconds> idle_at;
    Milliseconds ends_at;
  } cases[] = {{Milliseconds(90), Milliseconds(90)},
               {std::nullopt, Milliseconds(50) + TSearchCycle::kStackSettleBound}};
  for (const auto& c : cases) {
    const Milliseconds start = loop_.Now();
    loop_.StartTimer(Milliseconds(20), false, [this] { cycle_.SetStackActivity(true); });
    if (c.idle_at) {
      loop_.StartTimer(*c.idle_at, false, [this] { cycle_.SetStackActivity(false); });
    }
    cycle_.TlServiceDiscovery(environment_.FindDevice(Address(1)), false);
    EXPECT_EQ(loop_.Now() - start, c.ends_at);
    EXPECT_EQ(loop_.Slept(), Milliseconds(0));
    // Resets the module to idle before the next case.
    cycle_.SetStackActivity(false);
  }
}

// Quitting the loop at 30 ms ends the silent query's wait long before its bound.
TEST_F(SearchCycleTest, EndingProgramEndsTheWait) {
  environment_.AddOrUpdateDevice(vornik::Found(1));
  driver_.silent = true;
  loop_.StartTimer(Milliseconds(30), false, [this] { loop_.Quit(); });
  cycle_.TlServiceDiscovery(environment_.FindDevice(Address(1)), false);
  EXPECT_LT(loop_.Now(), Milliseconds(1000));
}

// ResetSearchState makes the first inquiry pending again, so the next idle report starts a search.
TEST_F(SearchCycleTest, ReopenedChannelStartsAFreshSearch) {
  cycle_.SetStackActivity(false);
  cycle_.ResetSearchState();
  EXPECT_TRUE(cycle_.FirstInquiryPending());
  EXPECT_TRUE(cycle_.InquiryAndNameRequestDone());
  Sent();
  cycle_.SetStackActivity(false);
  EXPECT_EQ(Sent(), std::vector<std::string>{"inquiry"});
  // The pause that the reset started must not break into the name loop with a second inquiry.
  EXPECT_FALSE(pause_timer_.Enabled());
  cycle_.InquiryResult(InquiryResultEvent({vornik::Found(1)}));
  cycle_.InquiryComplete(0);
  // After the round, 300 s of loop time pass and only the name request follows.
  loop_.AdvanceBy(Milliseconds(300000));
  EXPECT_EQ(Sent(), std::vector<std::string>{"name 1 1 2"});
  EXPECT_FALSE(cycle_.InquiryAndNameRequestDone());
}

}  // namespace
}  // namespace vornik

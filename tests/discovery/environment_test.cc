/*
 * Exercises TEnvironment, the page that lists found devices as tree nodes with their services as
 * child nodes. It runs through fakes for search, remote ports and connections, and a fake event
 * loop drives time. The fixture wires these in its constructor and points the port fake's marks
 * back at the environment, so installs made through menus or buttons change the service node
 * texts. Tests act as a user would: they select nodes, open the context menu and click buttons.
 * They then read node texts, images, state indices, button states and the calls the fakes logged.
 */
#include "discovery/environment.h"

#include <gtest/gtest.h>

#include <functional>

#include "discovery/device_details.h"
#include "discovery/discovery_fakes.h"
#include "discovery/service_details.h"
#include "platform/codepage.h"
#include "platform/fake_event_loop.h"
#include "platform/registry.h"
#include "platform/temp_root.h"
#include "shell/settings_store.h"
#include "ui/fake_ui_services.h"

namespace vornik {
namespace {

// Every answer is a plain field: tests flip stack_active, done and role_switch to steer button and
// menu enabling, and read queried and searches afterwards.
class FakeSearch final : public SearchControl {
 public:
  bool StackActive() const override { return stack_active; }
  bool InquiryAndNameRequestDone() const override { return done; }
  bool RoleSwitchCapable() const override { return role_switch; }
  void QueryServicesByUser(TDeviceInfo& device) override { queried.push_back(device.address); }
  void SearchNow() override { ++searches; }

  bool stack_active = false;
  bool done = true;
  bool role_switch = false;
  std::vector<BD_ADDR> queried;
  int searches = 0;
};

class EnvironmentTest : public ::testing::Test {
 protected:
  // Setting ports_.marks routes installs done through the fake into the environment's
  // MarkServicePort, so node texts follow them.
  EnvironmentTest() {
    environment_.SetRemotePorts(&ports_);
    environment_.SetConnections(&connections_);
    environment_.SetSearch(&search_);
    ports_.marks = &environment_;
  }

  // Adds through the same path as a scan report, then returns the stored device rather than the
  // temporary built by Found.
  TDeviceInfo& Add(std::uint8_t last, ClassOfDeviceBytes cod = {0x0C, 0x01, 0x12}) {
    environment_.AddOrUpdateDevice(Found(last, cod));
    return *environment_.FindDevice(Address(last));
  }
  std::vector<std::string> TopTexts() const {
    std::vector<std::string> texts;
    for (const auto& node : environment_.TVDevices.Nodes()) texts.push_back(node->Text());
    return texts;
  }
  std::vector<std::string> ChildTexts(const TDeviceInfo& device) const {
    std::vector<std::string> texts;
    for (const auto& node : device.node->Children()) texts.push_back(node->Text());
    return texts;
  }
  ServiceList Services(std::vector<std::unique_ptr<TService>> list) {
    return ServiceList(std::move(list));
  }
  // Disabled items get " (off)" appended, so one vector comparison covers both captions and
  // enabling.
  std::vector<std::string> MenuCaptions() {
    std::vector<std::string> captions;
    OpenMenu();
    for (const MenuItem& item : environment_.PMDevices.Items()) {
      captions.push_back(item.caption + (item.enabled ? "" : " (off)"));
    }
    return captions;
  }
  // A right click on the selected node, as the view opens the menu.
  void OpenMenu() {
    PopupMenu* menu = environment_.TVDevices.ContextMenuByUser(environment_.TVDevices.Selected());
    ASSERT_EQ(menu, &environment_.PMDevices);
    menu->OpenByUser();
  }
  // Opens the menu first so its items match the current selection, then clicks the first item with
  // exactly that caption; a missing caption fails the test rather than passing silently.
  void ClickMenu(std::string_view caption) {
    OpenMenu();
    auto& items = environment_.PMDevices.Items();
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (items[i].caption == caption) return environment_.PMDevices.ClickItem(i);
    }
    ADD_FAILURE() << "no menu item " << caption;
  }

  FakeEventLoop loop_;
  FakeUiServices ui_;
  PageControl pages_{"PageControl1"};
  bool may_install_ = true;
  bool auto_install_ = false;
  std::string help_;
  // The callbacks read fixture fields, so tests can switch may_install_ and auto_install_ between
  // steps and read back the help text the page sets.
  TEnvironment environment_{{.loop = loop_,
                             .ui = ui_,
                             .pages = pages_,
                             .device_images = "ILCoDIcons",
                             .state_images = "ILStates",
                             .set_help_text = [this](std::string text) { help_ = std::move(text); },
                             .may_install = [this] { return may_install_; },
                             .auto_install_on_port = [this] { return auto_install_; }}};
  FakeRemotePorts ports_;
  FakeDeviceConnections connections_;
  FakeSearch search_;
};

// Constructing the environment adds its one page to pages_; the help text is checked after that
// page is made active and its on_show runs.
TEST_F(EnvironmentTest, PageHasItsControlsAndHelpText) {
  EXPECT_EQ(pages_.PageCount(), 1);
  EXPECT_EQ(environment_.TSEnvironment.Caption(), "Bluetooth Umgebung");
  EXPECT_EQ(environment_.CBSorting.Items(),
            (std::vector<std::string>{"keine", "Name", Ansi("Geräteklasse")}));
  EXPECT_EQ(environment_.CBSorting.ItemIndex(), 0);
  EXPECT_FALSE(environment_.BQueryServices.Enabled());
  EXPECT_FALSE(environment_.BInstall.Enabled());
  EXPECT_TRUE(environment_.BSearch.Enabled());
  EXPECT_EQ(environment_.TVDevices.Images(), "ILCoDIcons");
  EXPECT_EQ(environment_.TVDevices.StateImages(), "ILStates");
  pages_.SetActivePageIndex(0);
  environment_.TSEnvironment.on_show();
  EXPECT_EQ(help_, Ansi("Hier suchen Sie nach Bluetoothgeräten in Funkreichweite, fragen deren "
                        "Dienste ab und können einen fremdem Dienst installieren."));
}

// The default class gives image 4 for both the normal and the selected state, and state index -1
// means no connection mark. DeviceAt gives null outside 0 to count minus 1.
TEST_F(EnvironmentTest, NewDeviceGetsANodeWithItsTextAndImages) {
  TDeviceInfo& device = Add(0x56);
  EXPECT_EQ(device.seen, 1);
  ASSERT_NE(device.node, nullptr);
  EXPECT_EQ(device.node->Text(), "00-00-00-00-00-56");
  EXPECT_EQ(device.node->ImageIndex(), 4);
  EXPECT_EQ(device.node->SelectedIndex(), 4);
  EXPECT_EQ(device.node->StateIndex(), -1);
  EXPECT_EQ(environment_.DeviceCount(), 1);
  EXPECT_EQ(environment_.DeviceAt(0), &device);
  EXPECT_EQ(environment_.DeviceAt(1), nullptr);
  EXPECT_EQ(environment_.DeviceAt(-1), nullptr);
}

// Names of up to 234 characters are shown whole; longer ones are cut to 230 characters plus "...",
// so 235 and 240 give the same text, still followed by the address in parentheses.
TEST_F(EnvironmentTest, NodeTextCutsLongNames) {
  const struct {
    std::size_t length;
    std::string shown;
  } cases[] = {{234, std::string(234, 'n')},
               {235, std::string(230, 'n') + "..."},
               {240, std::string(230, 'n') + "..."}};
  for (const auto& c : cases) {
    TDeviceInfo device = Found(1);
    device.name = std::string(c.length, 'n');
    EXPECT_EQ(DeviceNodeText(device), c.shown + " (00-00-00-00-00-01)");
  }
}

TEST_F(EnvironmentTest, ReportedAgainKeepsNameAndServicesUnlessTheClassChanges) {
  TDeviceInfo& device = Add(1);
  environment_.SetDeviceName(Address(1), "Anna");
  std::vector<std::unique_ptr<TService>> list;
  list.push_back(Service("Serial Port", UuidFrom16(0x1101)));
  environment_.SetDeviceServices(Address(1), Services(std::move(list)));
  // A raised miss count shows that each of the following reports, the all-zero one included,
  // resets it to 0.
  device.not_found_count = 3;

  // All-zero class: a connection's record, nothing changes but the count.
  environment_.AddOrUpdateDevice(Found(1, {0, 0, 0}));
  EXPECT_EQ(device.name, "Anna");
  EXPECT_EQ(device.services.size(), 1u);
  EXPECT_EQ(device.not_found_count, 0u);
  EXPECT_EQ(device.class_of_device, (ClassOfDeviceBytes{0x0C, 0x01, 0x12}));

  // The same class again: still the same device.
  environment_.AddOrUpdateDevice(Found(1));
  EXPECT_EQ(device.name, "Anna");

  // Another class: another device under that address.
  environment_.AddOrUpdateDevice(Found(1, {0x04, 0x02, 0x5A}));
  // The entry is reset in place: name, services and child nodes go, the text falls back to the
  // bare address, the image moves from 4 to 7 for the new class, and the count stays at one.
  EXPECT_EQ(device.name, "");
  EXPECT_TRUE(device.services.empty());
  EXPECT_TRUE(device.node->Children().empty());
  EXPECT_EQ(device.node->Text(), "00-00-00-00-00-01");
  EXPECT_EQ(device.node->ImageIndex(), 7);
  EXPECT_EQ(environment_.DeviceCount(), 1);
}

// With limit 2, device 2 is still listed after two ageings without a report and is gone after the
// third, so it is dropped once the limit is passed, not merely reached. Device 1 survives because
// each report resets its count.
TEST_F(EnvironmentTest, AgeingDropsDevicesMissedLimitTimesInARow) {
  environment_.NonFoundLimit = 2;
  Add(1);
  Add(2);
  // Both reported, then aged at the end of that inquiry.
  environment_.AgeDevices();
  // Device 1 is reported again; device 2 is missed twice.
  for (int inquiry = 0; inquiry < 2; ++inquiry) {
    EXPECT_NE(environment_.FindDevice(Address(2)), nullptr) << inquiry;
    environment_.AddOrUpdateDevice(Found(1));
    environment_.AgeDevices();
  }
  EXPECT_EQ(environment_.FindDevice(Address(2)), nullptr);
  EXPECT_NE(environment_.FindDevice(Address(1)), nullptr);
  EXPECT_EQ(TopTexts(), std::vector<std::string>{"00-00-00-00-00-01"});
}

// Limit 0 turns ageing off completely; the miss count is not even raised.
TEST_F(EnvironmentTest, LimitZeroNeverDrops) {
  environment_.NonFoundLimit = 0;
  Add(1);
  for (int i = 0; i < 10; ++i) environment_.AgeDevices();
  ASSERT_NE(environment_.FindDevice(Address(1)), nullptr);
  EXPECT_EQ(environment_.FindDevice(Address(1))->not_found_count, 0u);
}

// A connection-state mark and a live connection in connections_ each protect a device: both counts
// stay 0, while the unmarked device 3 is dropped under limit 1.
TEST_F(EnvironmentTest, ConnectedDevicesNeitherAgeNorDrop) {
  environment_.NonFoundLimit = 1;
  TDeviceInfo& marked = Add(1);
  TDeviceInfo& connected = Add(2);
  Add(3);
  environment_.SetConnectionState(Address(1), kConnectionWaiting);
  connections_.connected.insert(Address(2));
  for (int i = 0; i < 3; ++i) environment_.AgeDevices();
  EXPECT_EQ(environment_.DeviceCount(), 2);
  EXPECT_EQ(marked.not_found_count, 0u);
  EXPECT_EQ(connected.not_found_count, 0u);
  EXPECT_EQ(environment_.FindDevice(Address(3)), nullptr);
}

// Limit 1 needs two ageings to drop the device, matching the pass-the-limit rule. Dropping the
// selected device clears the selection and with it the query button.
TEST_F(EnvironmentTest, DroppingTheLastDeviceDisablesTheQueryButton) {
  environment_.NonFoundLimit = 1;
  TDeviceInfo& device = Add(1);
  environment_.TVDevices.SelectNodeByUser(device.node);
  EXPECT_TRUE(environment_.BQueryServices.Enabled());
  environment_.AgeDevices();
  environment_.AgeDevices();
  EXPECT_EQ(environment_.DeviceCount(), 0);
  EXPECT_EQ(environment_.TVDevices.Selected(), nullptr);
  EXPECT_FALSE(environment_.BQueryServices.Enabled());
}

// An empty name does not overwrite a known one, a name for an unknown address is ignored and reads
// back as empty, and a 300-character name is cut to kMaxDeviceName.
TEST_F(EnvironmentTest, NamesAreSetOnlyForKnownDevicesAndNeverEmptied) {
  TDeviceInfo& device = Add(1);
  environment_.SetDeviceName(Address(1), "Anna");
  environment_.SetDeviceName(Address(1), "");
  environment_.SetDeviceName(Address(9), "Nobody");
  EXPECT_EQ(device.name, "Anna");
  EXPECT_EQ(device.node->Text(), "Anna (00-00-00-00-00-01)");
  EXPECT_EQ(environment_.DeviceNameOf(Address(1)), "Anna");
  EXPECT_EQ(environment_.DeviceNameOf(Address(9)), "");
  environment_.SetDeviceName(Address(1), std::string(300, 'x'));
  EXPECT_EQ(device.name.size(), kMaxDeviceName);
}

// Only SCN 2 has a port in the fake, so only the second service gets the "(COM5)" suffix and a
// bold node; the first, with no port, stays plain.
TEST_F(EnvironmentTest, ServicesHangUnderTheirDeviceWithPortsAndImages) {
  TDeviceInfo& device = Add(1);
  ports_.ports[{Address(1), 2}] = "COM5";
  std::vector<std::unique_ptr<TService>> list;
  list.push_back(Service("Serial Port", UuidFrom16(0x1101), kSdpTypeRfcomm, 1));
  list.push_back(Service("Dial-up", UuidFrom16(0x1103), kSdpTypeRfcomm, 2));
  environment_.SetDeviceServices(Address(1), Services(std::move(list)));
  EXPECT_EQ(ChildTexts(device), (std::vector<std::string>{"Serial Port", "Dial-up (COM5)"}));
  EXPECT_EQ(device.node->Children()[0]->ImageIndex(), 11);
  EXPECT_EQ(device.node->Children()[1]->ImageIndex(), 13);
  EXPECT_TRUE(device.node->Expanded());
  EXPECT_TRUE(device.node->Bold());
  EXPECT_FALSE(device.node->Children()[0]->Bold());
  EXPECT_TRUE(device.node->Children()[1]->Bold());

  // Services for a device that is gone are freed.
  std::vector<std::unique_ptr<TService>> late;
  late.push_back(Service("x", UuidFrom16(0x1101)));
  // No device has this address, so the list is dropped and the device count stays at one.
  environment_.SetDeviceServices(Address(9), Services(std::move(late)));
  EXPECT_EQ(environment_.DeviceCount(), 1);
}

// Changing byte 8 gives a UUID that UuidFrom16 does not produce, and the tree treats it as
// unknown. It keeps its place in device.services but gets no node until
// SetShowUnknownServices(true) rebuilds the children in list order.
TEST_F(EnvironmentTest, UnknownServicesShowOnlyWhenWanted) {
  TDeviceInfo& device = Add(1);
  Uuid vendor = UuidFrom16(0x1101);
  vendor[8] = 0x11;
  std::vector<std::unique_ptr<TService>> list;
  list.push_back(Service("Vendor", vendor));
  list.push_back(Service("Printer", OwnPrinterServiceUUID));
  list.push_back(Service("Serial", UuidFrom16(0x1101)));
  environment_.SetDeviceServices(Address(1), Services(std::move(list)));
  EXPECT_EQ(ChildTexts(device), (std::vector<std::string>{"Printer", "Serial"}));
  EXPECT_EQ(device.services[0]->Node(), nullptr);
  environment_.SetShowUnknownServices(true);
  EXPECT_EQ(ChildTexts(device), (std::vector<std::string>{"Vendor", "Printer", "Serial"}));
}

// Sorting by name puts named devices first in name order and unnamed ones after them, shown by
// address alone.
TEST_F(EnvironmentTest, SortingByNamePutsNamesFirstAndAddressesLast) {
  Add(3);
  Add(1);
  Add(2);
  environment_.SetDeviceName(Address(1), "Zeta");
  environment_.SetDeviceName(Address(2), "Anna");
  environment_.CBSorting.SelectByUser(1);
  EXPECT_EQ(TopTexts(),
            (std::vector<std::string>{"Anna (00-00-00-00-00-02)", "Zeta (00-00-00-00-00-01)",
                                      "00-00-00-00-00-03"}));
  // A new device takes its place once the message that added it has been handled.
  environment_.AddOrUpdateDevice(Found(4));
  environment_.SetDeviceName(Address(4), "Berta");
  // The re-sort runs from the event loop, so the order is checked only after RunUntilIdle; the new
  // name then lands second, between the other two names.
  loop_.RunUntilIdle();
  EXPECT_EQ(TopTexts()[1], "Berta (00-00-00-00-00-04)");
}

// Class sorting orders by node image index, not by the class bytes: the desktop's 3, the phone's 7
// and the audio device's 9.
TEST_F(EnvironmentTest, SortingByClassGroupsByImage) {
  Add(1, {0x04, 0x02, 0x5A});  // phone, image 7
  Add(2, {0x04, 0x01, 0x00});  // desktop, image 3
  Add(3, {0x00, 0x04, 0x00});  // audio, image 9
  environment_.CBSorting.SelectByUser(2);
  std::vector<int> images;
  for (const auto& node : environment_.TVDevices.Nodes()) images.push_back(node->ImageIndex());
  EXPECT_EQ(images, (std::vector<int>{3, 7, 9}));
}

// The index is written under MainWin and SortingType. A second environment on its own page control
// reads it back through a new store over the same registry root, after the first store has been
// destroyed at the end of its scope.
TEST_F(EnvironmentTest, SortingIsKeptInTheSettings) {
  TempRoot root;
  Registry registry(root.path());
  {
    SettingsStore store(registry);
    ASSERT_TRUE(store.Open());
    environment_.LoadSorting(store);
    EXPECT_EQ(environment_.CBSorting.ItemIndex(), 0);
    environment_.CBSorting.SelectByUser(2);
    environment_.SaveSorting(store);
  }
  PageControl other_pages{"Other"};
  TEnvironment restarted(PlainEnvironment(loop_, ui_, other_pages));
  SettingsStore store(registry);
  ASSERT_TRUE(store.Open());
  restarted.LoadSorting(store);
  EXPECT_EQ(restarted.CBSorting.ItemIndex(), 2);
  EXPECT_EQ(store.ReadInteger("MainWin", "SortingType", -1), 2);
}

// Setting the opening state adds kConnectionBlinks by itself, and the blink timer then moves the
// state index on a 200 ms interval: it shows 3 at first and after 200 ms, 2 at 400 ms and 3 again
// at 600 ms.
TEST_F(EnvironmentTest, ConnectionStatesShowAndBlink) {
  TDeviceInfo& device = Add(1);
  environment_.SetConnectionState(Address(1), kConnectionConnected);
  EXPECT_EQ(device.node->StateIndex(), 1);
  environment_.SetConnectionState(Address(1), kConnectionOpening);
  EXPECT_EQ(device.connection_state, kConnectionOpening | kConnectionBlinks);
  EXPECT_EQ(device.node->StateIndex(), 3);
  loop_.AdvanceBy(Milliseconds(200));
  EXPECT_EQ(device.node->StateIndex(), 3);
  loop_.AdvanceBy(Milliseconds(200));
  EXPECT_EQ(device.node->StateIndex(), 2);
  loop_.AdvanceBy(Milliseconds(200));
  EXPECT_EQ(device.node->StateIndex(), 3);

  // Clearing removes both the mark and the blinking, so later ticks leave the index at -1.
  environment_.ClearConnectionState(Address(1));
  EXPECT_EQ(device.connection_state, kConnectionNone);
  EXPECT_EQ(device.node->StateIndex(), -1);
  loop_.AdvanceBy(Milliseconds(400));
  EXPECT_EQ(device.node->StateIndex(), -1);
}

// Each round starts from a blinking state, with the timer on at 200 ms, and expects the timer off
// one interval after the stop.
TEST_F(EnvironmentTest, BlinkTimerRunsOnlyWhileADeviceBlinks) {
  EXPECT_FALSE(environment_.BlinkTimer.Enabled());
  Add(1);
  environment_.SetConnectionState(Address(1), kConnectionConnected);
  EXPECT_FALSE(environment_.BlinkTimer.Enabled());

  // Each way a device stops blinking: a steady state, a cleared state, a stale one.
  const std::function<void()> stops[] = {
      [&] { environment_.SetConnectionState(Address(1), kConnectionConnected); },
      [&] { environment_.ClearConnectionState(Address(1)); },
      [&] { environment_.ClearStaleConnectionStates({}); },
  };
  // An empty list for ClearStaleConnectionStates counts every device as stale.
  for (const auto& stop : stops) {
    environment_.SetConnectionState(Address(1), kConnectionConnected | kConnectionBlinks);
    EXPECT_TRUE(environment_.BlinkTimer.Enabled());
    EXPECT_EQ(environment_.BlinkTimer.Interval(), Milliseconds(200));
    loop_.AdvanceBy(Milliseconds(200));
    stop();
    loop_.AdvanceBy(Milliseconds(200));
    EXPECT_FALSE(environment_.BlinkTimer.Enabled());
  }
}

// Devices whose address is in the list keep their state; every other device is reset to
// kConnectionNone and loses its state image.
TEST_F(EnvironmentTest, StaleConnectionStatesAreCleared) {
  TDeviceInfo& kept = Add(1);
  TDeviceInfo& stale = Add(2);
  environment_.SetConnectionState(Address(1), kConnectionConnected);
  environment_.SetConnectionState(Address(2), kConnectionConnected);
  const BD_ADDR connected[] = {Address(1)};
  environment_.ClearStaleConnectionStates(connected);
  EXPECT_EQ(kept.connection_state, kConnectionConnected);
  EXPECT_EQ(stale.connection_state, kConnectionNone);
  EXPECT_EQ(stale.node->StateIndex(), -1);
}

// A service node with a port offers uninstall and one without offers install; a device node
// enables only the query button.
TEST_F(EnvironmentTest, ButtonsFollowTheSelection) {
  TDeviceInfo& device = Add(1);
  ports_.ports[{Address(1), 2}] = "COM5";
  std::vector<std::unique_ptr<TService>> list;
  list.push_back(Service("Free", UuidFrom16(0x1101), kSdpTypeRfcomm, 1));
  list.push_back(Service("Taken", UuidFrom16(0x1101), kSdpTypeRfcomm, 2));
  environment_.SetDeviceServices(Address(1), Services(std::move(list)));

  environment_.TVDevices.SelectNodeByUser(device.node->Children()[1].get());
  EXPECT_FALSE(environment_.BQueryServices.Enabled());
  EXPECT_TRUE(environment_.BInstall.Enabled());
  EXPECT_EQ(environment_.BInstall.Caption(), "Deinstallieren");
  environment_.TVDevices.SelectNodeByUser(device.node->Children()[0].get());
  EXPECT_EQ(environment_.BInstall.Caption(), "Installieren");
  environment_.TVDevices.SelectNodeByUser(device.node);
  EXPECT_TRUE(environment_.BQueryServices.Enabled());
  EXPECT_FALSE(environment_.BInstall.Enabled());

  // A busy module without role switch leaves the buttons as they are.
  environment_.BQueryServices.SetEnabled(false);
  search_.stack_active = true;
  environment_.UpdateButtons();
  EXPECT_FALSE(environment_.BQueryServices.Enabled());
  search_.role_switch = true;
  environment_.UpdateButtons();
  EXPECT_TRUE(environment_.BQueryServices.Enabled());
}

// Each row starts with both buttons on and checks both afterwards. Actions 2, 1 with the search
// not done, and 4 without role switch turn them off. Actions 0, 3, 5, 6, 1 when done, and 4 with
// role switch leave them on.
TEST_F(EnvironmentTest, SearchButtonActions) {
  TDeviceInfo& device = Add(1);
  const struct {
    int action;
    bool done;
    bool role_switch;
    bool enabled;  // search and query button afterwards, both enabled before
  } cases[] = {
      {0, true, false, true},   {3, true, false, true},  {1, true, false, true},
      {1, false, false, false}, {2, true, false, false}, {4, true, true, true},
      {4, true, false, false},  {5, true, false, true},  {6, false, false, true},
  };
  for (const auto& c : cases) {
    environment_.BSearch.SetEnabled(true);
    environment_.BQueryServices.SetEnabled(true);
    search_.done = c.done;
    search_.role_switch = c.role_switch;
    environment_.DisEnableSearchButons(c.action);
    EXPECT_EQ(environment_.BSearch.Enabled(), c.enabled) << c.action;
    EXPECT_EQ(environment_.BQueryServices.Enabled(), c.enabled) << c.action;
  }
  // 0 enables the search button only; 5 enables the query button once a node is selected.
  environment_.BSearch.SetEnabled(false);
  environment_.BQueryServices.SetEnabled(false);
  environment_.DisEnableSearchButons(0);
  EXPECT_TRUE(environment_.BSearch.Enabled());
  EXPECT_FALSE(environment_.BQueryServices.Enabled());
  environment_.DisEnableSearchButons(5);
  EXPECT_FALSE(environment_.BQueryServices.Enabled());
  // Select sets the node without the user path, and the button is then switched off by hand so
  // that only action 5 can turn it on; it does, even with the stack active.
  environment_.TVDevices.Select(device.node);
  environment_.BQueryServices.SetEnabled(false);
  search_.stack_active = true;
  environment_.DisEnableSearchButons(5);
  EXPECT_TRUE(environment_.BQueryServices.Enabled());
}

// The first item is off only while the stack is active and the search is done; with done false it
// is on again.
TEST_F(EnvironmentTest, DeviceMenuQueriesInvalidatesAndShowsDetails) {
  TDeviceInfo& one = Add(1);
  TDeviceInfo& two = Add(2);
  environment_.SetDeviceName(Address(1), "Anna");
  environment_.SetDeviceName(Address(2), "Berta");
  environment_.TVDevices.SelectNodeByUser(one.node);
  EXPECT_EQ(MenuCaptions(), (std::vector<std::string>{"Dienste erfragen", "Invalidiere Namen", "-",
                                                      "Invalidiere alle Namen", "-", "Details"}));
  search_.stack_active = true;
  EXPECT_EQ(MenuCaptions()[0], "Dienste erfragen (off)");
  search_.done = false;
  EXPECT_EQ(MenuCaptions()[0], "Dienste erfragen");

  ClickMenu("Dienste erfragen");
  EXPECT_EQ(search_.queried, std::vector<BD_ADDR>{Address(1)});
  // Invalidating clears only the selected device's name and resets its node to the address; the
  // "all" item then clears the other device too.
  ClickMenu("Invalidiere Namen");
  EXPECT_EQ(one.name, "");
  EXPECT_EQ(one.node->Text(), "00-00-00-00-00-01");
  EXPECT_EQ(two.name, "Berta");
  ClickMenu("Invalidiere alle Namen");
  EXPECT_EQ(two.node->Text(), "00-00-00-00-00-02");

  std::string caption;
  Rect bounds;
  // The hook runs when a form is shown modally: it records caption and bounds, checks the form is
  // a device details dialog and returns OK, so the click comes back at once.
  ui_.on_modal = [&](Form& form) {
    caption = form.Caption();
    bounds = form.Bounds();
    EXPECT_NE(dynamic_cast<TFDevDetails*>(&form), nullptr);
    return static_cast<int>(MsgResult::kOk);
  };
  ClickMenu("Details");
  EXPECT_EQ(caption, Ansi("Geräte Details"));
  EXPECT_EQ(bounds.left, 10);
  EXPECT_EQ(bounds.top, 10);

  // With no node selected the menu has no items.
  environment_.TVDevices.SelectNodeByUser(nullptr);
  EXPECT_TRUE(MenuCaptions().empty());
}

// The fake installs on COM7, so after Installieren the node shows the port and turns bold, and the
// two items swap which is enabled. While may_install returns false both are off.
TEST_F(EnvironmentTest, ServiceMenuInstallsUninstallsAndShowsDetails) {
  TDeviceInfo& device = Add(1);
  std::vector<std::unique_ptr<TService>> list;
  list.push_back(Service("Serial Port", UuidFrom16(0x1101), kSdpTypeRfcomm, 1));
  environment_.SetDeviceServices(Address(1), Services(std::move(list)));
  TreeNode* node = device.node->Children()[0].get();
  environment_.TVDevices.SelectNodeByUser(node);
  EXPECT_EQ(MenuCaptions(),
            (std::vector<std::string>{"Installieren", "Deinstallieren (off)", "-", "Details"}));
  ClickMenu("Installieren");
  EXPECT_EQ(ports_.calls, std::vector<std::string>{"install Serial Port"});
  EXPECT_EQ(node->Text(), "Serial Port (COM7)");
  EXPECT_TRUE(node->Bold());
  EXPECT_EQ(MenuCaptions(),
            (std::vector<std::string>{"Installieren (off)", "Deinstallieren", "-", "Details"}));
  may_install_ = false;
  EXPECT_EQ(MenuCaptions(), (std::vector<std::string>{"Installieren (off)", "Deinstallieren (off)",
                                                      "-", "Details"}));
  may_install_ = true;
  ClickMenu("Deinstallieren");
  EXPECT_EQ(node->Text(), "Serial Port");

  bool shown = false;
  ui_.on_modal = [&](Form& form) {
    shown = dynamic_cast<TFServiceDetails*>(&form) != nullptr;
    return static_cast<int>(MsgResult::kOk);
  };
  ClickMenu("Details");
  EXPECT_TRUE(shown);
}

// The open menu belongs to a service that the new list has replaced; clicking its first item must
// not reach the ports.
TEST_F(EnvironmentTest, MenuOfAServiceThatIsGoneDoesNothing) {
  TDeviceInfo& device = Add(1);
  std::vector<std::unique_ptr<TService>> list;
  list.push_back(Service("Serial Port", UuidFrom16(0x1101)));
  environment_.SetDeviceServices(Address(1), Services(std::move(list)));
  environment_.TVDevices.SelectNodeByUser(device.node->Children()[0].get());
  OpenMenu();
  // A new query replaces the services while the menu is open.
  std::vector<std::unique_ptr<TService>> fresh;
  fresh.push_back(Service("Serial Port", UuidFrom16(0x1101)));
  environment_.SetDeviceServices(Address(1), Services(std::move(fresh)));
  environment_.PMDevices.ClickItem(0);
  EXPECT_TRUE(ports_.calls.empty());
}

// Each click checks admin rights first. A refused check stops there; an allowed one installs or
// uninstalls by the current port and flips the caption.
TEST_F(EnvironmentTest, InstallButtonChecksRightsFirst) {
  TDeviceInfo& device = Add(1);
  std::vector<std::unique_ptr<TService>> list;
  list.push_back(Service("Serial Port", UuidFrom16(0x1101), kSdpTypeRfcomm, 1));
  environment_.SetDeviceServices(Address(1), Services(std::move(list)));
  environment_.TVDevices.SelectNodeByUser(device.node->Children()[0].get());
  ports_.admin = false;
  environment_.BInstall.Click();
  EXPECT_EQ(ports_.calls, std::vector<std::string>{"require admin"});
  ports_.admin = true;
  environment_.BInstall.Click();
  EXPECT_EQ(environment_.BInstall.Caption(), "Deinstallieren");
  environment_.BInstall.Click();
  EXPECT_EQ(ports_.calls,
            (std::vector<std::string>{"require admin", "require admin", "install Serial Port",
                                      "require admin", "uninstall Serial Port"}));
  EXPECT_EQ(environment_.BInstall.Caption(), "Installieren");
}

// A double click on a device node queries it. On a service with a port it does nothing until auto
// install on port is on, and then checks rights and uninstalls.
TEST_F(EnvironmentTest, DoubleClickQueriesDevicesAndInstallsFreeServices) {
  TDeviceInfo& device = Add(1);
  ports_.ports[{Address(1), 2}] = "COM5";
  std::vector<std::unique_ptr<TService>> list;
  list.push_back(Service("Free", UuidFrom16(0x1101), kSdpTypeRfcomm, 1));
  list.push_back(Service("Taken", UuidFrom16(0x1101), kSdpTypeRfcomm, 2));
  environment_.SetDeviceServices(Address(1), Services(std::move(list)));
  environment_.TVDevices.SelectNodeByUser(device.node);
  environment_.TVDevices.DblClickByUser();
  EXPECT_EQ(search_.queried.size(), 1u);

  environment_.TVDevices.SelectNodeByUser(device.node->Children()[1].get());
  environment_.TVDevices.DblClickByUser();
  EXPECT_TRUE(ports_.calls.empty());
  auto_install_ = true;
  environment_.TVDevices.DblClickByUser();
  EXPECT_EQ(ports_.calls, (std::vector<std::string>{"require admin", "uninstall Taken"}));
}

// MarkServicePort finds the service from a bare record by address and SCN, so only SCN 1 on device
// 1 shows COM4. ClearPortName then removes that port name from every device that carries it.
TEST_F(EnvironmentTest, PortMarksFollowTheInstallFlows) {
  TDeviceInfo& one = Add(1);
  TDeviceInfo& two = Add(2);
  for (const BD_ADDR& address : {Address(1), Address(2)}) {
    std::vector<std::unique_ptr<TService>> list;
    list.push_back(Service("Serial Port", UuidFrom16(0x1101), kSdpTypeRfcomm, 1));
    list.push_back(Service("Other", UuidFrom16(0x1101), kSdpTypeRfcomm, 2));
    environment_.SetDeviceServices(address, Services(std::move(list)));
  }
  SDPRecord record;
  record.type = kSdpTypeRfcomm;
  record.scn = 1;
  environment_.MarkServicePort(Address(1), record, "COM4");
  EXPECT_EQ(ChildTexts(one), (std::vector<std::string>{"Serial Port (COM4)", "Other"}));
  environment_.MarkServicePort(Address(2), record, "COM4");
  environment_.ClearPortName("COM4");
  EXPECT_EQ(ChildTexts(one), (std::vector<std::string>{"Serial Port", "Other"}));
  EXPECT_EQ(ChildTexts(two), (std::vector<std::string>{"Serial Port", "Other"}));
}

// One click on the search button asks the search control for exactly one search.
TEST_F(EnvironmentTest, SearchButtonAsksTheCycle) {
  environment_.BSearch.Click();
  EXPECT_EQ(search_.searches, 1);
}

// Gives 0 for a null device or one with no identification service; otherwise it gives the PSM of
// the first such service in list order, 0x1041 here rather than the later 0x1043.
TEST(IdPsmOfTest, FirstIdentificationServiceGivesThePsm) {
  TDeviceInfo device;
  EXPECT_EQ(IdPsmOf(nullptr), 0);
  EXPECT_EQ(IdPsmOf(&device), 0);
  device.services.push_back(Service("Serial", UuidFrom16(0x1101)));
  auto id = Service("Id", OwnIdServiceUUID);
  const_cast<SDPRecord*>(id->Record())->psm = 0x1041;
  device.services.push_back(std::move(id));
  auto second = Service("Id 2", OwnIdServiceUUID);
  const_cast<SDPRecord*>(second->Record())->psm = 0x1043;
  device.services.push_back(std::move(second));
  EXPECT_EQ(IdPsmOf(&device), 0x1041);
}

// A copy keeps the plain fields but starts with no services and a null node, so it never shares
// the original's owned services or tree node.
TEST(DeviceInfoTest, CopyLeavesServicesAndNodeBehind) {
  TDeviceInfo device = Found(7);
  device.name = "Anna";
  device.not_found_count = 3;
  device.connection_state = kConnectionConnected;
  device.services.push_back(Service("Serial", UuidFrom16(0x1101)));
  TreeView tree;
  device.node = &tree.Add("x");
  const TDeviceInfo copy(device);
  EXPECT_EQ(copy.address, device.address);
  EXPECT_EQ(copy.name, "Anna");
  EXPECT_EQ(copy.not_found_count, 3u);
  EXPECT_EQ(copy.connection_state, kConnectionConnected);
  EXPECT_EQ(copy.page_scan_mode, 2);
  EXPECT_TRUE(copy.services.empty());
  EXPECT_EQ(copy.node, nullptr);
}

}  // namespace
}  // namespace vornik

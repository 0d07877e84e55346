/*
 * Checks how the main window stores and restores its own placement, its dialogs' placements,
 * column widths, the help setting and the special functions, through the fixture's Store and
 * Stored settings. Each test starts a window with Start. It then either inspects what a first
 * start reads by default, or calls StoreWinPos and reads back the written values. Stored gives
 * <missing> for absent entries. A later Start in the same test reads what the earlier window
 * stored.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "shell/form1.h"
#include "shell_fixture.h"
#include "platform/param_name.h"

namespace vornik {
namespace {

using testing::ShellFixture;

class LayoutTest : public ::testing::Test, public ShellFixture {
 protected:
  // A started window whose active-connections grid has the columns its table leaves.
  std::unique_ptr<TForm1> Start() {
    auto form = MakeForm();
    form->SGPerformance.SetColCount(9);
    recording->sdp_window = &sdp_window_;
    RunStartUp();
    return form;
  }
  Rect StoredPlace(std::string_view section) {
    // std::stoi throws on a missing or non-numeric value, which fails the test instead of yielding
    // a wrong rect.
    return {std::stoi(Stored(section, "WinLeft")), std::stoi(Stored(section, "WinTop")),
            std::stoi(Stored(section, "WinWidth")), std::stoi(Stored(section, "WinHeight"))};
  }

  // Named FSDP2; its place is stored under the SDPWin2 section.
  Form sdp_window_{"FSDP2"};
};

TEST_F(LayoutTest, FirstStartUsesTheDefaultsAndTheFirstStoreWritesEveryValue) {
  auto form = Start();
  // On a first start the SDP window takes 274 by 237 and the main window 500 by 400.
  EXPECT_EQ(sdp_window_.Bounds(), (Rect{0, 0, 274, 237}));
  EXPECT_EQ(form->Bounds(), (Rect{0, 0, 500, 400})) << "the default size within the window's limits";
  EXPECT_TRUE(form->CBTabSheetHelp.Checked());
  EXPECT_TRUE(form->LTabSheetHelp.Visible());
  EXPECT_EQ(form->SGRemoteServices.ColWidth(1), 217);
  EXPECT_EQ(form->SGOwnServices.ColWidth(1), 400);
  EXPECT_EQ(form->SGPerformance.ColWidth(0), 42) << "the form's widths until they were stored";
  EXPECT_EQ(form->SGPerformance.ColWidth(2), 55);
  // Nothing is written until StoreWinPos.
  EXPECT_EQ(Stored("MainWin", "SGPerformanceCol0Width"), "<missing>");

  form->StoreWinPos();
  // Every dialog section gets a place, though only the SDP window exists here.
  EXPECT_EQ(StoredPlace("ChangeSecuritySettings"), (Rect{0, 0, 343, 186}));
  EXPECT_EQ(StoredPlace("TestCon"), (Rect{0, 0, 316, 152}));
  EXPECT_EQ(StoredPlace("AskOwnWin"), (Rect{0, 0, 354, 214}));
  EXPECT_EQ(StoredPlace("AskRemoteWin"), (Rect{0, 0, 290, 160}));
  EXPECT_EQ(StoredPlace("SDPWin2"), (Rect{0, 0, 274, 237}));
  EXPECT_EQ(StoredPlace("MainWin"), (Rect{0, 0, 500, 400}));
  EXPECT_EQ(Stored("MainWin", "SGRemoteCol0Width"), "57");
  EXPECT_EQ(Stored("MainWin", "SGOwnCol1Width"), "400");
  // Columns 0 to 7 are stored; column 8 of the nine is not.
  for (int col = 0; col < 8; ++col) {
    EXPECT_NE(Stored("MainWin", "SGPerformanceCol" + std::to_string(col) + "Width"), "<missing>");
  }
  EXPECT_EQ(Stored("MainWin", "SGPerformanceCol8Width"), "<missing>") << "the filler is not kept";
  EXPECT_EQ(Stored("MainWin", "DummDoedelMode"), "1");
  EXPECT_EQ(Stored("", "Version"), "1.16.13 Build 0");
}

TEST_F(LayoutTest, SecondStartReadsBackWhatTheFirstStored) {
  {
    auto form = Start();
    // A new place, sizes and help setting are stored. The closing brace ends the first window
    // before the second start.
    form->SetBoundsFromView({40, 30, 620, 510});
    sdp_window_.SetBoundsFromView({300, 200, 280, 250});
    form->SGRemoteServices.SetColWidthByUser(2, 150);
    form->SGPerformance.SetColWidthByUser(7, 66);
    form->CBTabSheetHelp.Toggle();
    form->StoreWinPos();
  }
  // Clearing the SDP window proves that the place read below comes from storage.
  sdp_window_.SetBounds({});
  auto form = Start();
  EXPECT_EQ(form->Bounds(), (Rect{40, 30, 620, 510}));
  EXPECT_EQ(sdp_window_.Bounds(), (Rect{300, 200, 280, 250}));
  EXPECT_EQ(form->SGRemoteServices.ColWidth(2), 150);
  EXPECT_EQ(form->SGPerformance.ColWidth(7), 66);
  // Column 0 was stored with its default 42 and reads back unchanged.
  EXPECT_EQ(form->SGPerformance.ColWidth(0), 42);
  EXPECT_FALSE(form->CBTabSheetHelp.Checked());
  EXPECT_FALSE(form->LTabSheetHelp.Visible());
}

TEST_F(LayoutTest, NonNumericWidthReadsAsTheDefault) {
  // abc reads as the default width 274, while the valid height 300 is used.
  Store("SDPWin2", "WinWidth", "abc");
  Store("SDPWin2", "WinHeight", "300");
  auto form = Start();
  EXPECT_EQ(sdp_window_.Bounds(), (Rect{0, 0, 274, 300}));
}

struct SpecialCase {
  const char* auto_install;  // nullptr: not stored
  const char* skip_test;
  std::string auto_install_port;
  bool skip;
};

class SpecialFuncsTest : public LayoutTest, public ::testing::WithParamInterface<SpecialCase> {};

TEST_P(SpecialFuncsTest, SpecialFunctionsAreReadAndMarkTheCaption) {
  const SpecialCase& c = GetParam();
  // A nullptr entry is left unstored, so the default applies.
  if (c.auto_install != nullptr) Store("SpecialFunctions", "AutoInstallOnPort", c.auto_install);
  if (c.skip_test != nullptr) Store("SpecialFunctions", "SkipTestConnection", c.skip_test);
  auto form = Start();
  EXPECT_EQ(form->SpecialFuncs().AutoInstallOnPort, c.auto_install_port);
  EXPECT_EQ(form->SpecialFuncs().SkipTestConnection, c.skip);
  // Either special function marks the caption.
  const bool marked = !c.auto_install_port.empty() || c.skip;
  EXPECT_EQ(form->Caption(), marked ? "Vornik - SpecialFuncs enabled" : "Vornik");
  form->StoreWinPos();
  EXPECT_EQ(Stored("SpecialFunctions", "SkipTestConnection"), c.skip_test ? c.skip_test : "<missing>")
      << "nothing writes the special functions";
}

INSTANTIATE_TEST_SUITE_P(Cases, SpecialFuncsTest,
                         ::testing::Values(SpecialCase{nullptr, nullptr, "", false},
                                           SpecialCase{nullptr, "1", "", true},
                                           SpecialCase{nullptr, "0", "", false},
                                           SpecialCase{nullptr, "yes", "", false},
                                           SpecialCase{"COM5", nullptr, "COM5", false}),
                         [](const auto& info) {
                           const SpecialCase& c = info.param;
                           // ParamName turns each stored text, or none, into a usable part of a
                           // test name.
                           return "AutoInstall" +
                                  testing::ParamName(c.auto_install ? c.auto_install : "none") +
                                  "SkipTest" +
                                  testing::ParamName(c.skip_test ? c.skip_test : "none");
                         });

TEST_F(LayoutTest, VersionIsRewrittenAtEveryStore) {
  Store("", "Version", "0.9.1 Build 7");
  auto form = Start();
  EXPECT_EQ(Stored("", "Version"), "0.9.1 Build 7") << "never read, only written";
  // StoreWinPos writes the program's own version over the stored one.
  form->StoreWinPos();
  EXPECT_EQ(Stored("", "Version"), "1.16.13 Build 0");
}

}  // namespace
}  // namespace vornik

/*
 * Checks the event rules of the input controls. User actions and most program setters fire
 * handlers only on a real change, and disabled or hidden controls ignore user input. Limits bind
 * the user, while the program may set some values past them. ComboBox program choices stay silent,
 * while CheckBox and RadioGroup treat any change of state as a click.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "ui/button.h"
#include "ui/check_box.h"
#include "ui/combo_box.h"
#include "ui/edit.h"
#include "ui/form.h"
#include "ui/label.h"
#include "ui/radio_group.h"
#include "ui/spin_edit.h"
#include "ui/ui_services.h"

namespace vornik {
namespace {

TEST(ButtonTest, ClickSetsTheModalResultBeforeTheHandlerAndIsIgnoredWhileDisabled) {
  Form form;
  Button ok;
  form.Add(ok);
  ok.SetModalResult(static_cast<int>(MsgResult::kOk));
  int seen_result = -1;
  // The handler reads the form's result, which shows the button sets it before calling on_click.
  ok.on_click = [&] { seen_result = form.ModalResult(); };
  ok.Click();
  EXPECT_EQ(seen_result, static_cast<int>(MsgResult::kOk));

  form.SetModalResult(0);
  seen_result = -1;
  ok.SetEnabled(false);
  ok.Click();
  ok.SetEnabled(true);
  ok.Hide();
  // A disabled button and then a hidden one both ignore Click, leaving the result at 0.
  ok.Click();
  EXPECT_EQ(seen_result, -1);
  EXPECT_EQ(form.ModalResult(), 0);
}

// The handler frees both the button and its form, so Click must not touch either after on_click
// returns. The raw new lets the handler own the button through owned_close.
TEST(ButtonTest, AHandlerMayDestroyTheFormOfItsButton) {
  auto form = std::make_unique<Form>();
  Button* close = new Button;
  auto owned_close = std::unique_ptr<Button>(close);
  form->Add(*close);
  bool ran = false;
  close->on_click = [&] {
    owned_close.reset();
    form.reset();
    ran = true;
  };
  close->Click();
  EXPECT_TRUE(ran);
  EXPECT_EQ(form, nullptr);
}

TEST(CheckBoxTest, EveryChangeOfTheStateIsAClickAndToggleNeedsAnEnabledBox) {
  CheckBox box;
  std::vector<bool> clicks;
  box.on_click = [&] { clicks.push_back(box.Checked()); };
  // Only the first SetChecked changes state. Toggle then flips it to false, and the disabled
  // Toggle is ignored.
  box.SetChecked(true);
  box.SetChecked(true);
  box.Toggle();
  box.SetEnabled(false);
  box.Toggle();
  EXPECT_EQ(clicks, (std::vector<bool>{true, false}));
  EXPECT_FALSE(box.Checked());
}

TEST(EditTest, UserInputIsCutToTheLimitWhileTheProgramMaySetAnyText) {
  Edit pin;
  pin.SetMaxLength(16);
  int changes = 0;
  pin.on_change = [&] { ++changes; };
  // 17 characters from the user are cut to the limit of 16 and still count as a change.
  EXPECT_TRUE(pin.SetTextByUser(std::string(17, '7')));
  EXPECT_EQ(pin.Text(), std::string(16, '7'));
  pin.SetText(std::string(20, '1'));
  EXPECT_EQ(pin.Text().size(), 20u);
  // The same 20 characters again change nothing, so changes stays at 2.
  pin.SetText(std::string(20, '1'));
  EXPECT_EQ(changes, 2);

  pin.SetReadOnly(true);
  EXPECT_FALSE(pin.SetTextByUser("x"));
  EXPECT_EQ(changes, 2);
}

TEST(LabelTest, ClickReachesTheHandlerOnlyWhileEnabled) {
  Label link;
  int clicks = 0;
  link.on_click = [&] { ++clicks; };
  link.Click();
  link.SetEnabled(false);
  link.Click();
  EXPECT_EQ(clicks, 1);
}

TEST(ComboBoxTest, ProgramChoicesAreSilentAndUserChoicesCallOnChange) {
  ComboBox sorting;
  sorting.SetItems({"keine", "Name", Ansi("Geräteklasse")});
  int changes = 0;
  sorting.on_change = [&] { ++changes; };

  sorting.SetItemIndex(2);
  EXPECT_EQ(sorting.Text(), Ansi("Geräteklasse"));
  // An out-of-range index clears both the choice and the text, still without on_change.
  sorting.SetItemIndex(7);
  EXPECT_EQ(sorting.ItemIndex(), -1);
  EXPECT_EQ(sorting.Text(), "");
  EXPECT_EQ(changes, 0);

  sorting.SelectByUser(1);
  EXPECT_EQ(sorting.Text(), "Name");
  sorting.SetTextByUser("Laptop");  // a drop-down list takes no typed text
  EXPECT_EQ(sorting.ItemIndex(), 1);
  EXPECT_EQ(changes, 1);

  sorting.ClearItems();
  EXPECT_EQ(sorting.ItemIndex(), -1);
  EXPECT_EQ(sorting.Text(), "");
}

TEST(ComboBoxTest, TypingIntoADropDownBoxChoosesTheMatchingItem) {
  ComboBox type("CB_DeviceType", ComboBox::Style::kDropDown);
  type.SetItems({"Laptop", "Desktop", "Server"});
  int changes = 0;
  type.on_change = [&] { ++changes; };
  type.SetTextByUser("Desktop");
  EXPECT_EQ(type.ItemIndex(), 1);
  // A prefix matches no item exactly, so the index becomes -1 while the typed text stays.
  type.SetTextByUser("Desk");
  EXPECT_EQ(type.ItemIndex(), -1);
  EXPECT_EQ(type.Text(), "Desk");
  EXPECT_EQ(changes, 2);
}

TEST(RadioGroupTest, EveryChangeOfTheChosenItemIsAClick) {
  RadioGroup kind;
  kind.SetItems({"Serial Port", "LAN over PPP"});
  std::vector<int> clicks;
  kind.on_click = [&] { clicks.push_back(kind.ItemIndex()); };
  kind.SetItemIndex(0);
  // Setting the same index again is no change and no click. The user choice made while disabled is
  // ignored.
  kind.SetItemIndex(0);
  kind.SelectByUser(1);
  kind.SetEnabled(false);
  kind.SelectByUser(0);
  EXPECT_EQ(clicks, (std::vector<int>{0, 1}));
}

TEST(SpinEditTest, ValuesStayInTheRangeAndEachChangeCallsOnChange) {
  SpinEdit pause;
  // The value is pulled into the new range at once, here to its lower bound of 5.
  pause.SetRange(5, 1200);
  EXPECT_EQ(pause.Value(), 5);
  int changes = 0;
  pause.on_change = [&] { ++changes; };
  pause.SetValue(300);
  // 5000 is clamped to 1200, which is a change. The user's 1200 afterwards is none, so there are
  // two changes in all.
  pause.SetValueByUser(5000);
  EXPECT_EQ(pause.Value(), 1200);
  pause.SetValueByUser(1200);
  EXPECT_EQ(changes, 2);

  pause.SetRange(0, 0);  // equal bounds: no limit
  pause.SetValue(-3);
  EXPECT_EQ(pause.Value(), -3);
}

}  // namespace
}  // namespace vornik

/*
 * Checks that a FormView shows a Form model's controls as Qt widgets and passes the user's input
 * back. NameForm serves as the model for most tests; the others build their own forms. The model's
 * text is Ansi. The tests expect the widgets to show it as Unicode and to hand typed or dictated
 * text back as Ansi, with a character the code page lacks turned into a question mark. Model
 * changes made after the view exists reach the widgets at once; clicks, keys, accessibility
 * actions, closing and resizing reach the model's state and its on_ callbacks.
 */
#include "gui/form_view.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QCheckBox>
#include <QRadioButton>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QtTest/QTest>
#include <filesystem>
#include <vector>

#include "gui/screenshot.h"
#include "platform/codepage.h"
#include "platform/temp_root.h"
#include "qt_app_fixture.h"
#include "ui/button.h"
#include "ui/check_box.h"
#include "ui/edit.h"
#include "ui/form.h"
#include "ui/label.h"
#include "ui/panel.h"
#include "ui/radio_group.h"

namespace vornik {
namespace {

// Types `text` character by character, as a keyboard with those characters would.
void Type(QWidget* widget, const QString& text) {
  // Sends each character as a press and a release with Qt::Key_unknown and the character as the
  // event's text, so the widget takes it as typed text rather than as a key code.
  for (const QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &release);
  }
}

class NameForm : public Form {
 public:
  // A control added to the group panel becomes a child of the panel's widget, which the first test
  // checks through the check box's parent.
  NameForm() : Form("FName") {
    SetCaption(Ansi("Geräte Details"));
    SetBounds({40, 30, 300, 160});
    SetBorderStyle(BorderStyle::kDialog);
    label.SetCaption(Ansi("lokaler Name:"));
    label.SetBounds({8, 8, 0, 0});
    Add(label);
    name.SetBounds({24, 24, 200, 21});
    // Limits what the user may type to five characters; the tests expect longer input to be cut at
    // five, while text the program sets stays whole.
    name.SetMaxLength(5);
    Add(name);
    group.SetCaption("Sicherheitseinstellungen");
    group.SetBounds({8, 56, 180, 57});
    Add(group);
    authentication.SetCaption("Authentifizierung");
    authentication.SetBounds({8, 20, 150, 17});
    group.Add(authentication);
    apply.SetCaption(Ansi("Übernehmen"));
    apply.SetBounds({200, 120, 89, 25});
    Add(apply);
  }

  Label label{"Label4"};
  Edit name{"ELocalName"};
  Panel group{"GBSecurity", PanelStyle::kGroupBox};
  CheckBox authentication{"CBAuthentication"};
  Button apply{"BChangeLocalName"};
};

class FormViewTest : public QtAppTest {
 protected:
  // Looks up a widget of type W by the model control's name; returns null if the view made none of
  // that type.
  template <typename W>
  W* Find(const char* name) {
    return view_.findChild<W*>(name);
  }

  NameForm form_;
  // Built after form_, by member order, while the form is not yet shown.
  FormView view_{form_};
};

TEST_F(FormViewTest, ShowsTheModelsStateAndFollowsItsChanges) {
  EXPECT_EQ(view_.windowTitle(), QString::fromUtf8("Geräte Details"));
  EXPECT_EQ(view_.size(), QSize(300, 160));
  // The view of a form that is not yet shown is hidden, yet its widgets already exist with the
  // model's sizes and captions.
  EXPECT_FALSE(view_.isVisible());
  auto* apply = Find<QPushButton>("BChangeLocalName");
  auto* name = Find<QLineEdit>("ELocalName");
  auto* authentication = Find<QCheckBox>("CBAuthentication");
  ASSERT_NE(apply, nullptr);
  ASSERT_NE(name, nullptr);
  ASSERT_NE(authentication, nullptr);
  EXPECT_EQ(apply->text(), QString::fromUtf8("Übernehmen"));
  EXPECT_EQ(name->geometry(), QRect(24, 24, 200, 21));
  EXPECT_EQ(authentication->parentWidget()->objectName(), "GBSecurity");

  form_.name.SetText(Ansi("für"));
  form_.apply.SetEnabled(false);
  form_.authentication.SetChecked(true);
  form_.label.SetFont({0xFF0000, false, true});
  form_.name.SetSpokenName(Ansi("lokaler Name für"));
  EXPECT_EQ(name->text(), QString::fromUtf8("für"));
  EXPECT_EQ(name->accessibleName(), QString::fromUtf8("lokaler Name für"));
  // The button has no spoken name, so its Ansi caption, converted to Unicode, is its accessible
  // name.
  EXPECT_EQ(apply->accessibleName(), QString::fromUtf8("Übernehmen"));
  EXPECT_FALSE(apply->isEnabled());
  EXPECT_TRUE(authentication->isChecked());
  EXPECT_TRUE(Find<QLabel>("Label4")->font().underline());

  form_.Show();
  EXPECT_TRUE(view_.isVisible());
  // Showing the form places the window at the model's left and top.
  EXPECT_EQ(view_.pos(), QPoint(40, 30));
  form_.apply.Hide();
  EXPECT_FALSE(apply->isVisible());
}

TEST_F(FormViewTest, UserInputReachesTheModelAsAnsiText) {
  form_.Show();
  int changes = 0;
  int clicks = 0;
  form_.name.on_change = [&] { ++changes; };
  form_.apply.on_click = [&] { ++clicks; };
  auto* name = Find<QLineEdit>("ELocalName");

  // Only the first five characters fit the limit and the rest are refused; on_change fires once
  // for each accepted character, so 5 times, and the model holds the Ansi text.
  Type(name, QString::fromUtf8("Größe und mehr"));
  EXPECT_EQ(form_.name.Text(), Ansi("Größe"));
  EXPECT_EQ(changes, 5);

  name->clear();
  // Ω has no Ansi form, so the model stores a question mark and the widget is rewritten to match.
  Type(name, QString::fromUtf8("Ω"));
  EXPECT_EQ(form_.name.Text(), "?");
  EXPECT_EQ(name->text(), "?");

  QTest::mouseClick(Find<QPushButton>("BChangeLocalName"), Qt::LeftButton);
  QTest::mouseClick(Find<QCheckBox>("CBAuthentication"), Qt::LeftButton);
  // clicks counts only the button's on_click; the check box click flips the model's Checked.
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(form_.authentication.Checked());

  // This handler sets the state back to checked during the click, so the widget must end checked,
  // following the model rather than its own toggle.
  form_.authentication.on_click = [&] { form_.authentication.SetChecked(true); };
  QTest::mouseClick(Find<QCheckBox>("CBAuthentication"), Qt::LeftButton);
  EXPECT_TRUE(Find<QCheckBox>("CBAuthentication")->isChecked());
}

// A screen reader toggles a check box or radio button through its action, which sets the state
// without a click: the model hears of it as of a click.
TEST_F(FormViewTest, AScreenReadersToggleReachesTheModelAsAClickDoes) {
  Form form("FAskOwnService");
  form.SetBounds({0, 0, 200, 120});
  CheckBox authentication("CBAuthentication");
  authentication.SetBounds({8, 8, 150, 17});
  form.Add(authentication);
  RadioGroup kind("RGUUID");
  kind.SetBounds({8, 30, 180, 80});
  kind.SetItems({"Serial Port", "Fax"});
  kind.SetItemIndex(0);
  form.Add(kind);
  FormView view(form);
  form.Show();
  int clicks = 0;
  authentication.on_click = [&] { ++clicks; };
  const auto toggle = [](QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    ASSERT_NE(accessible, nullptr);
    ASSERT_NE(accessible->actionInterface(), nullptr);
    // doAction with the toggle action changes the state without any mouse click.
    accessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  };

  toggle(view.findChild<QCheckBox*>("CBAuthentication"));
  EXPECT_TRUE(authentication.Checked());
  // The toggle counts as exactly one click for on_click.
  EXPECT_EQ(clicks, 1);

  const QList<QRadioButton*> buttons = view.findChildren<QRadioButton*>();
  ASSERT_EQ(buttons.size(), 2);
  // Toggling the second radio button must select item 1 in the model.
  toggle(buttons[1]);
  EXPECT_EQ(kind.ItemIndex(), 1);
  form.Close();
}

// Dictation and on-screen keyboards set a field's text through the accessibility interface, with
// no key pressed: the model takes it as typed, within the field's limit, and a read-only field
// keeps its text.
TEST_F(FormViewTest, TextPutInThroughTheAccessibilityInterfaceReachesTheModel) {
  form_.Show();
  int changes = 0;
  form_.name.on_change = [&] { ++changes; };
  auto* name = Find<QLineEdit>("ELocalName");
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(name);
  ASSERT_NE(accessible, nullptr);
  QAccessibleEditableTextInterface* editable = accessible->editableTextInterface();
  ASSERT_NE(editable, nullptr);

  // Insert, replace and delete are one change each: the replacement is cut to five characters,
  // deleting those five empties the model, and on_change fires three times.
  editable->insertText(0, QString::fromUtf8("Bär"));
  EXPECT_EQ(form_.name.Text(), Ansi("Bär"));
  editable->replaceText(0, 3, QString::fromUtf8("Größe und mehr"));
  EXPECT_EQ(form_.name.Text(), Ansi("Größe"));
  editable->deleteText(0, 5);
  EXPECT_EQ(form_.name.Text(), "");
  EXPECT_EQ(changes, 3);

  form_.name.SetText("Kolvo");
  // A read-only field refuses inserted text, so both the model and the widget keep Kolvo.
  form_.name.SetReadOnly(true);
  editable->insertText(0, "x");
  EXPECT_EQ(form_.name.Text(), "Kolvo");
  EXPECT_EQ(name->text(), "Kolvo");
}

// The program may give a field more than the user may type; showing it hands nothing back.
TEST_F(FormViewTest, AProgramsTextBeyondTheLimitStaysWhole) {
  // Fifteen characters set by the program pass the five-character limit untouched.
  form_.name.SetText("Kolvo Testkarte");
  EXPECT_EQ(form_.name.Text(), "Kolvo Testkarte");
}

TEST_F(FormViewTest, EnterInAFieldPressesTheDefaultButtonAndTheActiveControlGetsTheFocus) {
  form_.apply.SetDefault(true);
  form_.Show();
  int clicks = 0;
  form_.apply.on_click = [&] { ++clicks; };
  // SetFocus on the model moves Qt's focus to the edit widget of the shown form.
  form_.name.SetFocus();
  auto* name = Find<QLineEdit>("ELocalName");
  EXPECT_EQ(view_.focusWidget(), name);
  // Return in the edit clicks the default button once.
  QTest::keyClick(name, Qt::Key_Return);
  QTest::keyClick(name, Qt::Key_Escape);  // no cancel button: nothing
  EXPECT_EQ(clicks, 1);
}

TEST_F(FormViewTest, TheCloseButtonAndTheUsersResizingGoToTheModel) {
  form_.SetBorderStyle(BorderStyle::kSizeable);
  form_.SetConstraints({200, 100, 0, 0});
  form_.Show();
  bool asked = false;
  // Refusing in on_close_query keeps both the window and the model visible after close().
  form_.on_close_query = [&](bool& can_close) {
    asked = true;
    can_close = false;
  };
  view_.close();
  EXPECT_TRUE(asked);
  EXPECT_TRUE(form_.Visible());

  // A resize of the widget, as a user's dragging would cause, is written into the model's bounds.
  view_.resize(420, 240);
  EXPECT_EQ(form_.Bounds().width, 420);
  EXPECT_EQ(form_.Bounds().height, 240);
}

TEST_F(FormViewTest, ControlsAddedOrDestroyedLaterComeAndGoInTheWindow) {
  {
    Label late("LLate");
    late.SetCaption("Online Service");
    form_.Add(late);
    EXPECT_NE(Find<QLabel>("LLate"), nullptr);
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Find<QLabel>("LLate"), nullptr);
}

TEST_F(FormViewTest, TheTabKeyGoesThroughTheControlsInReadingOrder) {
  Form form("FOrder");
  form.SetBounds({0, 0, 300, 200});
  // The buttons are added out of order. second sits 2 pixels higher than first yet comes after it
  // in the focus chain, so controls at nearly the same height go left to right before lower ones.
  Button later("BLater"), first("BFirst"), second("BSecond");
  later.SetBounds({8, 100, 75, 25});
  second.SetBounds({120, 10, 75, 25});
  first.SetBounds({8, 12, 75, 25});
  for (Control* button : std::vector<Control*>{&later, &second, &first}) form.Add(*button);
  FormView view(form);
  auto* b_first = view.findChild<QWidget*>("BFirst");
  auto* b_second = view.findChild<QWidget*>("BSecond");
  auto* b_later = view.findChild<QWidget*>("BLater");
  ASSERT_NE(b_first, nullptr);
  EXPECT_EQ(b_first->nextInFocusChain(), b_second);
  EXPECT_EQ(b_second->nextInFocusChain(), b_later);
}

TEST_F(FormViewTest, AScreenshotOfTheWindowIsWritten) {
  const TempRoot folder;
  ASSERT_FALSE(folder.path().empty());
  const std::filesystem::path file = folder.path() / "form.png";
  ASSERT_TRUE(SaveScreenshot(view_, file.string()));
  // The file holds the window as it is drawn: its size, and its controls on the background.
  const QImage saved(QString::fromStdString(file.string()));
  ASSERT_FALSE(saved.isNull());
  // The saved image is compared with a fresh grab converted to the same pixel format, so the two
  // must match pixel for pixel.
  const QImage shown = view_.grab().toImage().convertToFormat(saved.format());
  EXPECT_EQ(saved.size(), shown.size());
  EXPECT_EQ(saved, shown);
  QSet<QRgb> colours;
  // Samples every second pixel in both directions; more than two distinct colours means that
  // something besides a plain background was drawn.
  for (int y = 0; y < saved.height(); y += 2) {
    for (int x = 0; x < saved.width(); x += 2) colours.insert(saved.pixel(x, y));
  }
  EXPECT_GT(colours.size(), 2) << "an empty window";
}

// Builds its own QApplication because this test uses no fixture.
TEST(FormViewAttachTest, AnAttachedViewGoesWithItsForm) {
  int argc = 1;
  char name[] = "test";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  auto form = std::make_unique<NameForm>();
  // The view from Attach follows its form's life, and the QPointer shows when the widget has been
  // deleted.
  QPointer<FormView> view = FormView::Attach(*form);
  form->Show();
  EXPECT_TRUE(view->isVisible());
  // Destroying the form hides the view at once; the view itself is deleted when the deferred
  // deletions run.
  form.reset();
  EXPECT_FALSE(view->isVisible());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(view.isNull());
}

}  // namespace
}  // namespace vornik

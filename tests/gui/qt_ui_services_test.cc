/*
 * Drives QtUiServices against a live Qt application. Most tests first queue a callback with
 * WhenIdle, which runs once the service's message box or modal run is showing. The callback
 * inspects or clicks the widgets and ends the run, so the blocking MessageBox or RunModal call can
 * return. The tests check how message box answers map to results, and that RunModal shows a Form
 * in a FormView until a button with a modal result or a close ends it. They also check that only
 * windows that existed when a run began are disabled while it lasts. The callback is queued before
 * the blocking call because that call only returns once the callback ends it.
 */
#include "gui/qt_ui_services.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QtTest/QTest>
#include <functional>
#include <memory>

#include "gui/form_view.h"
#include "platform/codepage.h"
#include "qt_app_fixture.h"
#include "ui/button.h"
#include "ui/form.h"

namespace vornik {
namespace {

// The message box on show, or none.
QMessageBox* ShownBox() {
  // Looks through the top-level widgets because the test holds no pointer to the box; a box that
  // exists but is hidden is skipped.
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (auto* box = qobject_cast<QMessageBox*>(window); box != nullptr && box->isVisible()) return box;
  }
  return nullptr;
}

class QtUiServicesTest : public QtAppTest {
 protected:
  QtUiServices ui_;
};

TEST_F(QtUiServicesTest, AMessageBoxShowsTheGivenBoxAndAnswersWithThePressedButton) {
  QString caption;
  QString text;
  QStringList buttons;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  WhenIdle([&] {
    QMessageBox* box = ShownBox();
    ASSERT_NE(box, nullptr);
    caption = box->windowTitle();
    text = box->text();
    icon = box->icon();
    for (QAbstractButton* button : box->buttons()) buttons.push_back(button->text());
    // The spec's last field is 2 here, which makes the second button, Nein, the default, so
    // clicking the default answers kNo.
    box->defaultButton()->click();
  });
  const MessageBoxSpec exit{Ansi("Wenn Sie den Vornik beenden, können Sie\nkeine Geräte mehr suchen!"),
                            "Vornik beenden", MsgButtons::kYesNo, MsgIcon::kQuestion, 2};
  EXPECT_EQ(ui_.MessageBox(exit), MsgResult::kNo);
  EXPECT_EQ(caption, "Vornik beenden");
  // Compared as UTF-8, so the umlauts must survive the Ansi conversion on the way into the box.
  EXPECT_EQ(text, QString::fromUtf8("Wenn Sie den Vornik beenden, können Sie\nkeine Geräte mehr suchen!"));
  EXPECT_EQ(icon, QMessageBox::Question);
  // The ampersands make J and N the keyboard mnemonics of the two buttons.
  EXPECT_EQ(buttons, (QStringList{"&Ja", "&Nein"}));
}

TEST_F(QtUiServicesTest, EscapeAnswersCancelWhereThereIsOneAndElseTheLastButton) {
  const auto escape = [] {
    // Escape goes to the box found at the moment the callback runs, not when the lambda is made.
    QTest::keyClick(ShownBox(), Qt::Key_Escape);
  };
  WhenIdle(escape);
  EXPECT_EQ(ui_.MessageBox({"?", "x", MsgButtons::kYesNoCancel, MsgIcon::kNone, 1}), MsgResult::kCancel);
  WhenIdle(escape);
  // AbortRetryIgnore has no cancel button, so Escape falls to the last button and answers kIgnore;
  // with YesNoCancel above it answers kCancel.
  EXPECT_EQ(ui_.MessageBox({"?", "x", MsgButtons::kAbortRetryIgnore, MsgIcon::kWarning, 1}), MsgResult::kIgnore);
}

class OkDialog : public Form {
 public:
  OkDialog() : Form("FDialog") {
    SetBounds({0, 0, 200, 100});
    SetPosition(FormPosition::kScreenCenter);
    ok.SetCaption("OK");
    ok.SetBounds({8, 8, 75, 25});
    // The modal result set here is what RunModal returns when this button ends the run.
    ok.SetModalResult(static_cast<int>(MsgResult::kOk));
    Add(ok);
  }
  // The name BOK is what tests pass to findChild to reach the QPushButton shown for this button.
  Button ok{"BOK"};
};

TEST_F(QtUiServicesTest, RunModalShowsTheFormUntilAButtonEndsTheRun) {
  OkDialog dialog;
  int shows = 0;
  dialog.on_show = [&] { ++shows; };
  WhenIdle([&dialog] {
    // The test attached no view, so the window found here is one that RunModal made for the run.
    QWidget* window = FormView::Find(dialog);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->isVisible());
    QTest::mouseClick(window->findChild<QPushButton*>("BOK"), Qt::LeftButton);
  });
  EXPECT_EQ(ui_.RunModal(dialog), static_cast<int>(MsgResult::kOk));
  EXPECT_FALSE(dialog.Visible());
  EXPECT_FALSE(dialog.IsModal());
  EXPECT_EQ(shows, 1);
}

TEST_F(QtUiServicesTest, AFormWithAWindowOfItsOwnRunsInThatWindow) {
  auto dialog = std::make_unique<OkDialog>();
  // A view attached before the run is reused by RunModal instead of a new one; the QPointer lets
  // the test see when Qt deletes it.
  QPointer<FormView> view = FormView::Attach(*dialog);
  bool shown = false;
  WhenIdle([&] {
    shown = view->isVisible() && FormView::Find(*dialog) == view;
    dialog->ok.Click();
  });
  EXPECT_EQ(ui_.RunModal(*dialog), static_cast<int>(MsgResult::kOk));
  EXPECT_TRUE(shown);
  EXPECT_FALSE(view->isVisible());
  dialog.reset();
  // The view goes by deferred deletion after its form is destroyed, so posted DeferredDelete
  // events must be flushed before the QPointer reads null.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(view.isNull());
}

TEST_F(QtUiServicesTest, ClosingTheModalWindowCancelsUnlessTheFormRefuses) {
  OkDialog dialog;
  int queries = 0;
  // The counter makes the first query refuse and the second allow: queries becomes 1, then 2, so
  // can_close is false, then true.
  dialog.on_close_query = [&](bool& can_close) { can_close = ++queries > 1; };
  const auto close = [&dialog] { FormView::Find(dialog)->close(); };
  WhenIdle([close] {
    close();
    // The second close is queued with a zero timer so it runs after the refused first close has
    // returned to the loop; that one closes the window and the run ends with kCancel.
    QTimer::singleShot(0, close);
  });
  EXPECT_EQ(ui_.RunModal(dialog), static_cast<int>(MsgResult::kCancel));
  EXPECT_EQ(queries, 2);
}

// While a modal run or a message box is open, the windows that were there when it began take no
// input; a window made later does (a PIN request during a connection test), and so does a window
// that answers a request whatever is open. Afterwards they all take input again.
class ModalRunBlocksTest : public QtUiServicesTest {
 protected:
  ModalRunBlocksTest() {
    // Both windows are shown before any run starts, so the only thing that sets request_ apart
    // from main_ is this flag.
    request_.SetBlockedByModalRuns(false);
    main_.Show();
    request_.Show();
  }

  // Looks at the windows while the run or box shows, then ends it with `end`.
  void WhileOpen(std::function<void()> end) {
    WhenIdle([this, end] {
      // A non-null active modal widget would mean Qt's own modality is in use, which blocks the
      // later window as well.
      qt_modal_ = QApplication::activeModalWidget() != nullptr;
      main_blocked_ = !main_view_.isEnabled();
      request_blocked_ = !request_view_.isEnabled();
      OkDialog later;
      FormView later_view(later);
      later.Show();
      later_blocked_ = !later_view.isEnabled();
      int clicks = 0;
      later.ok.on_click = [&clicks] { ++clicks; };
      // A real mouse click rather than Button::Click, so the check covers input actually reaching
      // the later window.
      QTest::mouseClick(later_view.findChild<QPushButton*>("BOK"), Qt::LeftButton);
      later_clicked_ = clicks == 1;
      end();
    });
  }

  void ExpectOnlyTheMainWindowWasBlocked() {
    EXPECT_FALSE(qt_modal_) << "Qt's modality keeps the user from every other window";
    EXPECT_TRUE(main_blocked_);
    EXPECT_FALSE(request_blocked_);
    EXPECT_FALSE(later_blocked_);
    EXPECT_TRUE(later_clicked_);
    EXPECT_TRUE(main_view_.isEnabled());
    EXPECT_TRUE(request_view_.isEnabled());
  }

  OkDialog main_;
  FormView main_view_{main_};
  OkDialog request_;
  FormView request_view_{request_};
  // Each flag starts at the opposite of the expected outcome, so a callback that never runs fails
  // every check.
  bool qt_modal_ = true;
  bool main_blocked_ = false;
  bool request_blocked_ = true;
  bool later_blocked_ = true;
  bool later_clicked_ = false;
};

TEST_F(ModalRunBlocksTest, AModalRunBlocksOnlyTheWindowsThatWereOpenWhenItBegan) {
  OkDialog dialog;
  WhileOpen([&dialog] { dialog.ok.Click(); });
  EXPECT_EQ(ui_.RunModal(dialog), static_cast<int>(MsgResult::kOk));
  ExpectOnlyTheMainWindowWasBlocked();
}

TEST_F(ModalRunBlocksTest, AMessageBoxBlocksOnlyTheWindowsThatWereOpenWhenItBegan) {
  WhileOpen([] { ShownBox()->defaultButton()->click(); });
  EXPECT_EQ(ui_.MessageBox({"?", "x", MsgButtons::kYesNo, MsgIcon::kQuestion, 1}), MsgResult::kYes);
  ExpectOnlyTheMainWindowWasBlocked();
}

// A window that a model disables meanwhile stays disabled when the run ends.
TEST_F(ModalRunBlocksTest, TheModelsOwnStateOutlastsTheRun) {
  OkDialog dialog;
  WhileOpen([this, &dialog] {
    // The model disables main_ while the run already has it blocked; ending the run must not
    // switch it back on.
    main_.SetEnabled(false);
    dialog.ok.Click();
  });
  ui_.RunModal(dialog);
  EXPECT_FALSE(main_view_.isEnabled());
  main_.SetEnabled(true);
  EXPECT_TRUE(main_view_.isEnabled());
}

TEST_F(QtUiServicesTest, OnlyWebAndMailAddressesAreOpened) {
  EXPECT_FALSE(ui_.OpenUrl("file:///etc/passwd"));
  EXPECT_FALSE(ui_.OpenUrl("javascript:alert(1)"));
  EXPECT_FALSE(ui_.OpenUrl("not an address"));
}

}  // namespace
}  // namespace vornik

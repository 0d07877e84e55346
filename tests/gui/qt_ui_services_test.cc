#include "gui/qt_ui_services.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QtTest/QTest>
#include <memory>

#include "gui/form_view.h"
#include "platform/codepage.h"
#include "qt_app_fixture.h"
#include "ui/button.h"
#include "ui/form.h"

namespace vornik {
namespace {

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
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    caption = box->windowTitle();
    text = box->text();
    icon = box->icon();
    for (QAbstractButton* button : box->buttons()) buttons.push_back(button->text());
    box->defaultButton()->click();
  });
  const MessageBoxSpec exit{Ansi("Wenn Sie den Vornik beenden, können Sie\nkeine Geräte mehr suchen!"),
                            "Vornik beenden", MsgButtons::kYesNo, MsgIcon::kQuestion, 2};
  EXPECT_EQ(ui_.MessageBox(exit), MsgResult::kNo);
  EXPECT_EQ(caption, "Vornik beenden");
  EXPECT_EQ(text, QString::fromUtf8("Wenn Sie den Vornik beenden, können Sie\nkeine Geräte mehr suchen!"));
  EXPECT_EQ(icon, QMessageBox::Question);
  EXPECT_EQ(buttons, (QStringList{"&Ja", "&Nein"}));
}

TEST_F(QtUiServicesTest, EscapeAnswersCancelWhereThereIsOneAndElseTheLastButton) {
  const auto escape = [] {
    QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape);
  };
  WhenIdle(escape);
  EXPECT_EQ(ui_.MessageBox({"?", "x", MsgButtons::kYesNoCancel, MsgIcon::kNone, 1}), MsgResult::kCancel);
  WhenIdle(escape);
  EXPECT_EQ(ui_.MessageBox({"?", "x", MsgButtons::kAbortRetryIgnore, MsgIcon::kWarning, 1}), MsgResult::kIgnore);
}

class OkDialog : public Form {
 public:
  OkDialog() : Form("FDialog") {
    SetBounds({0, 0, 200, 100});
    SetPosition(FormPosition::kScreenCenter);
    ok.SetCaption("OK");
    ok.SetBounds({8, 8, 75, 25});
    ok.SetModalResult(static_cast<int>(MsgResult::kOk));
    Add(ok);
  }
  Button ok{"BOK"};
};

TEST_F(QtUiServicesTest, RunModalShowsTheFormUntilAButtonEndsTheRun) {
  OkDialog dialog;
  int shows = 0;
  dialog.on_show = [&] { ++shows; };
  WhenIdle([] {
    QWidget* window = QApplication::activeModalWidget();
    ASSERT_NE(window, nullptr);
    QTest::mouseClick(window->findChild<QPushButton*>("BOK"), Qt::LeftButton);
  });
  EXPECT_EQ(ui_.RunModal(dialog), static_cast<int>(MsgResult::kOk));
  EXPECT_FALSE(dialog.Visible());
  EXPECT_FALSE(dialog.IsModal());
  EXPECT_EQ(shows, 1);
}

TEST_F(QtUiServicesTest, AFormWithAWindowOfItsOwnRunsInThatWindow) {
  auto dialog = std::make_unique<OkDialog>();
  QPointer<FormView> view = FormView::Attach(*dialog);
  QWidget* modal = nullptr;
  WhenIdle([&] {
    modal = QApplication::activeModalWidget();
    dialog->ok.Click();
  });
  EXPECT_EQ(ui_.RunModal(*dialog), static_cast<int>(MsgResult::kOk));
  EXPECT_EQ(modal, view.data());
  EXPECT_FALSE(view->isVisible());
  dialog.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(view.isNull());
}

TEST_F(QtUiServicesTest, ClosingTheModalWindowCancelsUnlessTheFormRefuses) {
  OkDialog dialog;
  int queries = 0;
  dialog.on_close_query = [&](bool& can_close) { can_close = ++queries > 1; };
  const auto close = [] { QApplication::activeModalWidget()->close(); };
  WhenIdle([close] {
    close();
    QTimer::singleShot(0, close);
  });
  EXPECT_EQ(ui_.RunModal(dialog), static_cast<int>(MsgResult::kCancel));
  EXPECT_EQ(queries, 2);
}

TEST_F(QtUiServicesTest, OnlyWebAndMailAddressesAreOpened) {
  EXPECT_FALSE(ui_.OpenUrl("file:///etc/passwd"));
  EXPECT_FALSE(ui_.OpenUrl("javascript:alert(1)"));
  EXPECT_FALSE(ui_.OpenUrl("not an address"));
}

}  // namespace
}  // namespace vornik

#include "gui/qt_ui_services.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEventLoop>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>
#include <memory>
#include <vector>

#include "gui/form_view.h"
#include "gui/modal_block.h"
#include "gui/qt_text.h"
#include "ui/fake_ui_services.h"
#include "ui/form.h"

namespace vornik {
namespace {

QString ButtonText(MsgResult result) {
  switch (result) {
    case MsgResult::kOk: return QStringLiteral("OK");
    case MsgResult::kCancel: return QStringLiteral("Abbrechen");
    case MsgResult::kAbort: return QStringLiteral("&Abbrechen");
    case MsgResult::kRetry: return QStringLiteral("&Wiederholen");
    case MsgResult::kIgnore: return QStringLiteral("&Ignorieren");
    case MsgResult::kYes: return QStringLiteral("&Ja");
    case MsgResult::kNo: return QStringLiteral("&Nein");
    case MsgResult::kNone: break;
  }
  return {};
}

QMessageBox::Icon BoxIcon(MsgIcon icon) {
  switch (icon) {
    case MsgIcon::kError: return QMessageBox::Critical;
    case MsgIcon::kQuestion: return QMessageBox::Question;
    case MsgIcon::kWarning: return QMessageBox::Warning;
    case MsgIcon::kInformation: return QMessageBox::Information;
    case MsgIcon::kNone: break;
  }
  return QMessageBox::NoIcon;
}

}  // namespace

MsgResult QtUiServices::MessageBox(const MessageBoxSpec& request) {
  const ModalBlock block(nullptr);
  QMessageBox box;
  box.setWindowTitle(ToQt(request.caption));
  // Plain text: a device name in the message must never be read as markup.
  box.setTextFormat(Qt::PlainText);
  box.setText(ToQt(request.text));
  box.setIcon(BoxIcon(request.icon));
  const std::vector<MsgResult> results = ButtonResults(request.buttons);
  std::vector<QPushButton*> buttons;
  for (const MsgResult result : results) {
    // One role for all keeps the buttons in the order the program gives them.
    buttons.push_back(box.addButton(ButtonText(result), QMessageBox::ActionRole));
  }
  const auto default_index = static_cast<std::size_t>(request.default_button - 1);
  box.setDefaultButton(default_index < buttons.size() ? buttons[default_index] : buttons.front());
  std::size_t escape_index = buttons.size() - 1;
  for (std::size_t i = 0; i < results.size(); ++i) {
    if (results[i] == MsgResult::kCancel) escape_index = i;
  }
  box.setEscapeButton(buttons[escape_index]);
  // Without Qt's modality (a message box has it from the start), which would also keep the user
  // from windows made meanwhile.
  box.setWindowModality(Qt::NonModal);
  QEventLoop loop;
  QObject::connect(&box, &QMessageBox::finished, &loop, &QEventLoop::quit);
  box.show();
  loop.exec();
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    if (box.clickedButton() == buttons[i]) return results[i];
  }
  return results[escape_index];
}

int QtUiServices::RunModal(Form& form) {
  // A form that already has its window is run in it.
  std::unique_ptr<FormView> own_view;
  if (FormView::Find(form) == nullptr) own_view = std::make_unique<FormView>(form, context_);
  const ModalBlock block(FormView::Find(form));
  form.BeginModal();
  QEventLoop loop;
  bool ended = false;
  // The result is looked at once the event that set it is handled, as a modal loop does: a
  // button's handler may still take the result back.
  const auto check = [&form, &loop, &ended] {
    if (!ended && form.ModalResult() != 0 && form.TryEndModal()) {
      ended = true;
      loop.quit();
    }
  };
  const Subscription subscription =
      form.ObserveChanges([&loop, check] { QMetaObject::invokeMethod(&loop, check, Qt::QueuedConnection); });
  QMetaObject::invokeMethod(&loop, check, Qt::QueuedConnection);
  loop.exec();
  if (!ended) {
    const int result = form.ModalResult();
    form.EndModal(result != 0 ? result : static_cast<int>(MsgResult::kCancel));
  }
  return form.ModalResult();
}

void QtUiServices::Beep() { QApplication::beep(); }

bool QtUiServices::OpenUrl(const std::string& url) {
  const QUrl address(ToQt(url), QUrl::StrictMode);
  const QString scheme = address.scheme().toLower();
  if (!address.isValid() || (scheme != "http" && scheme != "https" && scheme != "mailto")) return false;
  return QDesktopServices::openUrl(address);
}

}  // namespace vornik

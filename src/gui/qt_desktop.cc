/*
 * Implements the Desktop interface with Qt calls. Forms reach Qt only through the view that
 * FormView attaches to them and finds again.
 */
#include "gui/qt_desktop.h"

#include <QApplication>
#include <QCursor>
#include <cstdio>
#include <cstdlib>

#include "gui/form_view.h"
#include "gui/qt_text.h"

namespace vornik {

std::optional<ScreenPoint> QtDesktop::CursorPos() {
  const QPoint position = QCursor::pos();
  return ScreenPoint{position.x(), position.y()};
}

void QtDesktop::SetForegroundWindow(Form& window) {
  FormView* view = FormView::Find(window);
  // A form without a view, or one whose view is hidden, is left as it is.
  if (view == nullptr || !view->isVisible()) return;
  view->raise();
  view->activateWindow();
}

void QtDesktop::SetApplicationTitle(std::string title) {
  QApplication::setApplicationName(ToQt(title));
}

void QtDesktop::SetApplicationIcon(std::string_view image_list, int index) {
  if (context_.images) QApplication::setWindowIcon(context_.images(std::string(image_list), index));
}

void QtDesktop::AddWindow(Form& window) { FormView::Attach(window, context_); }

void QtDesktop::ExitProcess(int code) {
  // Flushes every C output stream first, because _Exit skips destructors and atexit handlers and
  // need not flush buffers.
  std::fflush(nullptr);
  std::_Exit(code);
}

}  // namespace vornik

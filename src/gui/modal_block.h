#pragma once

#include <QPointer>
#include <QWidget>
#include <vector>

namespace vornik {

// Keeps the user from the program's windows while a modal run or a message box shows, as the
// desktop the program was designed for does: every window there when it begins takes no input
// until it ends, except the one it runs in and the windows that answer a request whatever is open
// (Form::BlockedByModalRuns). A window made meanwhile takes input (a PIN request during a
// connection test); Qt's own modality would keep the user from that one too. When it ends, the
// windows it blocked take input again and the window that was active gets the focus back.
//
// User-interface thread only; lives as long as the run, on its stack.
class ModalBlock {
 public:
  // `running`: the window the run shows in, or none (a message box not made yet).
  explicit ModalBlock(const QWidget* running);
  ~ModalBlock();
  ModalBlock(const ModalBlock&) = delete;
  ModalBlock& operator=(const ModalBlock&) = delete;

 private:
  std::vector<QPointer<QWidget>> blocked_;
  QPointer<QWidget> active_;
};

}  // namespace vornik

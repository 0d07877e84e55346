/*
 * Serves the test hook: a 100 ms timer polls a command file, carries out its lines, and rewrites a
 * state file only when its text has changed. A screenshot command walks the main window's pages,
 * then the notification boxes, the other dialogs, the dialogs kept under layout sections, and
 * finally the message boxes. The counter commands_ links the two halves: it rises after each
 * command, and the next state write reports it.
 */
#include "gui/automation.h"

#include <QApplication>
#include <QMessageBox>
#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>
#include <vector>

#include "gui/form_view.h"
#include "gui/screenshot.h"

namespace vornik {
namespace {

// Hidden message boxes are left out.
std::vector<QMessageBox*> OpenMessageBoxes() {
  std::vector<QMessageBox*> boxes;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (auto* box = qobject_cast<QMessageBox*>(window); box != nullptr && box->isVisible()) {
      boxes.push_back(box);
    }
  }
  return boxes;
}

// The program's own windows on screen other than the main window and the notification boxes:
// its dialogs.
std::vector<FormView*> OpenDialogs(TForm1& form) {
  // Notification boxes are gathered first so the loop below can leave them out; they are saved
  // under their own numbered names.
  std::vector<TFMBox*> boxes;
  if (DriverNotifications* notifications = form.Notifications()) boxes = notifications->OpenBoxes();
  std::vector<FormView*> dialogs;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    auto* view = dynamic_cast<FormView*>(window);
    // Skips widgets with no model, hidden windows, the main window itself and the notification
    // boxes.
    if (view == nullptr || !view->isVisible() || view->Model() == nullptr) continue;
    if (view->Model() == &form) continue;
    if (std::find(boxes.begin(), boxes.end(), view->Model()) != boxes.end()) continue;
    dialogs.push_back(view);
  }
  return dialogs;
}

// The dialogs whose screenshots are also named after their layout sections.
constexpr std::string_view kDialogSections[] = {"ChangeSecuritySettings", "TestCon", "AskOwnWin",
                                                "AskRemoteWin", "SDPWin2"};

const char* TraySetName(TrayIconSet set) {
  switch (set) {
    case TrayIconSet::kIdle: return "idle";
    case TrayIconSet::kConnected: return "connected";
    case TrayIconSet::kActive: return "active";
  }
  // Reached only for a value outside the enumerators; it gives an empty name.
  return "";
}

}  // namespace

Automation::Automation(TForm1& form, std::filesystem::path dir) : form_(form), dir_(std::move(dir)) {
  std::error_code ignored;
  // A directory that cannot be created is ignored; the timer still runs, and its file operations
  // then fail quietly.
  std::filesystem::create_directories(dir_, ignored);
  QObject::connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
  timer_.start(100);
}

void Automation::Tick() {
  const std::filesystem::path command = dir_ / "command";
  std::error_code error;
  // TakeScreenshots calls processEvents, which can run Tick again. Because every line is read and
  // the file removed before any line runs, that nested Tick cannot run the same commands again.
  // Empty lines are dropped.
  if (std::filesystem::exists(command, error)) {
    std::ifstream in(command);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
      if (!line.empty()) lines.push_back(line);
    }
    in.close();
    std::filesystem::remove(command, error);
    for (const std::string& line : lines) Execute(line);
  }

  const std::string state = State();
  // An unchanged state is not written again, so state.txt is not rewritten every 100 ms.
  if (state == written_) return;
  // The state is written to a side file and renamed over state.txt; written_ is updated only when
  // the rename succeeds, so a failed rename is tried again on the next tick.
  const std::filesystem::path temporary = dir_ / "state.txt.new";
  {
    std::ofstream out(temporary, std::ios::trunc);
    out << state;
  }
  std::filesystem::rename(temporary, dir_ / "state.txt", error);
  if (!error) written_ = state;
}

std::string Automation::State() const {
  std::string state;
  if (const std::optional<TrayIconSet> set = form_.TrayAnimation().current_set()) {
    state += std::string("tray=") + TraySetName(*set) + "\n";
  }
  state += "commands=" + std::to_string(commands_) + "\n";
  return state;
}

Form* Automation::LayoutWindow(std::string_view section) const {
  ShellParts* parts = form_.Parts();
  return parts != nullptr ? parts->LayoutWindow(section) : nullptr;
}

// Only "screenshots" does anything. The rest of its line, with leading blanks dropped, is the
// folder and may contain spaces. Any other line, an unknown verb included, still counts as carried
// out.
void Automation::Execute(const std::string& line) {
  std::istringstream words(line);
  std::string verb;
  words >> verb;
  if (verb == "screenshots") {
    std::string folder;
    std::getline(words >> std::ws, folder);
    TakeScreenshots(folder);
  }
  ++commands_;
}

void Automation::TakeScreenshots(const std::filesystem::path& folder) {
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  if (FormView* main_view = FormView::Find(form_)) {
    // Each page is chosen as a user would choose it, and pending events are processed so the page
    // is drawn before its screenshot; afterwards the page that was active is chosen again.
    const int previous = form_.PageControl1.ActivePageIndex();
    for (int page = 0; page < form_.PageControl1.PageCount(); ++page) {
      form_.PageControl1.SelectPageByUser(page);
      QApplication::processEvents();
      SaveScreenshot(*main_view, (folder / ("main-page-" + std::to_string(page) + ".png")).string());
    }
    form_.PageControl1.SelectPageByUser(previous);
  }
  // Only boxes that have a view use up a number, so the files stay numbered 1, 2, … without gaps.
  int index = 0;
  if (DriverNotifications* notifications = form_.Notifications()) {
    for (TFMBox* box : notifications->OpenBoxes()) {
      if (FormView* view = FormView::Find(*box)) {
        SaveScreenshot(*view, (folder / ("notification-box-" + std::to_string(++index) + ".png")).string());
      }
    }
  }
  for (FormView* window : OpenDialogs(form_)) {
    SaveScreenshot(*window, (folder / ("window-" + window->Model()->Name() + ".png")).string());
  }
  // A dialog that is open and also kept under a section is written twice, once under its model
  // name and once under the section name.
  for (const std::string_view section : kDialogSections) {
    const Form* window = LayoutWindow(section);
    if (window == nullptr || !window->Visible()) continue;
    if (FormView* view = FormView::Find(*window)) {
      SaveScreenshot(*view, (folder / ("window-" + std::string(section) + ".png")).string());
    }
  }
  // Message boxes are numbered from 1 again.
  index = 0;
  for (QMessageBox* box : OpenMessageBoxes()) {
    SaveScreenshot(*box, (folder / ("message-box-" + std::to_string(++index) + ".png")).string());
  }
}

}  // namespace vornik

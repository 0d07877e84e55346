#include "gui/automation.h"

#include <QApplication>
#include <QMessageBox>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include "gui/form_view.h"
#include "gui/screenshot.h"

namespace vornik {
namespace {

std::vector<QMessageBox*> OpenMessageBoxes() {
  std::vector<QMessageBox*> boxes;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (auto* box = qobject_cast<QMessageBox*>(window); box != nullptr && box->isVisible()) {
      boxes.push_back(box);
    }
  }
  return boxes;
}

}  // namespace

Automation::Automation(TForm1& form, std::filesystem::path dir) : form_(form), dir_(std::move(dir)) {
  std::error_code ignored;
  std::filesystem::create_directories(dir_, ignored);
  QObject::connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
  timer_.start(100);
}

void Automation::Tick() {
  const std::filesystem::path command = dir_ / "command";
  std::error_code error;
  if (!std::filesystem::exists(command, error)) return;
  std::ifstream in(command);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  in.close();
  std::filesystem::remove(command, error);
  for (const std::string& line : lines) Execute(line);

  const std::filesystem::path temporary = dir_ / "done.new";
  {
    std::ofstream out(temporary, std::ios::trunc);
    out << commands_ << "\n";
  }
  std::filesystem::rename(temporary, dir_ / "done", error);
}

void Automation::Execute(const std::string& line) {
  std::istringstream words(line);
  std::string verb;
  words >> verb;
  if (verb == "screenshots") {
    std::string folder;
    words >> folder;
    TakeScreenshots(folder);
  }
  ++commands_;
}

void Automation::TakeScreenshots(const std::filesystem::path& folder) {
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  if (FormView* main_view = FormView::Find(form_)) {
    const int previous = form_.PageControl1.ActivePageIndex();
    for (int page = 0; page < form_.PageControl1.PageCount(); ++page) {
      form_.PageControl1.SelectPageByUser(page);
      QApplication::processEvents();
      SaveScreenshot(*main_view, (folder / ("main-page-" + std::to_string(page) + ".png")).string());
    }
    form_.PageControl1.SelectPageByUser(previous);
  }
  int index = 0;
  if (DriverNotifications* notifications = form_.Notifications()) {
    for (TFMBox* box : notifications->OpenBoxes()) {
      if (FormView* view = FormView::Find(*box)) {
        SaveScreenshot(*view, (folder / ("notification-box-" + std::to_string(++index) + ".png")).string());
      }
    }
  }
  index = 0;
  for (QMessageBox* box : OpenMessageBoxes()) {
    SaveScreenshot(*box, (folder / ("message-box-" + std::to_string(++index) + ".png")).string());
  }
}

}  // namespace vornik

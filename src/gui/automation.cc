#include "gui/automation.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QAbstractButton>
#include <QTableView>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include "gui/form_view.h"
#include "gui/screenshot.h"
#include "platform/codepage.h"

namespace vornik {
namespace {

// The value as one line of UTF-8.
std::string Line(std::string_view name, std::string_view ansi) {
  std::string value;
  for (const char c : Cp1252ToUtf8(ansi)) {
    if (c == '\n') {
      value += "\\n";
    } else if (c != '\r') {
      value += c;
    }
  }
  return std::string(name) + "=" + value + "\n";
}

std::vector<QMessageBox*> OpenMessageBoxes() {
  std::vector<QMessageBox*> boxes;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (auto* box = qobject_cast<QMessageBox*>(window); box != nullptr && box->isVisible()) {
      boxes.push_back(box);
    }
  }
  return boxes;
}

// Windows the program opened besides the main window and the notification boxes (the driver's
// requests, …), visible ones only, oldest first.
std::vector<FormView*> OtherWindows(const TForm1& form) {
  std::vector<FormView*> windows;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    auto* view = dynamic_cast<FormView*>(window);
    if (view == nullptr || !view->isVisible() || view->Model() == &form ||
        dynamic_cast<TFMBox*>(view->Model()) != nullptr) {
      continue;
    }
    windows.push_back(view);
  }
  return windows;
}

// The widget named `name` of the given type in the newest other window that has one, else in the
// main window.
template <typename Widget>
Widget* FindInWindows(TForm1& form, const std::string& name) {
  const QString object_name = QString::fromStdString(name);
  std::vector<FormView*> windows = OtherWindows(form);
  if (FormView* main_view = FormView::Find(form)) windows.insert(windows.begin(), main_view);
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    if (auto* widget = (*it)->findChild<Widget*>(object_name)) return widget;
  }
  return nullptr;
}

std::string CellsOf(const QAbstractItemModel& model, int row) {
  std::string cells;
  for (int col = 0; col < model.columnCount(); ++col) {
    if (col > 0) cells += "|";
    cells += model.index(row, col).data().toString().toStdString();
  }
  return cells;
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
  if (state == written_) return;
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
  state += Line("visible", form_.Visible() ? "1" : "0");
  state += Line("page", std::to_string(form_.PageControl1.ActivePageIndex()));
  state += Line("address", form_.EBD_ADDR.Text());
  state += Line("local_name", form_.ELocalName.Text());
  state += Line("revision", form_.EEBMRevision.Text());
  state += Line("firmware", form_.EFirmwareVersion.Text());
  state += Line("version", form_.LVersion.Caption());
  state += Line("status", form_.StatusBar1.SimpleText());
  state += Line("help", form_.LTabSheetHelp.Caption());
  std::vector<TFMBox*> boxes;
  if (DriverNotifications* notifications = form_.Notifications()) boxes = notifications->OpenBoxes();
  state += Line("boxes", std::to_string(boxes.size()));
  for (const TFMBox* box : boxes) state += Line("box", box->Label1.Caption());
  const std::vector<QMessageBox*> dialogs = OpenMessageBoxes();
  state += Line("dialogs", std::to_string(dialogs.size()));
  for (const QMessageBox* dialog : dialogs) {
    QString text = dialog->windowTitle() + QStringLiteral(": ") + dialog->text();
    state += "dialog=" + text.replace(QLatin1Char('\n'), QStringLiteral("\\n")).toStdString() + "\n";
  }
  const std::vector<FormView*> windows = OtherWindows(form_);
  state += Line("windows", std::to_string(windows.size()));
  for (FormView* window : windows) {
    std::string line = "window=" + window->windowTitle().toStdString();
    if (const auto* name = window->findChild<QLineEdit*>(QStringLiteral("EName"))) {
      line += ": " + name->text().toStdString();
    }
    state += line + "\n";
  }
  if (FormView* main_view = FormView::Find(form_)) {
    for (const QTableView* grid : main_view->findChildren<QTableView*>()) {
      const QAbstractItemModel* model = grid->model();
      if (model == nullptr) continue;
      for (int row = 0; row < model->rowCount(); ++row) {
        state += "row=" + grid->objectName().toStdString() + ":" + std::to_string(row) + ":" +
                 CellsOf(*model, row) + "\n";
      }
    }
  }
  state += Line("commands", std::to_string(commands_));
  return state;
}

void Automation::Execute(const std::string& line) {
  std::istringstream words(line);
  std::string verb;
  words >> verb;
  if (verb == "screenshots") {
    std::string folder;
    words >> folder;
    TakeScreenshots(folder);
  } else if (verb == "exit-question") {
    // The question runs its own loop; this tick must return first.
    QTimer::singleShot(0, this, [this] { form_.ExitCommand(); });
  } else if (verb == "dismiss") {
    for (QMessageBox* box : OpenMessageBoxes()) box->reject();
  } else if (verb == "answer") {
    std::string caption;
    std::getline(words >> std::ws, caption);
    for (QMessageBox* box : OpenMessageBoxes()) {
      for (QAbstractButton* button : box->buttons()) {
        if (button->text().remove(QLatin1Char('&')).toStdString() == caption) button->click();
      }
    }
  } else if (verb == "page") {
    int page = 0;
    words >> page;
    form_.PageControl1.SelectPageByUser(page);
  } else if (verb == "type") {
    std::string name;
    std::string text;
    words >> name;
    std::getline(words >> std::ws, text);
    if (auto* edit = FindInWindows<QLineEdit>(form_, name)) {
      // As typed: the field's own editing, so that its limit and its change handling apply.
      edit->setFocus();
      edit->selectAll();
      edit->insert(QString::fromStdString(text));
    }
  } else if (verb == "click") {
    std::string name;
    words >> name;
    if (auto* button = FindInWindows<QAbstractButton>(form_, name)) {
      // A modal box the click opens runs its own loop; this tick must return first.
      QTimer::singleShot(0, button, [button] { button->click(); });
    }
  } else if (verb == "select") {
    std::string name;
    int row = 0;
    words >> name >> row;
    if (auto* grid = FindInWindows<QTableView>(form_, name); grid != nullptr && grid->model()) {
      grid->setCurrentIndex(grid->model()->index(row, 0));
    }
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
  for (FormView* window : OtherWindows(form_)) {
    SaveScreenshot(*window, (folder / ("window-" + window->Model()->Name() + ".png")).string());
  }
  index = 0;
  for (QMessageBox* box : OpenMessageBoxes()) {
    SaveScreenshot(*box, (folder / ("message-box-" + std::to_string(++index) + ".png")).string());
  }
}

}  // namespace vornik

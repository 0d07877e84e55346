#include "gui/automation.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <QAbstractButton>
#include <QTableView>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include "gui/form_view.h"
#include "gui/screenshot.h"
#include "platform/codepage.h"
#include "ui/button.h"
#include "ui/check_box.h"
#include "ui/combo_box.h"
#include "ui/label.h"
#include "ui/tree_view.h"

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

// The control of that name in the window, searched through its containers.
Control* FindControl(Container& container, std::string_view name) {
  for (Control* child : container.Children()) {
    if (child->Name() == name) return child;
    if (auto* inner = dynamic_cast<Container*>(child)) {
      if (Control* found = FindControl(*inner, name)) return found;
    }
  }
  return nullptr;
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

// The first tree view among the window's controls (the device tree), or none.
TreeView* FindTree(const Container& container) {
  for (Control* child : container.Children()) {
    if (auto* tree = dynamic_cast<TreeView*>(child)) return tree;
    if (const auto* inner = dynamic_cast<const Container*>(child)) {
      if (TreeView* tree = FindTree(*inner)) return tree;
    }
  }
  return nullptr;
}

TreeNode* FindNode(const std::vector<std::unique_ptr<TreeNode>>& nodes, const std::string& text) {
  for (const auto& node : nodes) {
    if (Cp1252ToUtf8(node->Text()) == text) return node.get();
    if (TreeNode* child = FindNode(node->Children(), text)) return child;
  }
  return nullptr;
}

// One "label" line for every label in `container` and below.
std::string LabelLines(const Container& container) {
  std::string lines;
  for (Control* child : container.Children()) {
    if (const auto* label = dynamic_cast<const Label*>(child)) lines += Line("label", label->Caption());
    if (const auto* inner = dynamic_cast<const Container*>(child)) lines += LabelLines(*inner);
  }
  return lines;
}

// One line per node: "node=" for devices, "service=" for their services, then the text, the
// image and the state image.
std::string TreeLines(const std::vector<std::unique_ptr<TreeNode>>& nodes) {
  std::string lines;
  for (const auto& node : nodes) {
    lines += Line(node->Level() == 0 ? "node" : "service",
                  node->Text() + "|" + std::to_string(node->ImageIndex()) + "|" +
                      std::to_string(node->StateIndex()));
    lines += TreeLines(node->Children());
  }
  return lines;
}

// The program's own windows on screen other than the main window and the notification boxes:
// its dialogs.
std::vector<FormView*> OpenDialogs(TForm1& form) {
  std::vector<TFMBox*> boxes;
  if (DriverNotifications* notifications = form.Notifications()) boxes = notifications->OpenBoxes();
  std::vector<FormView*> dialogs;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    auto* view = dynamic_cast<FormView*>(window);
    if (view == nullptr || !view->isVisible() || view->Model() == nullptr) continue;
    if (view->Model() == &form) continue;
    if (std::find(boxes.begin(), boxes.end(), view->Model()) != boxes.end()) continue;
    dialogs.push_back(view);
  }
  return dialogs;
}

// The windows that a command or a screenshot may name by their layout sections, besides the main
// window ("MainWin").
constexpr std::string_view kDialogSections[] = {"ChangeSecuritySettings", "TestCon", "AskOwnWin",
                                                "AskRemoteWin", "SDPWin2"};

// A grid's row as one value, its cells joined by "|".
std::string GridRow(const StringGrid& grid, int row, int columns) {
  std::string text;
  for (int col = 0; col < columns; ++col) text += (col == 0 ? "" : "|") + grid.Cell(col, row);
  return text;
}

const char* TraySetName(TrayIconSet set) {
  switch (set) {
    case TrayIconSet::kIdle: return "idle";
    case TrayIconSet::kConnected: return "connected";
    case TrayIconSet::kActive: return "active";
  }
  return "";
}

// The widget named `name` of the given type in the newest other window that has one, else in the
// main window.
template <typename Widget>
Widget* FindInWindows(TForm1& form, const std::string& name) {
  const QString object_name = QString::fromStdString(name);
  std::vector<FormView*> windows = OpenDialogs(form);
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
  for (const FormView* window : OpenDialogs(form_)) {
    state += Line("window", window->Model()->Name());
    state += LabelLines(*window->Model());
  }
  if (const TreeView* tree = FindTree(form_)) state += TreeLines(tree->Nodes());
  const std::vector<QMessageBox*> dialogs = OpenMessageBoxes();
  state += Line("dialogs", std::to_string(dialogs.size()));
  for (const QMessageBox* dialog : dialogs) {
    QString text = dialog->windowTitle() + QStringLiteral(": ") + dialog->text();
    state += "dialog=" + text.replace(QLatin1Char('\n'), QStringLiteral("\\n")).toStdString() + "\n";
  }
  for (int row = 1; row < form_.SGRemoteServices.RowCount(); ++row) {
    if (form_.SGRemoteServices.Cell(0, row).empty()) continue;
    state += Line("remote_row", form_.SGRemoteServices.Cell(0, row) + "|" +
                                    form_.SGRemoteServices.Cell(1, row) + "|" +
                                    form_.SGRemoteServices.Cell(2, row));
  }
  for (int row = 1; row < form_.SGOwnServices.RowCount(); ++row) {
    state += Line("own", GridRow(form_.SGOwnServices, row, 2));
  }
  for (int row = form_.SGPerformance.FixedRows(); row < form_.SGPerformance.RowCount(); ++row) {
    state += Line("connection", GridRow(form_.SGPerformance, row, 8));
  }
  if (const std::optional<TrayIconSet> set = form_.TrayAnimation().current_set()) {
    state += Line("tray", TraySetName(*set));
  }
  for (const std::string_view section : kDialogSections) {
    if (const Form* window = Window(section); window != nullptr && window->Visible()) {
      state += Line("window", section);
    }
  }
  const std::vector<FormView*> windows = OpenDialogs(form_);
  state += Line("windows", std::to_string(windows.size()));
  for (FormView* window : windows) {
    const std::string title = window->windowTitle().toStdString();
    state += "window=" + title + "\n";
    if (const auto* name = window->findChild<QLineEdit*>(QStringLiteral("EName"))) {
      state += "window=" + title + ": " + name->text().toStdString() + "\n";
    }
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

Form* Automation::Window(std::string_view section) const {
  if (section == "MainWin") return &form_;
  ShellParts* parts = form_.Parts();
  return parts != nullptr ? parts->LayoutWindow(section) : nullptr;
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
  } else if (verb == "select") {
    // "select GRID ROW" makes a row of a grid current; "select TEXT" a node of the device tree.
    std::string text;
    std::getline(words >> std::ws, text);
    std::istringstream grid_words(text);
    std::string grid_name;
    int row = -1;
    grid_words >> grid_name >> row;
    auto* grid = FindInWindows<QTableView>(form_, grid_name);
    if (grid != nullptr && grid->model() != nullptr && row >= 0 && grid_words.eof()) {
      grid->setCurrentIndex(grid->model()->index(row, 0));
    } else if (TreeView* tree = FindTree(form_)) {
      tree->SelectNodeByUser(FindNode(tree->Nodes(), text));
    }
  } else if (verb == "menu") {
    std::string caption;
    std::getline(words >> std::ws, caption);
    // A menu command may run a modal dialog; this tick must return first.
    QTimer::singleShot(0, this, [this, caption = Ansi(caption)] { ChooseMenuItem(caption); });
  } else if (verb == "close-windows") {
    for (FormView* window : OpenDialogs(form_)) window->Model()->Close();
  } else if (verb == "accept") {
    for (QMessageBox* box : OpenMessageBoxes()) {
      if (QPushButton* button = box->defaultButton()) button->click();
    }
  } else if (verb == "click" && line.find('.') != std::string::npos) {
    std::string target;
    words >> target;
    Click(target);
  } else if (verb == "click" && std::count(line.begin(), line.end(), ' ') == 1) {
    std::string name;
    words >> name;
    if (auto* button = FindInWindows<QAbstractButton>(form_, name)) {
      // A modal box the click opens runs its own loop; this tick must return first.
      QTimer::singleShot(0, button, [button] { button->click(); });
    }
  } else if (verb == "click" || verb == "choose") {
    std::string section;
    std::string name;
    std::string item;
    words >> section >> name;
    std::getline(words >> std::ws, item);
    Form* window = Window(section);
    Control* control = window != nullptr ? FindControl(*window, name) : nullptr;
    // A click may open a dialog that runs its own loop; this tick must return first.
    if (auto* button = dynamic_cast<Button*>(control); button != nullptr && verb == "click") {
      QTimer::singleShot(0, this, [button] { button->Click(); });
    } else if (auto* box = dynamic_cast<ComboBox*>(control); box != nullptr && verb == "choose") {
      const auto& items = box->Items();
      const auto found = std::find(items.begin(), items.end(), Ansi(item));
      if (found != items.end()) box->SelectByUser(static_cast<int>(found - items.begin()));
    }
  } else if (verb == "tray-shot") {
    std::string file;
    words >> file;
    TakeTrayShot(file);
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
  }
  ++commands_;
}

void Automation::ChooseMenuItem(const std::string& caption) {
  TreeView* tree = FindTree(form_);
  if (tree == nullptr) return;
  PopupMenu* menu = tree->ContextMenuByUser(tree->Selected());
  if (menu == nullptr) return;
  menu->OpenByUser();
  for (std::size_t i = 0; i < menu->Items().size(); ++i) {
    if (menu->Items()[i].caption == caption) {
      menu->ClickItem(i);
      return;
    }
  }
}

void Automation::Click(const std::string& target) {
  const std::size_t dot = target.find('.');
  if (dot == std::string::npos) return;
  const std::string window = target.substr(0, dot);
  const std::string name = target.substr(dot + 1);
  Form* form = window == form_.Name() ? &form_ : nullptr;
  for (FormView* dialog : OpenDialogs(form_)) {
    if (dialog->Model()->Name() == window) form = dialog->Model();
  }
  Control* control = form != nullptr ? FindControl(*form, name) : nullptr;
  // A click may open a modal window with its own loop; this tick must return first.
  if (auto* button = dynamic_cast<Button*>(control)) {
    QTimer::singleShot(0, this, [button] { button->Click(); });
  } else if (auto* box = dynamic_cast<CheckBox*>(control)) {
    QTimer::singleShot(0, this, [box] { box->Toggle(); });
  }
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
  for (FormView* window : OpenDialogs(form_)) {
    SaveScreenshot(*window, (folder / ("window-" + window->Model()->Name() + ".png")).string());
  }
  for (const std::string_view section : kDialogSections) {
    const Form* window = Window(section);
    if (window == nullptr || !window->Visible()) continue;
    if (FormView* view = FormView::Find(*window)) {
      SaveScreenshot(*view, (folder / ("window-" + std::string(section) + ".png")).string());
    }
  }
  index = 0;
  for (QMessageBox* box : OpenMessageBoxes()) {
    SaveScreenshot(*box, (folder / ("message-box-" + std::to_string(++index) + ".png")).string());
  }
}

void Automation::TakeTrayShot(const std::filesystem::path& file) {
  // The desktop's bottom right corner, where the tray host sits.
  constexpr int kWidth = 160;
  constexpr int kHeight = 40;
  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect area = screen->geometry();
  const QPixmap shot = screen->grabWindow(0, area.right() - kWidth + 1, area.bottom() - kHeight + 1,
                                          kWidth, kHeight);
  std::error_code ignored;
  std::filesystem::create_directories(file.parent_path(), ignored);
  shot.save(QString::fromStdString(file.string()));
}

}  // namespace vornik

#include "gui/automation.h"

#include <QApplication>
#include <QMessageBox>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include "gui/form_view.h"
#include "gui/screenshot.h"
#include "platform/codepage.h"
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
std::vector<FormView*> OpenDialogs(const TForm1& form, const std::vector<TFMBox*>& boxes) {
  std::vector<FormView*> dialogs;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    auto* view = dynamic_cast<FormView*>(window);
    if (view == nullptr || !view->isVisible() || view->Model() == &form) continue;
    if (std::find(boxes.begin(), boxes.end(), view->Model()) != boxes.end()) continue;
    dialogs.push_back(view);
  }
  return dialogs;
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
  for (const FormView* window : OpenDialogs(form_, boxes)) {
    state += Line("window", window->Model()->Caption());
    state += LabelLines(*window->Model());
  }
  if (const TreeView* tree = FindTree(form_)) state += TreeLines(tree->Nodes());
  const std::vector<QMessageBox*> dialogs = OpenMessageBoxes();
  state += Line("dialogs", std::to_string(dialogs.size()));
  for (const QMessageBox* dialog : dialogs) {
    QString text = dialog->windowTitle() + QStringLiteral(": ") + dialog->text();
    state += "dialog=" + text.replace(QLatin1Char('\n'), QStringLiteral("\\n")).toStdString() + "\n";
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
  } else if (verb == "select") {
    std::string text;
    std::getline(words >> std::ws, text);
    if (TreeView* tree = FindTree(form_)) tree->SelectNodeByUser(FindNode(tree->Nodes(), text));
  } else if (verb == "menu") {
    std::string caption;
    std::getline(words >> std::ws, caption);
    // A menu command may run a modal dialog; this tick must return first.
    QTimer::singleShot(0, this, [this, caption = Ansi(caption)] { ChooseMenuItem(caption); });
  } else if (verb == "close-windows") {
    std::vector<TFMBox*> boxes;
    if (DriverNotifications* notifications = form_.Notifications()) boxes = notifications->OpenBoxes();
    for (FormView* window : OpenDialogs(form_, boxes)) window->Model()->Close();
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
  std::vector<TFMBox*> boxes;
  if (DriverNotifications* notifications = form_.Notifications()) boxes = notifications->OpenBoxes();
  for (FormView* window : OpenDialogs(form_, boxes)) {
    SaveScreenshot(*window, (folder / ("window-" + window->objectName().toStdString() + ".png")).string());
  }
  index = 0;
  for (QMessageBox* box : OpenMessageBoxes()) {
    SaveScreenshot(*box, (folder / ("message-box-" + std::to_string(++index) + ".png")).string());
  }
}

}  // namespace vornik

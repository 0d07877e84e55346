/*
 * Builds a part whose only effect is one empty tab page inserted into the main window's page
 * control, which shows its help text when displayed; every other operation keeps the do-nothing
 * default of ShellParts.
 */
#include "shell/placeholder_parts.h"

#include <string>
#include <utility>

#include "platform/codepage.h"
#include "shell/form1.h"
#include "ui/tab_sheet.h"

namespace vornik {
namespace {

class PlaceholderPage final : public ShellParts {
 public:
  PlaceholderPage(TForm1& form, std::string name, std::string caption, std::string help,
                  int index)
      : page_(std::move(name)) {
    page_.SetCaption(std::move(caption));
    // The page keeps a reference to form, so form must outlive this part.
    page_.on_show = [&form, help = std::move(help)] { form.SetHelpText(help); };
    // Index 0 makes the environment page the first tab.
    form.PageControl1.InsertPage(page_, index);
  }

 private:
  TabSheet page_;
};

}  // namespace

std::unique_ptr<ShellParts> MakeEnvironmentPlaceholder(TForm1& form) {
  return std::make_unique<PlaceholderPage>(
      form, "TSEnvironment", "Bluetooth Umgebung",
      Ansi("Hier suchen Sie nach Bluetoothgeräten in Funkreichweite, fragen deren Dienste ab und "
           "können einen fremdem Dienst installieren."),
      0);
}

std::unique_ptr<ShellParts> MakePlaceholderParts(TForm1& form) {
  return MakeEnvironmentPlaceholder(form);
}

}  // namespace vornik

// The main window drawn with the desktop's font: at the design font, the default font and a
// 14-point font (and, run again with QT_SCALE_FACTOR=2, at twice the pixels) no label's text is
// cut. Screenshots of every page land in $VORNIK_SCREENSHOT_DIR when it is set.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "gui/control_view.h"
#include "gui/form_view.h"
#include "gui/program_images.h"
#include "gui/screenshot.h"
#include "shell/shell_fixture.h"

namespace vornik {
namespace {

struct FontCase {
  const char* name;
  std::optional<int> pixel_size;  // none: the platform's own
  std::optional<int> point_size;
};

void PrintTo(const FontCase& font, std::ostream* out) { *out << font.name; }

class MainWindowScalingTest : public ::testing::TestWithParam<FontCase>, public testing::ShellFixture {
 protected:
  MainWindowScalingTest() {
    QFont font = QApplication::font();
    if (GetParam().pixel_size) font.setPixelSize(*GetParam().pixel_size);
    if (GetParam().point_size) font.setPointSize(*GetParam().point_size);
    QApplication::setFont(font);
  }

  int argc_ = 1;
  char name_[8] = "test";
  char* argv_[2] = {name_, nullptr};
  QApplication app_{argc_, argv_};
};

// Where the label's text does not fit its scaled box, or an empty text.
std::string Cut(const QLabel& label) {
  const QString text = label.text();
  if (text.isEmpty() || !label.isVisibleTo(label.window())) return {};
  const QFontMetrics metrics(label.font());
  const QRect box = label.contentsRect();
  if (label.wordWrap()) {
    const int needed = label.heightForWidth(label.width());
    if (needed > label.height()) {
      return label.objectName().toStdString() + ": needs " + std::to_string(needed) + " px height, has " +
             std::to_string(label.height());
    }
    return {};
  }
  const QRect needed = metrics.boundingRect(QRect(0, 0, 100000, 100000), Qt::AlignLeft | Qt::AlignTop, text);
  if (needed.width() > box.width() || metrics.height() > box.height()) {
    return label.objectName().toStdString() + ": text " + std::to_string(needed.width()) + "x" +
           std::to_string(metrics.height()) + " in " + std::to_string(box.width()) + "x" +
           std::to_string(box.height());
  }
  return {};
}

TEST_P(MainWindowScalingTest, NoLabelOfAnyPageIsCut) {
  auto form = MakeForm(/*placeholders=*/true);
  FormView view(*form, {ProgramImage, ProgramImageName});
  form->Show();
  const char* shots = std::getenv("VORNIK_SCREENSHOT_DIR");
  std::filesystem::path folder;
  if (shots != nullptr && *shots != '\0') {
    folder = std::filesystem::path(shots) / (std::string(GetParam().name) +
                                              (view.devicePixelRatioF() > 1.0 ? "-x2" : ""));
    std::filesystem::create_directories(folder);
  }
  const double scale = ViewScale().RatioX();
  for (int page = 0; page < form->PageControl1.PageCount(); ++page) {
    form->PageControl1.SelectPageByUser(page);
    QApplication::processEvents();
    SCOPED_TRACE("page " + std::to_string(page) + ", scale " + std::to_string(scale));
    for (const QLabel* label : view.findChildren<QLabel*>()) {
      if (!label->isVisible()) continue;
      EXPECT_EQ(Cut(*label), "");
    }
    if (!folder.empty()) {
      SaveScreenshot(view, (folder / ("main-page-" + std::to_string(page) + ".png")).string());
    }
  }
}

// Every button of every page lies wholly inside its page, at every font: a page told its size in
// pixels as if they were design units would push its row of buttons below its lower edge.
TEST_P(MainWindowScalingTest, NoButtonOfAnyPageIsCut) {
  auto form = MakeForm(/*placeholders=*/true);
  FormView view(*form, {ProgramImage, ProgramImageName});
  form->Show();
  for (int page = 0; page < form->PageControl1.PageCount(); ++page) {
    form->PageControl1.SelectPageByUser(page);
    QApplication::processEvents();
    SCOPED_TRACE("page " + std::to_string(page));
    for (const QPushButton* button : view.findChildren<QPushButton*>()) {
      if (!button->isVisible()) continue;
      EXPECT_EQ(button->visibleRegion().boundingRect(), button->rect()) << button->text().toStdString();
    }
  }
}

// Where a column's header text does not fit its section, or an empty text.
std::string CutHeader(const QTableView& grid, int section) {
  const QHeaderView& header = *grid.horizontalHeader();
  if (header.isSectionHidden(section)) return {};
  const QString text = grid.model()->headerData(section, Qt::Horizontal).toString();
  if (text.trimmed().isEmpty()) return {};
  QStyleOptionHeader option;
  option.initFrom(&header);
  option.text = text;
  option.section = section;
  const int margin = header.style()->pixelMetric(QStyle::PM_HeaderMargin, &option, &header);
  int needed = 0;
  for (const QString& line : text.split(QLatin1Char('\n'))) needed = std::max(needed, header.fontMetrics().horizontalAdvance(line));
  needed += 2 * margin;
  if (needed <= header.sectionSize(section)) return {};
  return grid.objectName().toStdString() + " column " + std::to_string(section) + " \"" + text.toStdString() +
         "\": needs " + std::to_string(needed) + " px, has " + std::to_string(header.sectionSize(section));
}

TEST_P(MainWindowScalingTest, NoColumnHeaderOfAnyGridIsCut) {
  auto form = MakeForm(/*placeholders=*/true);
  FormView view(*form, {ProgramImage, ProgramImageName});
  form->Show();
  for (int page = 0; page < form->PageControl1.PageCount(); ++page) {
    form->PageControl1.SelectPageByUser(page);
    QApplication::processEvents();
    for (const QTableView* grid : view.findChildren<QTableView*>()) {
      if (!grid->isVisible() || grid->model() == nullptr) continue;
      for (int section = 0; section < grid->model()->columnCount(); ++section) EXPECT_EQ(CutHeader(*grid, section), "");
    }
  }
}

// All seven page tabs show at once, without scroll buttons, unless the window would have to be
// wider than the screen.
TEST_P(MainWindowScalingTest, EveryPageTabShowsAtTheSmallestWindow) {
  auto form = MakeForm(/*placeholders=*/true);
  FormView view(*form, {ProgramImage, ProgramImageName});
  form->Show();
  QApplication::processEvents();
  view.resize(view.minimumSize());
  QApplication::processEvents();
  const auto* tabs = view.findChild<QTabWidget*>();
  ASSERT_NE(tabs, nullptr);
  const QTabBar* bar = tabs->tabBar();
  if (view.width() < view.screen()->availableGeometry().width()) {
    EXPECT_GE(bar->width(), bar->sizeHint().width()) << "window " << view.width() << " px wide";
  }
  // No wider than the tabs or the designed minimum need.
  EXPECT_LE(view.width(), std::max(ViewScale().ToViewX(form->GetConstraints().min_width), bar->sizeHint().width() + 16));
}

TEST_P(MainWindowScalingTest, TheWindowGrowsWithTheFontAndStoresDesignUnits) {
  auto form = MakeForm(/*placeholders=*/true);
  FormView view(*form, {ProgramImage, ProgramImageName});
  form->Show();
  QApplication::processEvents();
  const DesignScale scale = ViewScale();
  EXPECT_EQ(view.width(), scale.ToViewX(form->Bounds().width));
  EXPECT_EQ(view.height(), scale.ToViewY(form->Bounds().height));
  view.resize(view.width() + scale.ToViewX(40), view.height());
  QApplication::processEvents();
  EXPECT_EQ(form->Bounds().width, scale.ToDesignX(view.width()));
}

INSTANTIATE_TEST_SUITE_P(Fonts, MainWindowScalingTest,
                         ::testing::Values(FontCase{"DesignFont", 8, std::nullopt},
                                           FontCase{"DefaultFont", std::nullopt, std::nullopt},
                                           FontCase{"FourteenPoint", std::nullopt, 14}),
                         [](const ::testing::TestParamInfo<FontCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vornik

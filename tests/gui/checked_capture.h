#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <filesystem>
#include <string>

#include "gui/form_view.h"
#include "gui/screenshot.h"
#include "ui/form.h"

namespace vornik::testing {

// Shows the form's window, checks that no caption is cut and that every control that takes the
// focus has a name a screen reader speaks, and writes its screenshot to `folder`/`name`.png.
// Needs a QApplication.
inline void CaptureChecked(Form& form, const std::filesystem::path& folder, const std::string& name) {
  FormView view(form);
  form.Show();
  QApplication::processEvents();
  for (const QWidget* widget : view.findChildren<QWidget*>()) {
    if (!widget->isVisible()) continue;
    if (widget->focusPolicy() != Qt::NoFocus) {
      QAccessibleInterface* accessible =
          QAccessible::queryAccessibleInterface(const_cast<QWidget*>(widget));
      EXPECT_TRUE(accessible != nullptr && !accessible->text(QAccessible::Name).isEmpty())
          << name << ": " << widget->objectName().toStdString() << " has no spoken name";
    }
    if (const auto* label = qobject_cast<const QLabel*>(widget); label && label->wordWrap()) {
      EXPECT_LE(label->heightForWidth(label->width()), label->height())
          << name << ": " << label->objectName().toStdString() << " is cut";
      continue;
    }
    const bool fixed_text = qobject_cast<const QAbstractButton*>(widget) != nullptr ||
                            (qobject_cast<const QLabel*>(widget) != nullptr &&
                             !qobject_cast<const QLabel*>(widget)->wordWrap());
    if (!fixed_text) continue;
    EXPECT_LE(widget->sizeHint().width(), widget->width())
        << name << ": " << widget->objectName().toStdString() << " is cut";
  }
  std::filesystem::create_directories(folder);
  const std::filesystem::path file = folder / (name + ".png");
  ASSERT_TRUE(SaveScreenshot(view, file.string())) << file;
  form.Hide();
}

}  // namespace vornik::testing

#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QTimer>
#include <functional>

namespace vornik {

// One QApplication per test (the platform comes from QT_QPA_PLATFORM, offscreen in test runs),
// with a font no larger than the forms' design font, so that views draw at design size.
class QtAppTest : public ::testing::Test {
 protected:
  QtAppTest() { UseDesignFont(); }

  static void UseDesignFont() {
    QFont font = QApplication::font();
    font.setPixelSize(8);
    QApplication::setFont(font);
  }

  // Runs `action` once the event loop that the code under test starts is running.
  static void WhenIdle(std::function<void()> action) { QTimer::singleShot(0, std::move(action)); }

  int argc_ = 1;
  char name_[8] = "test";
  char* argv_[2] = {name_, nullptr};
  QApplication app_{argc_, argv_};
};

}  // namespace vornik

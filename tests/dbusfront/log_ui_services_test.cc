#include "dbusfront/log_ui_services.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/codepage.h"
#include "ui/form.h"

namespace vornik {
namespace {

// What the program writes to its standard error, kept in memory.
class LogUiServicesTest : public ::testing::Test {
 protected:
  ~LogUiServicesTest() override {
    std::fclose(out_);
    // The stream's buffer is the caller's once the stream is closed.
    std::free(buffer_);
  }

  std::string Written() {
    std::fflush(out_);
    return std::string(buffer_, size_);
  }

  char* buffer_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* out_ = open_memstream(&buffer_, &size_);
  LogUiServices ui_{out_};
};

TEST_F(LogUiServicesTest, ABoxIsOneUtf8LineAnsweredWithItsDefaultButton) {
  const MsgResult answer =
      ui_.MessageBox({Ansi("Der Port ist noch geöffnet.\nSchließen Sie bitte\r\ndie Schnittstelle."),
                      Ansi("Port geöffnet"), MsgButtons::kYesNo, MsgIcon::kQuestion, 2});
  EXPECT_EQ(answer, MsgResult::kNo);
  EXPECT_EQ(Written(),
            "vornik: Port geöffnet: Der Port ist noch geöffnet. Schließen Sie bitte  die "
            "Schnittstelle.\n");
}

// A device's name comes from the air and reaches boxes: a terminal's escape sequences in it
// (C0 or C1) reach the journal or the terminal as blanks.
TEST_F(LogUiServicesTest, ControlCharactersOfAnyKindBecomeBlanks) {
  ui_.MessageBox({"Die Funkverbindung zu \x1b]0;owned\x07" "Evil\x81" "[2J ist weg.", "Bluetooth Fehler",
                  MsgButtons::kOk, MsgIcon::kError, 1});
  EXPECT_EQ(Written(), "vornik: Bluetooth Fehler: Die Funkverbindung zu  ]0;owned Evil [2J ist weg.\n");
}

TEST_F(LogUiServicesTest, ABoxWithoutAValidDefaultTakesItsFirstButton) {
  EXPECT_EQ(ui_.MessageBox({"Text", "Titel", MsgButtons::kOkCancel, MsgIcon::kNone, 7}),
            MsgResult::kOk);
}

TEST_F(LogUiServicesTest, DialogsAreCancelledAndAddressesOnlyNamed) {
  Form dialog("Dialog");
  EXPECT_EQ(ui_.RunModal(dialog), static_cast<int>(MsgResult::kCancel));
  EXPECT_FALSE(ui_.OpenUrl("https://example.org"));
  EXPECT_EQ(Written(), "vornik: https://example.org\n");
}

}  // namespace
}  // namespace vornik

/*
 * Checks TOwnServices, which lists own services in a grid with a header row and port and service
 * columns. It enables the uninstall button while any service is listed. For each port newly added
 * it asks an ApplicationStarter to start an application and reports whether one started.
 * RecordingApplications logs each start and returns a chosen result.
 */
#include "ownservices/own_services.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ui/button.h"
#include "ui/string_grid.h"

namespace vornik {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Records every start and answers with `result`.
class RecordingApplications final : public ApplicationStarter {
 public:
  // Logs "port own" or "port remote" and the 16-bit UUID in decimal, so 0x1101 appears as 4353.
  bool StartApplication(std::string_view port, const Uuid& uuid, bool remote) override {
    starts.push_back(std::string(port) + (remote ? " remote " : " own ") +
                     std::to_string(Uuid16Of(uuid)));
    return result;
  }
  std::vector<std::string> starts;
  bool result = true;
};

TvCOMInfo OwnRecord(std::string port, std::string service, std::uint16_t uuid16 = 0x1101) {
  TvCOMInfo record;
  record.PORTNAME = std::move(port);
  record.ServiceName = std::move(service);
  record.UUID = UuidFrom16(uuid16);
  record.LocalService = true;
  return record;
}

// The grid as the main window's form makes it.
class FormOwnGrid : public StringGrid {
 public:
  // Three columns and two rows: the header plus one empty data row.
  FormOwnGrid() : StringGrid("SGOwnServices") {
    SetColCount(3);
    SetRowCount(2);
    SetFixedCols(0);
  }
};

class OwnServicesTest : public ::testing::Test {
 protected:
  // Row 0 is the header, so this reads from row 1 on, as "port|service".
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (int r = 1; r < grid_.RowCount(); ++r) rows.push_back(grid_.Cell(0, r) + "|" + grid_.Cell(1, r));
    return rows;
  }

  FormOwnGrid grid_;
  Button uninstall_{"BDeinstall"};
  RecordingApplications applications_;
  // The 4096 is the width the table gives the third column, as the first test checks.
  TOwnServices table_{grid_, uninstall_, 4096, applications_};
};

TEST_F(OwnServicesTest, ConstructorWritesTheHeadersAndDisablesUninstall) {
  EXPECT_EQ(grid_.Cell(0, 0), "Anschluss");
  EXPECT_EQ(grid_.Cell(1, 0), "Dienst");
  EXPECT_EQ(grid_.ColWidth(2), 4096);
  EXPECT_FALSE(uninstall_.Enabled());
  EXPECT_EQ(table_.RowCount(), 1);
}

TEST_F(OwnServicesTest, NewRowStartsItsApplicationAndAReAddedOneOnlyTakesTheNewText) {
  bool started = false;
  table_.AddOwnService(OwnRecord("COM5", "Slave COM Port"), &started);
  EXPECT_TRUE(started);
  table_.AddOwnService(OwnRecord("COM7", "Einwahl", 0x1102));
  // COM5 is already listed, so only its service text changes: the row keeps its place and no
  // second start is asked for.
  table_.AddOwnService(OwnRecord("COM5", "Neu"), &started);
  EXPECT_FALSE(started);
  EXPECT_THAT(Rows(), ElementsAre("COM5|Neu", "COM7|Einwahl"));
  EXPECT_THAT(applications_.starts, ElementsAre("COM5 own 4353", "COM7 own 4354"));
  EXPECT_TRUE(uninstall_.Enabled());
  EXPECT_EQ(table_.RowCount(), 3);
}

TEST_F(OwnServicesTest, RowWithoutApplicationReportsNoneStarted) {
  applications_.result = false;
  bool started = true;
  table_.AddOwnService(OwnRecord("COM5", "Serial"), &started);
  EXPECT_FALSE(started);
  EXPECT_THAT(Rows(), ElementsAre("COM5|Serial"));
}

TEST_F(OwnServicesTest, RemovingRowsKeepsTwoGridRowsAndDisablesUninstallWhenEmpty) {
  table_.AddOwnService(OwnRecord("COM5", "Five"));
  table_.AddOwnService(OwnRecord("COM6", "Six"));
  EXPECT_FALSE(table_.RemoveOwnService("COM9"));
  EXPECT_TRUE(table_.RemoveOwnService("COM5"));
  EXPECT_THAT(Rows(), ElementsAre("COM6|Six"));
  EXPECT_TRUE(uninstall_.Enabled());

  ASSERT_TRUE(grid_.SelectCell(0, 1));
  EXPECT_EQ(table_.RemoveSelected(), "COM6");
  // Removing the last service blanks its row instead of dropping it, so the grid keeps two rows
  // while the table's RowCount returns to 1.
  EXPECT_EQ(grid_.RowCount(), 2);
  EXPECT_THAT(Rows(), ElementsAre("|")) << "the only row is blanked";
  EXPECT_FALSE(uninstall_.Enabled());
  EXPECT_EQ(table_.RowCount(), 1);
  EXPECT_EQ(table_.ServiceTextOfPort("COM6"), "");
}

}  // namespace
}  // namespace vornik

/*
 * Fills the own-services grid with rows of port and service name. The base's primary button is
 * enabled only while service rows exist. Adding a new port also starts its application. Row 0
 * holds the headings, so row_count_ counts it too.
 */
#include "ownservices/own_services.h"

#include "ui/button.h"
#include "ui/string_grid.h"

namespace vornik {

TOwnServices::TOwnServices(StringGrid& grid, Button& uninstall_button, int screen_width,
                           ApplicationStarter& applications)
    : TServices(grid, uninstall_button, screen_width), applications_(applications) {
  grid_.SetCell(0, 0, "Anschluss");
  grid_.SetCell(1, 0, "Dienst");
  grid_.SetSpokenName("Eigene Dienste");
}

void TOwnServices::AddOwnService(const TvCOMInfo& record, bool* started) {
  if (started != nullptr) *started = false;
  // A port already listed only gets its new service name; no application is started and `started`
  // stays false.
  if (const int row = FindRowOfPort(record.PORTNAME); row >= 0) {
    grid_.SetCell(1, row, record.ServiceName);
    return;
  }
  ++row_count_;
  grid_.SetRowCount(row_count_);
  if (!primary_button_.Enabled()) primary_button_.SetEnabled(true);
  grid_.SetCell(0, row_count_ - 1, record.PORTNAME);
  grid_.SetCell(1, row_count_ - 1, record.ServiceName);
  // Reached only for a new row, so `started` reports the launch of new ports alone.
  const bool launched = applications_.StartApplication(record.PORTNAME, record.UUID, false);
  if (started != nullptr) *started = launched;
}

bool TOwnServices::RemoveOwnService(std::string_view port) {
  if (!DeleteRowOfPort(port)) return false;
  RowRemoved();
  return true;
}

std::string TOwnServices::RemoveSelected() {
  std::string port = SelectedPort();
  // The port is read before the grid's current row is deleted, since the row is gone afterwards.
  DeleteRow(grid_.Row());
  RowRemoved();
  return port;
}

void TOwnServices::RowRemoved() {
  // Never drops below 1, the heading row. The button is disabled once only the headings remain.
  if (row_count_ > 1) --row_count_;
  if (row_count_ <= 1) primary_button_.SetEnabled(false);
}

}  // namespace vornik

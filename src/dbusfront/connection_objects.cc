/*
 * Mirrors the main form's performance grid onto the bus. Each data row whose Port cell is a valid
 * port name becomes one object at connection/<port>, carrying the row's cells keyed by column
 * heading. Sync runs on every grid change: it reuses the objects of ports still present, so only
 * changed values are flushed, and drops the objects of rows that went.
 */
#include "dbusfront/connection_objects.h"

#include "dbusfront/bus_names.h"
#include "platform/codepage.h"
#include "shell/form1.h"

namespace vornik {
namespace {

// The heading of a column: the texts of its heading rows, joined by a blank.
std::string Heading(const StringGrid& grid, int col) {
  // e.g. heading rows "Bytes" and "sent" give "Bytes sent"; empty heading cells are skipped.
  std::string heading;
  for (int row = 0; row < grid.FixedRows(); ++row) {
    const std::string& text = grid.Cell(col, row);
    if (text.empty()) continue;
    if (!heading.empty()) heading += ' ';
    heading += Cp1252ToUtf8(text);
  }
  return heading;
}

}  // namespace

ConnectionObjects::ConnectionObjects(BusContext& context) : context_(context) {
  StringGrid& grid = context_.models.form->SGPerformance;
  // Both structural changes and single-cell edits schedule one sync.
  watched_.push_back(grid.ObserveChanges(context_.sync_soon));
  watched_.push_back(grid.ObserveCells([this](int, int) { context_.sync_soon(); }));
  // Exports the current rows at once.
  Sync();
}

void ConnectionObjects::Sync() {
  const StringGrid& grid = context_.models.form->SGPerformance;
  std::vector<std::string> headings;
  int port_col = -1;
  for (int col = 0; col < grid.ColCount(); ++col) {
    headings.push_back(Heading(grid, col));
    // Only the first heading row is matched, and the last matching column wins; with none,
    // port_col stays -1 and no row is exported.
    if (grid.Cell(col, 0) == "Port") port_col = col;
  }
  std::map<std::string, std::unique_ptr<SnapshotObject>> kept;
  for (int row = grid.FixedRows(); port_col >= 0 && row < grid.RowCount(); ++row) {
    const std::string& port = grid.Cell(port_col, row);
    // Rows with an invalid port are skipped, and for a repeated port only the first row is kept.
    if (!IsPortSegment(port) || kept.contains(port)) continue;
    std::map<std::string, std::string> cells;
    for (int col = 0; col < grid.ColCount(); ++col) {
      // Columns without a heading are left out; columns sharing a heading overwrite, so the
      // rightmost wins.
      if (!headings[col].empty()) cells[headings[col]] = Cp1252ToUtf8(grid.Cell(col, row));
    }
    auto found = exported_.find(port);
    const bool fresh = found == exported_.end();
    std::unique_ptr<SnapshotObject> object;
    if (fresh) {
      object = std::make_unique<SnapshotObject>(context_.connection,
                                                BusContext::Path("connection/" + port),
                                                BusContext::Interface("Connection"));
      object->Declare("Port", port);
      object->Declare("Cells", std::map<std::string, std::string>());
    } else {
      object = std::move(found->second);
      // Taking the object out of exported_ leaves there only the objects whose rows are gone.
      exported_.erase(found);
    }
    object->Update("Cells", std::move(cells));
    if (fresh) {
      // A new object is announced with its first cells; a kept one only flushes what changed.
      object->Announce();
    } else {
      object->Flush();
    }
    kept.emplace(port, std::move(object));
  }
  // Objects still left in exported_ are destroyed here, taking their rows off the bus.
  exported_ = std::move(kept);
}

}  // namespace vornik

#pragma once

#include "osspecific/port_record_store.h"

namespace vornik {

// The port records of Windows NT 4 and 2000: one key per port in the COM or the LPT list of the
// driver's service key, named by the port number - 1 (COM5 → key 4; the channel COM99 → key 98).
// Subkeys whose names are not decimal numbers are no records and are passed over. On Windows 2000
// a new record also gets the system's enumerator and class entries for the port.
class NtPortRecordStore final : public PortRecordStore {
 public:
  NtPortRecordStore(Registry& registry, UiServices& ui, bool windows2000);

  std::vector<TvCOMInfo> GetAllInstallInfo() override;
  // Deletes the record, then the port's two entries in the system's Ports key; the Windows 2000
  // entries stay.
  void DeInstallService(std::string_view port_name) override;

 private:
  Search Find(const PortName& port, std::string* key_path) override;
  bool Create(const PortName& port, TvCOMInfo& record) override;
  // Best effort: the record is stored already; a failure here leaves the entries out.
  void AddWindows2000Entries(const PortName& port);
  // Reads one list's records after `*records`; false when the listing must end.
  bool ListRecords(std::string_view list_key, const std::vector<std::string>& names,
                   std::vector<TvCOMInfo>* records);

  const bool windows2000_;
};

}  // namespace vornik

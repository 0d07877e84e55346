#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "osspecific/port_record_values.h"
#include "platform/registry.h"
#include "portrecord/port_name.h"
#include "portrecord/tvcom_info.h"
#include "ui/ui_services.h"

namespace vornik {

// The virtual port records in the machine's registry, where the driver reads them after
// RENUMERATE_PORTS. One implementation per Windows family decides where a record lives and what
// its creation adds; the rules shared by both are here.
//
// A port name is taken only when ParsePortName accepts it and it is not COM99; otherwise the
// operation does nothing (InstallService says why in a box). Every operation opens its own
// registry access and closes it before it returns; every change is one registry transaction, so
// the driver never sees half a record. Only on the user-interface thread (boxes).
class PortRecordStore {
 public:
  // `registry` and `ui` outlive the store.
  PortRecordStore(Registry& registry, UiServices& ui, ServiceNameSource name_source);
  virtual ~PortRecordStore() = default;
  PortRecordStore(const PortRecordStore&) = delete;
  PortRecordStore& operator=(const PortRecordStore&) = delete;

  // Every record except the channel's, in the registry's subkey order. A list that cannot be
  // read, or a bad value outside the groups, shows the registry box and ends the listing with
  // what was read before.
  virtual std::vector<TvCOMInfo> GetAllInstallInfo() = 0;

  // Reads the port's record into `record` (which the caller has reset). False when there is
  // none, the name is refused or a value outside the groups is bad.
  bool GetInstallInfo(std::string_view port_name, TvCOMInfo* record);

  // Stores the record of the port record.PORTNAME: an empty DeviceDesc becomes the address text
  // first; an existing record is overwritten after the user agreed (or without asking). True
  // only when the record was stored.
  bool InstallService(TvCOMInfo& record, bool overwrite_without_asking);

  // Writes the common values into the port's existing record; false when there is none.
  bool UpdateInstallInfo(std::string_view port_name, TvCOMInfo& record);

  // Deletes the port's record; a missing record is left alone.
  virtual void DeInstallService(std::string_view port_name) = 0;

 protected:
  enum class Search { kFound, kAbsent, kFailed };

  // Finds the port's record and gives its key path. A list that cannot be read shows the
  // registry box and gives kFailed.
  virtual Search Find(const PortName& port, std::string* key_path) = 0;
  // Creates the record of a port that has none, with everything the family adds at creation.
  virtual bool Create(const PortName& port, TvCOMInfo& record) = 0;
  // The edits that rewrite an existing record; empty when it cannot be rewritten.
  virtual std::vector<RegEdit> OverwriteEdits(const std::string& key_path, const PortName& port,
                                              const TvCOMInfo& record);

  // A port name the operations may use.
  static std::optional<PortName> UsablePort(std::string_view port_name);

  enum class ReadResult { kRead, kNoKey, kBadValue };
  // Reads the record at `key_path`.
  ReadResult ReadRecord(const std::string& key_path, TvCOMInfo* record) const;
  // Applies the edits and then reads the key's PORTNAME back into the record.
  bool Store(const std::vector<RegEdit>& edits, const std::string& key_path, TvCOMInfo& record);

  Registry& registry_;
  UiServices& ui_;

 private:
  const ServiceNameSource name_source_;
};

}  // namespace vornik

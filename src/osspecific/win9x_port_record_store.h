#pragma once

#include <optional>

#include "osspecific/port_record_store.h"

namespace vornik {

// The port records of Windows 95, 98 and ME: one key per port below "\Enum\BLUETOOTH\COM",
// named by a four-digit instance number and found by its PORTNAME, each with a driver class key
// below the BLUETOOTHHV class that its Driver value names.
class Win9xPortRecordStore final : public PortRecordStore {
 public:
  Win9xPortRecordStore(Registry& registry, UiServices& ui);

  // Passes over the record whose PORTNAME is exactly "COM99".
  std::vector<TvCOMInfo> GetAllInstallInfo() override;
  // Deletes the class key that the record's Driver value names, then the record; nothing when
  // Driver names no BLUETOOTHHV class key.
  void DeInstallService(std::string_view port_name) override;

 private:
  Search Find(const PortName& port, std::string* key_path) override;
  bool Create(const PortName& port, TvCOMInfo& record) override;
  // Besides the common values, the class key is made again with the new DeviceDesc.
  std::vector<RegEdit> OverwriteEdits(const std::string& key_path, const PortName& port,
                                      const TvCOMInfo& record) override;

  // The record subkeys of the list, without those whose path would be too long; empty (after the
  // registry box) when the list cannot be read.
  std::optional<std::vector<std::string>> ListNames();
  // The path of the class key that the record's Driver value names, when it is one of ours.
  std::optional<std::string> ClassKeyOf(const std::string& key_path) const;
};

}  // namespace vornik

#pragma once

namespace vornik {

class SettingsStore;

// The stored settings of the search cycle, with their defaults.
struct SearchSettings {
  int duration = 10;        // seconds, 1..40
  int pause = 300;          // seconds, 5..1200
  int non_found_count = 2;  // 0..64; 0: devices are never dropped
  bool auto_search = true;  // stored inverted as "NoBBActivity"
  bool auto_sdp = true;
  bool hide_unknown_services = true;

  bool operator==(const SearchSettings&) const = default;
};

// Reads "Settings\Inquiry" (Duration, Pause), "Settings\HistoryList" (NonFoundCount) and
// "Settings" (NoBBActivity, AutoSDP, HideUnknownServices); a missing value takes its default and
// a number out of its range the nearest limit.
SearchSettings LoadSearchSettings(const SettingsStore& store);

}  // namespace vornik

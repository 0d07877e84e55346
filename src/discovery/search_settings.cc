/*
 * Reads the search-cycle settings from the store and clamps each number into its range, so a
 * stored Duration of 0 gives 1 and a Pause of 5000 gives 1200.
 */
#include "discovery/search_settings.h"

#include <algorithm>

#include "shell/settings_store.h"

namespace vornik {

SearchSettings LoadSearchSettings(const SettingsStore& store) {
  const SearchSettings defaults;
  SearchSettings settings;
  settings.duration =
      std::clamp(store.ReadInteger("Settings\\Inquiry", "Duration", defaults.duration), 1, 40);
  settings.pause =
      std::clamp(store.ReadInteger("Settings\\Inquiry", "Pause", defaults.pause), 5, 1200);
  settings.non_found_count = std::clamp(
      store.ReadInteger("Settings\\HistoryList", "NonFoundCount", defaults.non_found_count), 0, 64);
  // NoBBActivity is stored inverted, so both its default and the value read are negated.
  settings.auto_search = !store.ReadBool("Settings", "NoBBActivity", !defaults.auto_search);
  settings.auto_sdp = store.ReadBool("Settings", "AutoSDP", defaults.auto_sdp);
  settings.hide_unknown_services =
      store.ReadBool("Settings", "HideUnknownServices", defaults.hide_unknown_services);
  return settings;
}

}  // namespace vornik

#pragma once

#include <cstdint>
#include <vector>

#include "link/bd_addr.h"

namespace vornik {

// The driver's text messages whose error box is on screen. An entry matches a message when
// either its number or its address is the same, so one box stands for a whole flood of reports
// about one device or of one kind. User-interface thread only.
class NotificationList {
 public:
  bool Contains(std::uint16_t number, const BD_ADDR& address) const;
  void Add(std::uint16_t number, const BD_ADDR& address);
  // Deletes the first matching entry; nothing when none matches.
  void Remove(std::uint16_t number, const BD_ADDR& address);

  std::size_t Size() const { return entries_.size(); }

 private:
  struct Entry {
    std::uint16_t number;
    BD_ADDR address;
    bool Matches(std::uint16_t n, const BD_ADDR& a) const { return number == n || address == a; }
  };
  std::vector<Entry> entries_;
};

}  // namespace vornik

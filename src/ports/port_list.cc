/*
 * Keeps the list of ports the system uses and builds the names the install dialogs offer.
 * SetSystemPorts splits the system's text and removes the own ports handed in before it.
 * BuildPortOffer then skips every remaining system port and labels each port that the own or
 * remote table already uses.
 */
#include "ports/port_list.h"

#include <algorithm>

#include "ports/services.h"

namespace vornik {

void TPortList::AddOwnPort(std::string name) { own_ports_.push_back(std::move(name)); }

void TPortList::SetSystemPorts(std::string_view text) {
  // Only the text before the first NUL counts.
  text = text.substr(0, text.find('\0'));
  while (!text.empty()) {
    const std::size_t comma = text.find(',');
    // Pieces are appended to the names already held. "COM1,,COM5" adds "COM1", "" and "COM5",
    // while a trailing comma adds nothing because the loop ends on empty text.
    system_ports_.emplace_back(text.substr(0, comma));
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  // With own port "COM5", the list COM1, COM5 becomes COM1. A second "COM5" in the system text
  // would stay.
  for (const std::string& own : own_ports_) {
    if (auto it = std::find(system_ports_.begin(), system_ports_.end(), own);
        it != system_ports_.end()) {
      system_ports_.erase(it);
    }
  }
  own_ports_.clear();
}

bool TPortList::IsSystemPort(std::string_view name) const {
  return std::find(system_ports_.begin(), system_ports_.end(), name) != system_ports_.end();
}

std::vector<std::string> BuildPortOffer(const TPortList& ports, bool lpt, bool is_9x,
                                        const TServices* own_services,
                                        const TServices& remote_services) {
  const std::string prefix = lpt ? "LPT" : "COM";
  const int last = lpt && is_9x ? 9 : 30;
  std::vector<std::string> offer;
  for (int number = 2; number <= last; ++number) {
    const std::string name = prefix + std::to_string(number);
    if (ports.IsSystemPort(name)) continue;
    // An own service's label wins over a remote one on the same port.
    if (!lpt && own_services != nullptr) {
      if (const std::string text = own_services->ServiceTextOfPort(name); !text.empty()) {
        offer.push_back(name + " (lokal: " + text + ")");
        continue;
      }
    }
    const std::string text = remote_services.ServiceTextOfPort(name);
    offer.push_back(text.empty() ? name : name + " (fremd: " + text + ")");
  }
  return offer;
}

}  // namespace vornik

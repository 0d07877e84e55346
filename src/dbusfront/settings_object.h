#pragma once

#include <string>
#include <vector>

#include "dbusfront/bus_context.h"
#include "dbusfront/snapshot_object.h"
#include "ui/signal.h"

namespace vornik {

class CheckBox;
class SettingsPage;
class SpinEdit;

// The page "Einstellungen" on the bus (/de/vornik/Vornik1/settings): one property per control;
// setting one sets the control and presses "Übernehmen", as a user who changes one value and
// applies. User-interface thread only.
class SettingsObject {
 public:
  explicit SettingsObject(BusContext& context);

  void Sync();

 private:
  struct Number {
    const char* name;
    SpinEdit* control;
  };
  struct Switch {
    const char* name;
    CheckBox* control;
  };

  void SetNumber(const Number& number, std::int32_t value);
  void SetSwitch(const Switch& option, bool value);
  void SetPin(const std::string& pin);
  // Presses "Übernehmen" after `change` set the controls.
  template <typename Change>
  void Apply(Change change);

  BusContext& context_;
  SettingsPage& page_;
  std::vector<Number> numbers_;
  std::vector<Switch> switches_;
  SnapshotObject object_;
  std::vector<Subscription> watched_;
};

}  // namespace vornik

#pragma once

namespace vornik::bluez {

// Where the BlueZ radio reports that its adapter went away or came back: for the driver core
// that is the card pulled and put back (Driver::RemoveCard, Driver::InsertCard), as the
// simulator's remove-card and insert-card. Calls come on the core's thread from the bus, never
// from inside a radio call.
class CardListener {
 public:
  virtual void CardRemoved() = 0;
  virtual void CardInserted() = 0;

 protected:
  ~CardListener() = default;
};

}  // namespace vornik::bluez

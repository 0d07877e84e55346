/*
 * Carries out a SnapshotObject's lifecycle on the bus. Construction creates the sdbus object,
 * Announce finishes its registration, Update queues the names of properties whose values changed,
 * Flush emits those names once as PropertiesChanged, and destruction withdraws an announced
 * managed object with InterfacesRemoved.
 */
#include "dbusfront/snapshot_object.h"

#include <algorithm>
#include <utility>

namespace vornik {

SnapshotObject::SnapshotObject(sdbus::IConnection& connection, std::string path,
                               std::string interface, Managed managed)
    : path_(std::move(path)),
      interface_(std::move(interface)),
      object_(sdbus::createObject(connection, path_)),
      managed_(managed) {}

SnapshotObject::~SnapshotObject() {
  if (!announced_ || managed_ == Managed::kNo) return;
  try {
    object_->emitInterfacesRemovedSignal();
  } catch (const sdbus::Error&) {
    // A connection that is closing takes no signal; the object goes anyway.
  }
}

void SnapshotObject::Announce() {
  object_->finishRegistration();
  if (managed_ == Managed::kYes) object_->emitInterfacesAddedSignal();
  announced_ = true;
  changed_.clear();
}

void SnapshotObject::Update(const std::string& name, Value value) {
  // at() throws for a name that was never declared; an equal value queues nothing.
  Value& held = values_.at(name);
  if (held == value) return;
  held = std::move(value);
  // A property changed several times before Flush is listed once.
  if (std::ranges::find(changed_, name) == changed_.end()) changed_.push_back(name);
}

void SnapshotObject::Flush() {
  // Before Announce nothing is sent, and the queued names are discarded when Announce runs.
  if (changed_.empty() || !announced_) return;
  object_->emitPropertiesChangedSignal(interface_, changed_);
  changed_.clear();
}

}  // namespace vornik

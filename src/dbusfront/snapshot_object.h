#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <sdbus-c++/sdbus-c++.h>
#include <string>
#include <variant>
#include <vector>

namespace vornik {

// One object on the bus with one interface whose read-only properties show a snapshot of the
// models: the owner declares the properties with their first values and the methods, announces
// the object, and later updates the values; a changed value goes out as PropertiesChanged. The
// object is announced to the object manager (InterfacesAdded) and withdrawn when destroyed.
//
// User-interface thread only; the connection outlives the object.
class SnapshotObject {
 public:
  using Value = std::variant<std::string, bool, std::uint32_t, std::int32_t, sdbus::ObjectPath,
                             std::map<std::string, std::string>>;

  // kNo: the object is the object manager's own (the root) and is not announced to it.
  enum class Managed { kYes, kNo };

  SnapshotObject(sdbus::IConnection& connection, std::string path, std::string interface,
                 Managed managed = Managed::kYes);
  ~SnapshotObject();
  SnapshotObject(const SnapshotObject&) = delete;
  SnapshotObject& operator=(const SnapshotObject&) = delete;

  sdbus::IObject& Object() { return *object_; }
  const std::string& Path() const { return path_; }
  const std::string& Interface() const { return interface_; }

  // Before Announce: a read-only property.
  template <typename T>
  void Declare(const std::string& name, T value) {
    values_[name] = Value(std::move(value));
    object_->registerProperty(name).onInterface(interface_).withGetter(
        [this, name] { return std::get<T>(values_.at(name)); });
  }
  // Before Announce: a property that callers may set; `set` throws to refuse the value, and the
  // owner updates the snapshot afterwards.
  template <typename T, typename Setter>
  void DeclareWritable(const std::string& name, T value, Setter set) {
    values_[name] = Value(std::move(value));
    object_->registerProperty(name)
        .onInterface(interface_)
        .withGetter([this, name] { return std::get<T>(values_.at(name)); })
        .withSetter([set = std::move(set)](const T& wanted) { set(wanted); });
  }
  // Ends the registration and tells the object manager.
  void Announce();

  // The property takes `value`; a change is sent with the next Flush.
  void Update(const std::string& name, Value value);
  void Flush();

 private:
  std::string path_;
  std::string interface_;
  std::unique_ptr<sdbus::IObject> object_;
  std::map<std::string, Value> values_;
  std::vector<std::string> changed_;
  Managed managed_;
  bool announced_ = false;
};

}  // namespace vornik

#pragma once

#include <sdbus-c++/sdbus-c++.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace vornik::ctl {

// One property's value as vornikctl reads it; a value of any other type is left empty.
using BusValue = std::variant<std::monostate, bool, std::int32_t, std::uint32_t, std::string,
                              std::map<std::string, std::string>>;
// The properties of one interface of one object, in the answer's order (a handful each).
using BusProperties = std::vector<std::pair<std::string, BusValue>>;
using BusInterfaceVisitor =
    std::function<void(const std::string& path, const std::string& interface, const BusProperties& properties)>;

// Reads the answer of ObjectManager.GetManagedObjects (a{oa{sa{sv}}}) and hands each interface
// of each object with its properties to `visit`, in the answer's order; object paths become
// texts. The values are taken out of their variants in place and nothing is kept between two
// interfaces: a thousand devices with their services are read in a few milliseconds, where a
// Variant object per value costs a message of its own each. Throws sdbus::Error when the answer
// is not of that form.
void ReadManagedObjects(sdbus::Message& reply, const BusInterfaceVisitor& visit);

// The value of `name` when it is present with the type T.
template <typename T>
T BusGet(const BusProperties& properties, const std::string& name, T fallback = T{}) {
  for (const auto& [property, value] : properties) {
    if (property != name) continue;
    const T* held = std::get_if<T>(&value);
    return held == nullptr ? fallback : *held;
  }
  return fallback;
}

}  // namespace vornik::ctl

#pragma once

#include <sdbus-c++/sdbus-c++.h>

#include <cstdint>
#include <map>
#include <string>
#include <variant>

namespace vornik::ctl {

// One property's value as vornikctl reads it; a value of any other type is left empty.
using BusValue = std::variant<std::monostate, bool, std::int32_t, std::uint32_t, std::string,
                              std::map<std::string, std::string>>;
using BusProperties = std::map<std::string, BusValue>;
// Object path → interface → property → value.
using BusObjects = std::map<std::string, std::map<std::string, BusProperties>>;

// Reads the answer of ObjectManager.GetManagedObjects (a{oa{sa{sv}}}). The values are taken out
// of their variants in place: a thousand devices with their services are read in a few
// milliseconds, where a Variant object per value costs a message of its own each. Object paths
// become texts. Throws sdbus::Error when the answer is not of that form.
BusObjects ReadManagedObjects(sdbus::Message& reply);

// The value of `name` when it is present with the type T.
template <typename T>
T BusGet(const BusProperties& properties, const std::string& name, T fallback = T{}) {
  const auto found = properties.find(name);
  if (found == properties.end()) return fallback;
  const T* value = std::get_if<T>(&found->second);
  return value == nullptr ? fallback : *value;
}

}  // namespace vornik::ctl

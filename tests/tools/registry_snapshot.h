#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "platform/registry.h"

namespace vornik {

// Everything both hives hold, to tell whether a command changed anything.
struct RegistrySnapshot {
  std::vector<RegKeyContents> machine;
  std::vector<RegKeyContents> user;

  bool operator==(const RegistrySnapshot&) const = default;
};

inline RegistrySnapshot TakeSnapshot(Registry& registry) {
  RegistrySnapshot snapshot;
  EXPECT_EQ(registry.ReadTree(RegRoot::HKEY_LOCAL_MACHINE, "", &snapshot.machine), kErrorSuccess);
  EXPECT_EQ(registry.ReadTree(RegRoot::HKEY_CURRENT_USER, "", &snapshot.user), kErrorSuccess);
  return snapshot;
}

}  // namespace vornik

/*
 * Checks the two-way mapping between a service name and the friendly name built from it, a
 * provider and a port. Building appends " auf <provider> an <port>" unless the name already ends
 * in a port reference. The reverse cuts at the last " auf " that has " an " after it.
 */
#include "osspecific/friendly_name.h"

#include <gtest/gtest.h>

namespace vornik {
namespace {

TEST(FriendlyNameTest, BuildAddsTheSuffixUnlessTheNameEndsInOne) {
  const struct {
    const char* service;
    const char* expected;
  } cases[] = {
      {"abc", "abc auf Nokia an COM5"},
      {"", " auf Nokia an COM5"},
      {"Serial Port", "Serial Port auf Nokia an COM5"},
      {"Serial Port auf Nokia an COM5", "Serial Port auf Nokia an COM5"},
      {"Drucker an LPT2", "Drucker an LPT2"},
      // " an COM" begins at position 2: a suffix up to a length of 12.
      {"x an COM5678", "x an COM5678"},
      {"x an COM56789", "x an COM56789 auf Nokia an COM5"},
      // The first " an COM" decides; a later " an LPT" is not looked at.
      {"Port an COM1 von Drucker an LPT1", "Port an COM1 von Drucker an LPT1 auf Nokia an COM5"},
      {"Modem an com5", "Modem an com5 auf Nokia an COM5"},
  };
  // "an com5" in lower case is not taken as a port reference, so matching is case-sensitive.
  for (const auto& c : cases) {
    EXPECT_EQ(BuildFriendlyName(c.service, "Nokia", "COM5"), c.expected) << c.service;
  }
}

TEST(FriendlyNameTest, ServiceNameIsTheTextBeforeTheLastAufWhenAnFollows) {
  const struct {
    const char* friendly;
    const char* service;
  } cases[] = {
      {"abc auf Nokia an COM5", "abc"},
      {"Serial Port auf Nokia an COM5", "Serial Port"},
      {"Fax auf Haus auf dem Berg an COM7", "Fax auf Haus"},
      {"Serial Port an COM5", "Serial Port an COM5"},
      {"Serial Port auf Nokia", "Serial Port auf Nokia"},
      {" auf Nokia an COM5", " auf Nokia an COM5"},  // an " auf " at the very start is no cut
      {"x auf Nokia an COM5", "x"},
      {"Port an COM1 auf Nokia", "Port an COM1 auf Nokia"},
      {"", ""},
  };
  // In "Fax auf Haus auf dem Berg an COM7" the cut is at the second " auf ", which keeps the first
  // in the service name; a name with no " an " after its " auf " comes back whole.
  for (const auto& c : cases) {
    EXPECT_EQ(ServiceNameFromFriendlyName(c.friendly), c.service) << c.friendly;
  }
}

TEST(FriendlyNameTest, NamesReadBackAsTheyWereStored) {
  // The round trip also holds for a name that carries its own " an COM3", because the reverse cuts
  // only at " auf ", and that works with a provider name that contains a space.
  for (const char* service : {"abc", "Serial Port", "Dial-up Networking an COM3", "LAN Access"}) {
    EXPECT_EQ(ServiceNameFromFriendlyName(BuildFriendlyName(service, "Nokia 6310", "COM3")),
              service);
  }
}

}  // namespace
}  // namespace vornik

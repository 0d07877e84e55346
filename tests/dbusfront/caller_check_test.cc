/*
 * Tests CallerCheck, which admits a bus caller only when a lookup callback reports that the
 * caller's unique name belongs to the program's own user, and which keeps each answer per name.
 */
#include "dbusfront/caller_check.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace vornik {
namespace {

constexpr uid_t kOwnUser = 1000;

class CallerCheckTest : public ::testing::Test {
 protected:
  // Unique names and their user ids; ":1.8" is left out to model a name the lookup cannot resolve.
  std::map<std::string, uid_t> users{{":1.5", kOwnUser}, {":1.6", 0}, {":1.7", 1001}};
  int asked = 0;
  // Counting the lookups shows when a cached answer is used.
  CallerCheck check{kOwnUser, [this](const std::string& name) -> std::optional<uid_t> {
                      ++asked;
                      const auto found = users.find(name);
                      if (found == users.end()) return std::nullopt;
                      return found->second;
                    }};
};

TEST_F(CallerCheckTest, AdmitsOnlyConnectionsOfTheProgramsUser) {
  EXPECT_TRUE(check.Admits(":1.5"));
  EXPECT_FALSE(check.Admits(":1.6")) << "not even the administrator's";
  EXPECT_FALSE(check.Admits(":1.7"));
  EXPECT_FALSE(check.Admits(":1.8")) << "a caller whose user the bus does not tell";
}

// Only two lookups for four calls, so the refusal cached for ":1.7" stands after its mapping
// changes.
TEST_F(CallerCheckTest, AsksTheBusOncePerConnection) {
  EXPECT_TRUE(check.Admits(":1.5"));
  EXPECT_FALSE(check.Admits(":1.7"));
  users[":1.7"] = kOwnUser;
  EXPECT_TRUE(check.Admits(":1.5"));
  EXPECT_FALSE(check.Admits(":1.7")) << "a unique name never changes hands";
  EXPECT_EQ(asked, 2);
}

}  // namespace
}  // namespace vornik

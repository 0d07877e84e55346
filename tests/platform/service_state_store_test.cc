/*
 * Tests ServiceStateStore, which keeps a state word for each installed service in a file below
 * RunPath(root, "services"), where separate stores on one root see each other's changes. It covers
 * install, set, query and remove, the spooler present from the start, case-blind names, a bad
 * state file, names that cannot be file names, and the mapping between states and words.
 */
#include "platform/service_state_store.h"

#include <gtest/gtest.h>

#include <fstream>

#include "os_test_support.h"
#include "platform/root_dir.h"

namespace vornik {
namespace {

// The four states, used both for the round trip and for the word mapping.
constexpr ServiceState kStates[] = {ServiceState::kStopped, ServiceState::kStartPending,
                                    ServiceState::kStopPending, ServiceState::kRunning};

class ServiceStateStoreTest : public ::testing::Test {
 protected:
  testing::TempRoot root_;
  ServiceStateStore store_{root_.path()};
};

TEST_F(ServiceStateStoreTest, EveryStateIsKeptAndSeenByAnotherStore) {
  ASSERT_EQ(store_.Install("Kolvo"), kErrorSuccess);
  // A second store on the same root sees every Set at once.
  const ServiceStateStore other(root_.path());
  for (const ServiceState state : kStates) {
    ASSERT_EQ(store_.Set("Kolvo", state), kErrorSuccess);
    ServiceState seen{};
    EXPECT_EQ(other.Query("Kolvo", &seen), kErrorSuccess);
    EXPECT_EQ(seen, state);
  }
}

TEST_F(ServiceStateStoreTest, ServiceNeverInstalledDoesNotExist) {
  ServiceState state = ServiceState::kRunning;
  EXPECT_FALSE(store_.Exists("Kolvo"));
  EXPECT_EQ(store_.Query("Kolvo", &state), kErrorServiceDoesNotExist);
  // Set on an unknown name fails with kErrorServiceDoesNotExist instead of installing it.
  EXPECT_EQ(store_.Set("Kolvo", ServiceState::kRunning), kErrorServiceDoesNotExist);
  EXPECT_EQ(store_.Remove("Kolvo"), kErrorServiceDoesNotExist);
  EXPECT_FALSE(store_.Exists("Kolvo")) << "Set must not install it";
}

TEST_F(ServiceStateStoreTest, TheSystemsSpoolerRunsOnAFreshRootUntilSomeoneStopsIt) {
  ServiceState state{};
  // The spooler exists on a fresh root without any Install, and its state is running.
  ASSERT_EQ(store_.Query("Spooler", &state), kErrorSuccess);
  EXPECT_EQ(state, ServiceState::kRunning);
  // The lower-case name reaches it, and the stopped state persists for a new store.
  EXPECT_EQ(store_.Set("spooler", ServiceState::kStopped), kErrorSuccess);
  ASSERT_EQ(ServiceStateStore(root_.path()).Query("Spooler", &state), kErrorSuccess);
  EXPECT_EQ(state, ServiceState::kStopped);
  // It belongs to the system: nobody removes it.
  EXPECT_EQ(store_.Remove("Spooler"), kErrorAccessDenied);
  EXPECT_TRUE(store_.Exists("Spooler"));
}

TEST_F(ServiceStateStoreTest, InstallSetsTheStateAndRemoveEndsTheService) {
  ASSERT_EQ(store_.Install("Vornik", ServiceState::kRunning), kErrorSuccess);
  ServiceState state{};
  ASSERT_EQ(store_.Query("Vornik", &state), kErrorSuccess);
  EXPECT_EQ(state, ServiceState::kRunning);

  EXPECT_EQ(store_.Remove("Vornik"), kErrorSuccess);
  EXPECT_FALSE(store_.Exists("Vornik"));
}

TEST_F(ServiceStateStoreTest, NamesCompareWithoutRegardToCase) {
  ASSERT_EQ(store_.Install("Spooler", ServiceState::kStopPending), kErrorSuccess);
  ServiceState state{};
  EXPECT_EQ(store_.Query("SPOOLER", &state), kErrorSuccess);
  EXPECT_EQ(state, ServiceState::kStopPending);
  EXPECT_TRUE(store_.Exists("spooler"));
}

TEST_F(ServiceStateStoreTest, StateFileWithoutAStateWordIsInvalidData) {
  ASSERT_EQ(store_.Install("Kolvo"), kErrorSuccess);
  // The state file is named by the lower-cased service name. "paused" is no state word, so Query
  // refuses it.
  std::ofstream(RunPath(root_.path(), "services") / "kolvo") << "paused\n";
  ServiceState state{};
  EXPECT_EQ(store_.Query("Kolvo", &state), kErrorInvalidData);
}

TEST_F(ServiceStateStoreTest, NamesThatAreNoFileNamesAreRefused) {
  // A name with a separator, or an empty name, is refused; for such a name Exists just answers
  // false.
  EXPECT_EQ(store_.Install("../Kolvo"), kErrorInvalidParameter);
  EXPECT_EQ(store_.Install(""), kErrorInvalidParameter);
  EXPECT_FALSE(store_.Exists("a/b"));
}

TEST(ServiceStateWordTest, WordsAndStatesCorrespond) {
  for (const ServiceState state : kStates) {
    EXPECT_EQ(ParseServiceStateWord(ServiceStateWord(state)), state);
  }
  EXPECT_EQ(ServiceStateWord(ServiceState::kStartPending), "start-pending");
  // Words must match exactly: the capitalized form and the empty string give no state.
  EXPECT_EQ(ParseServiceStateWord("Running"), std::nullopt);
  EXPECT_EQ(ParseServiceStateWord(""), std::nullopt);
}

}  // namespace
}  // namespace vornik

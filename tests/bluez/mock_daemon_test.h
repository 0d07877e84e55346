#pragma once

#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <memory>
#include <string>

#include "bluez/bluez_bus.h"
#include "bluez/mock_bluez_daemon.h"
#include "platform/eventually.h"

namespace vornik::bluez {

// A test against the mocked daemon on its private bus, with a connection of ours to that bus
// that the test runs as the driver's loop runs it.
class MockDaemonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(daemon_.ready()) << "no private bus or no mocked daemon";
    std::string error;
    bus_ = BluezBus::ConnectToSystemBus(&error);
    ASSERT_NE(bus_, nullptr) << error;
  }

  // Waits on our connection's descriptor and handles what arrived, until `done` holds; false when
  // it does not within the tests' patience.
  template <typename Predicate>
  bool RunUntil(Predicate done) {
    constexpr int kLongestWaitMs = 20;
    const auto give_up = std::chrono::steady_clock::now() + testing::kPatience;
    while (!done()) {
      if (std::chrono::steady_clock::now() > give_up) return false;
      pollfd entry{bus_->Descriptor(), bus_->Events(), 0};
      const int timeout = bus_->TimeoutMs();
      ::poll(&entry, 1, timeout < 0 || timeout > kLongestWaitMs ? kLongestWaitMs : timeout);
      bus_->Process();
    }
    return true;
  }

  MockBluezDaemon daemon_;
  std::unique_ptr<BluezBus> bus_;
};

}  // namespace vornik::bluez

#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bluez/bluez_bus.h"
#include "bluez/driver_loop.h"
#include "bluez/mock_bluez_daemon.h"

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

  // The adapter hci0 ("Kolvo") with the phone "Handy" in range; the phone's object path.
  std::string AddAdapterWithPhone() {
    daemon_.AddAdapter("hci0", "Kolvo");
    return daemon_.AddDevice("hci0", "00:0A:3A:12:34:56", "Handy");
  }

  // Runs our connection as the driver's loop does, until `done` holds; false when it does not
  // within the tests' patience.
  template <typename Predicate>
  bool RunUntil(Predicate done) {
    return RunLoopUntil(*bus_, {}, nullptr, done);
  }

  MockBluezDaemon daemon_;
  std::unique_ptr<BluezBus> bus_;
};

}  // namespace vornik::bluez

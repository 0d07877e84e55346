#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "link/c99_protocol.h"
#include "osspecific/driver_interface.h"
#include "osspecific/driver_registry_keys.h"
#include "security/security_parts.h"
#include "shell/composite_parts.h"
#include "shell/shell_fixture.h"

namespace vornik::testing {

// A started main window on a fake adapter whose parts are recording parts (which also know one
// device name) followed by the security part; the start-up's own messages are already taken.
class SecurityTest : public ::testing::Test, public ShellFixture {
 protected:
  static constexpr std::size_t kStartUpMessages = 7;

  void SetUp() override {
    ASSERT_TRUE(adapter.ok());
    // The driver's service key, where the OS layer keeps the master role and the device type.
    RegKey key;
    ASSERT_EQ(key.Create(registry, RegRoot::HKEY_LOCAL_MACHINE, kKolvoServiceKey), kErrorSuccess);
  }

  // Call in the test body, after choosing the adapter's replies and the stored values.
  void Start() {
    ShellServices services = Services();
    services.make_parts = [this](TForm1& form) -> std::unique_ptr<ShellParts> {
      auto parts = std::make_unique<CompositeParts>();
      auto recorded = std::make_unique<RecordingParts>(log);
      recording = recorded.get();
      parts->Add(std::move(recorded));
      auto own = std::make_unique<SecurityParts>(form, unknown_services);
      security = own.get();
      parts->Add(std::move(own));
      return parts;
    };
    form = std::make_unique<TForm1>(services);
    RunStartUp();
    ASSERT_TRUE(adapter.WaitForMessages(kStartUpMessages));
  }

  // The messages the program wrote after its start-up, waiting for `count` of them.
  std::vector<Bytes> MessagesAfterStartUp(std::size_t count) {
    EXPECT_TRUE(adapter.WaitForMessages(kStartUpMessages + count));
    const auto all = adapter.Messages();
    return {all.begin() + kStartUpMessages, all.end()};
  }

  // The inputs of the requests with `code`, in order.
  std::vector<Bytes> RequestInputs(std::uint32_t code) const {
    std::vector<Bytes> inputs;
    for (const DriverRequest& request : adapter.Requests()) {
      if (request.code == code) inputs.push_back(request.input);
    }
    return inputs;
  }

  static DeviceControlReply Output(Bytes output) { return {kErrorSuccess, std::move(output)}; }
  static Bytes Le32(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
  }
  // A 17-byte PIN field: the bytes of `pin`, the rest zero.
  static Bytes PinField(std::string_view pin) {
    Bytes field(17, 0);
    std::copy(pin.begin(), pin.end(), field.begin());
    return field;
  }

  FakeAdapter adapter{root.path()};
  // The device tree that the settings page filters; set before Start.
  UnknownServicesFilter* unknown_services = nullptr;
  std::unique_ptr<TForm1> form;
  SecurityParts* security = nullptr;
};

}  // namespace vornik::testing

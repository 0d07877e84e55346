/*
 * Tests NtSystemPorts, which joins the text values of the serial device map and then of the
 * parallel map into one comma-separated string cut to a given size. It also tests
 * NtHasAdminAccess, whose result follows whether the serial map's key exists. Each test fills the
 * maps through the fixture.
 */
#include "osspecific/nt_system_ports.h"

#include <gtest/gtest.h>

#include "os_layer_fixture.h"

namespace vornik {
namespace {

constexpr const char* kSerial = "HARDWARE\\DEVICEMAP\\SERIALCOMM";
constexpr const char* kParallel = "HARDWARE\\DEVICEMAP\\PARALLEL PORTS";

class NtSystemPortsTest : public OsLayerTest {};

TEST_F(NtSystemPortsTest, SerialPortsThenParallelPortsWithoutTheDosDevicesPrefix) {
  Set(kSerial, "\\Device\\Serial0", RegValue::Text("COM1"));
  Set(kSerial, "\\Device\\Serial1", RegValue::Text("COM2"));
  Set(kParallel, "\\Device\\Parallel0", RegValue::Text("\\DosDevices\\LPT1"));
  EXPECT_EQ(NtSystemPorts(registry_, 4095), "COM1,COM2,LPT1");
}

TEST_F(NtSystemPortsTest, OnlyNonEmptyTextValuesCount) {
  Set(kSerial, "a", RegValue::Dword(3));
  Set(kSerial, "b", RegValue::Text(""));
  Set(kSerial, "c", RegValue::Text("COM3"));
  Set(kSerial, "d", RegValue::Binary(std::vector<std::uint8_t>{'C', 'O', 'M', '4'}));
  Set(kParallel, "e", RegValue::Text(""));
  Set(kParallel, "f", RegValue::Text("\\dosdevices\\LPT2"));  // the prefix is matched exactly
  Set(kParallel, "g", RegValue::Text("\\DosDevices\\"));
  // Non-text and empty values are skipped. A parallel value that is nothing but the prefix is
  // empty after stripping, but still adds its comma.
  EXPECT_EQ(NtSystemPorts(registry_, 4095), "COM3,\\dosdevices\\LPT2,");
}

TEST_F(NtSystemPortsTest, ALongListIsCutToOneLessThanTheSize) {
  Set(kSerial, "a", RegValue::Text("COM1"));
  Set(kSerial, "b", RegValue::Text("COM12"));
  const struct {
    std::size_t size;
    const char* text;
  } cases[] = {{11, "COM1,COM12"}, {10, "COM1,COM1"}, {6, "COM1,"}, {1, ""}, {0, ""}};
  for (const auto& c : cases) EXPECT_EQ(NtSystemPorts(registry_, c.size), c.text) << c.size;
}

TEST_F(NtSystemPortsTest, MissingDeviceMapsAreCreatedEmpty) {
  EXPECT_EQ(NtSystemPorts(registry_, 4095), "");
  // Reading creates both maps when they are missing.
  EXPECT_TRUE(KeyExists(kSerial));
  EXPECT_TRUE(KeyExists(kParallel));
}

TEST_F(NtSystemPortsTest, AdminAccessNeedsTheSerialDeviceMap) {
  // False until the serial map exists.
  EXPECT_FALSE(NtHasAdminAccess(registry_));
  CreateKey(kSerial);
  EXPECT_TRUE(NtHasAdminAccess(registry_));
}

}  // namespace
}  // namespace vornik

// Times of the registry stand-in for one virtual port record of 25 values, written and read the
// way the OS layer does it (one call per value, each its own transaction) and in one batch.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/temp_root.h"

namespace vornik {
namespace {

constexpr RegRoot kLm = RegRoot::HKEY_LOCAL_MACHINE;
constexpr char kRecordKey[] = "\\SYSTEM\\CurrentControlSet\\Services\\Kolvo\\Devices\\COMM\\4";

// Only the size matters; every byte holds the same filler.
RegValue Bytes(std::size_t size) { return RegValue::Binary(std::vector<std::uint8_t>(size, 0x5A)); }

// Built once on first use and shared by all benchmarks. It holds 25 values: 17 binary, 7 text and
// one DWORD.
const std::vector<RegEntry>& PortRecord() {
  static const std::vector<RegEntry> record = {
      {"BD_ADDR", Bytes(6)},
      {"PSM", Bytes(2)},
      {"PSM_Data", Bytes(2)},
      {"PSM_Control", Bytes(2)},
      {"PSM_Notification", Bytes(2)},
      {"SCN", Bytes(1)},
      {"PSRMode", Bytes(1)},
      {"PSPMode", Bytes(1)},
      {"PSMode", Bytes(1)},
      {"PType", Bytes(2)},
      {"UUID", Bytes(16)},
      {"Security", Bytes(4)},
      {"DontSendRPN", Bytes(1)},
      {"MinConnectionDuration", Bytes(4)},
      {"AllowRoleSwitch", Bytes(1)},
      {"FRIENDLYNAME", RegValue::Text("Serial Port auf Nokia 6310i an COM5")},
      {"DeviceDesc", RegValue::Text("Nokia 6310i")},
      {"ServiceName", RegValue::Text("Serial Port")},
      {"ServiceDescription", RegValue::Text("Serielle Schnittstelle")},
      {"ProviderName", RegValue::Text("Nokia")},
      {"TimeStamp", RegValue::Text("14.12.2003 09:30:15")},
      {"LocalService", RegValue::Dword(0)},
      {"ID_PSM", Bytes(2)},
      {"PORTNAME", RegValue::Text("COM5")},
      {"ClassOfDevice", Bytes(3)},
  };
  return record;
}

// One Create, then 25 separate WriteValue calls. A failure marks the run skipped but the loop
// still goes on; every run after the first overwrites the same values.
void WriteRecord(Registry& registry, benchmark::State& state) {
  RegKey key;
  if (key.Create(registry, kLm, kRecordKey) != kErrorSuccess) state.SkipWithError("create");
  for (const RegEntry& entry : PortRecord()) {
    if (key.WriteValue(entry.name, entry.value) != kErrorSuccess) state.SkipWithError("write");
  }
}

void BM_WritePortRecordValueByValue(benchmark::State& state) {
  TempRoot root;
  Registry registry(root.path());
  for (auto _ : state) WriteRecord(registry, state);
}
BENCHMARK(BM_WritePortRecordValueByValue)->Unit(benchmark::kMicrosecond);

// The 25 edits are built before the loop, so only the single Apply carrying them all is timed.
void BM_WritePortRecordInOneApply(benchmark::State& state) {
  TempRoot root;
  Registry registry(root.path());
  std::vector<RegEdit> edits;
  for (const RegEntry& entry : PortRecord()) {
    edits.push_back({RegEdit::Op::kSetValue, kLm, kRecordKey, entry.name, entry.value});
  }
  for (auto _ : state) {
    if (registry.Apply(edits) != kErrorSuccess) state.SkipWithError("apply");
  }
}
BENCHMARK(BM_WritePortRecordInOneApply)->Unit(benchmark::kMicrosecond);

void BM_ReadPortRecordValueByValue(benchmark::State& state) {
  TempRoot root;
  Registry registry(root.path());
  // The record is written once, untimed, so every iteration reads existing values.
  WriteRecord(registry, state);
  // Each iteration reopens the key and asks for the 25 values by name, one call apiece.
  for (auto _ : state) {
    RegKey key;
    if (key.Open(registry, kLm, kRecordKey) != kErrorSuccess) state.SkipWithError("open");
    for (const RegEntry& entry : PortRecord()) {
      RegValue value;
      if (key.ReadValue(entry.name, &value) != kErrorSuccess) state.SkipWithError("read");
      // DoNotOptimize keeps the read from being optimised away.
      benchmark::DoNotOptimize(value);
    }
  }
}
BENCHMARK(BM_ReadPortRecordValueByValue)->Unit(benchmark::kMicrosecond);

void BM_ReadPortRecordByEnumeration(benchmark::State& state) {
  TempRoot root;
  Registry registry(root.path());
  WriteRecord(registry, state);
  // Here a single EnumerateValues call returns all 25 values at once.
  for (auto _ : state) {
    RegKey key;
    std::vector<RegEntry> values;
    if (key.Open(registry, kLm, kRecordKey) != kErrorSuccess ||
        key.EnumerateValues(&values) != kErrorSuccess) {
      state.SkipWithError("enumerate");
    }
    benchmark::DoNotOptimize(values);
  }
}
BENCHMARK(BM_ReadPortRecordByEnumeration)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vornik

BENCHMARK_MAIN();

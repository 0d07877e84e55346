// How long a registry that another process keeps locked holds the threads that must keep
// turning: the program's user-interface thread (a single call; installing a port record, as the
// install dialog does) and the driver's loop (re-reading the port records on RENUMERATE_PORTS;
// storing a link key after a pairing). Prints the longest of several runs of each, in ms.

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

#include "driver/registry_link_keys.h"
#include "driver/registry_port_records.h"
#include "osspecific/nt_port_record_store.h"
#include "platform/registry.h"
#include "platform/temp_root.h"
#include "sdp/uuid.h"
#include "ui/fake_ui_services.h"

namespace vornik {
namespace {

constexpr int kRuns = 5;

double LongestMs(const std::function<void()>& held_call) {
  double longest = 0;
  for (int run = 0; run < kRuns; ++run) {
    const auto start = std::chrono::steady_clock::now();
    held_call();
    longest = std::max(
        longest,
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  return longest;
}

int Main() {
  const TempRoot root;
  Registry program(root.path(), RegText::kAnsi, RegWait::kBrief);
  Registry driver(root.path(), RegText::kUtf8, RegWait::kBrief);
  RegKey key;
  if (key.Create(program, RegRoot::HKEY_LOCAL_MACHINE, "Software\\Bench") != kErrorSuccess) {
    std::fprintf(stderr, "cannot make the bench's key\n");
    return 1;
  }
  FakeUiServices ui;
  NtPortRecordStore store(program, ui, true);
  driver::RegistryPortRecords records(driver, true);
  driver::RegistryLinkKeys keys(driver, true, BD_ADDR{1, 2, 3, 4, 5, 6});

  sqlite3* holder = nullptr;
  sqlite3_open((root.path() / "registry" / "HKLM.db").c_str(), &holder);
  if (sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "cannot hold the hive\n");
    return 1;
  }
  const double read = LongestMs([&] {
    std::uint32_t number = 0;
    key.ReadDword("Value", &number);
  });
  const double write = LongestMs([&] { key.WriteDword("Value", 1); });
  const double install = LongestMs([&] {
    TvCOMInfo record;
    record.Reset();
    record.PSM = 3;
    record.SCN = 1;
    record.UUID = UuidFrom16(0x1101);
    record.PORTNAME = "COM5";
    store.InstallService(record, true);
  });
  const double renumerate = LongestMs([&] { records.ReadPortRecords(); });
  const double link_key = LongestMs([&] { keys.StoreLinkKey({9, 8, 7, 6, 5, 4}, {}, "Handy"); });
  sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close_v2(holder);

  std::printf("longest hold by a registry another process keeps locked (%d runs each):\n", kRuns);
  std::printf("  user-interface thread, one call (read):          %7.1f ms\n", read);
  std::printf("  user-interface thread, one call (write):         %7.1f ms\n", write);
  std::printf("  user-interface thread, installing a port record: %7.1f ms (%zu boxes)\n",
              install, ui.boxes.size());
  std::printf("  driver loop, RENUMERATE_PORTS reading records:   %7.1f ms\n", renumerate);
  std::printf("  driver loop, storing a link key:                 %7.1f ms\n", link_key);
  return 0;
}

}  // namespace
}  // namespace vornik

int main() { return vornik::Main(); }

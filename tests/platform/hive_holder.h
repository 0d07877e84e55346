#pragma once

#include <sqlite3.h>

#include <filesystem>

namespace vornik {

// Another process's connection to a hive file, holding what the test tells it to ("BEGIN
// EXCLUSIVE" keeps every other reader and writer out until "COMMIT").
class HiveHolder {
 public:
  explicit HiveHolder(const std::filesystem::path& file) {
    sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr);
  }
  ~HiveHolder() { sqlite3_close_v2(db_); }
  HiveHolder(const HiveHolder&) = delete;
  HiveHolder& operator=(const HiveHolder&) = delete;

  bool Exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

 private:
  sqlite3* db_ = nullptr;
};

}  // namespace vornik

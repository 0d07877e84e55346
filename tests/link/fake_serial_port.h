#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/serial_port.h"

namespace vornik::testing {

// The far end and the script of a FakeSerialPort. The test keeps it; the port (owned by the
// channel) only points at it, so it survives the port's release. Thread-safe: the reader thread
// reads while the test feeds bytes.
class FakePortLine {
 public:
  // Bytes that the driver sends; a waiting read takes them once enough have arrived.
  void Feed(const std::vector<std::uint8_t>& bytes) {
    const std::lock_guard lock(mutex_);
    input_.insert(input_.end(), bytes.begin(), bytes.end());
    changed_.notify_all();
  }
  // The `number`-th read (counting from 1) completes with only `count` bytes, fewer than it asked
  // for, as soon as that many have arrived: the short read that an overlapped read ended early
  // by a time-out would give.
  void ShortenRead(std::size_t number, std::size_t count) {
    const std::lock_guard lock(mutex_);
    short_reads_[number] = count;
    changed_.notify_all();
  }
  // The next reads fail at once (kFailed) until this is cleared.
  void FailReads(bool fail) {
    const std::lock_guard lock(mutex_);
    fail_reads_ = fail;
    changed_.notify_all();
  }
  // Results of the next writes, in order; a write without one moves every byte.
  void ScriptWrite(IoResult result) {
    const std::lock_guard lock(mutex_);
    write_results_.push_back(result);
  }
  // Runs inside the next write, as a nested message loop would (on the writing thread).
  std::function<void()> during_write;

  std::vector<std::size_t> ReadSizes() const {
    const std::lock_guard lock(mutex_);
    return read_sizes_;
  }
  std::vector<std::vector<std::uint8_t>> Writes() const {
    const std::lock_guard lock(mutex_);
    return writes_;
  }
  // "purge" and "close", in the order they happened.
  std::vector<std::string> Calls() const {
    const std::lock_guard lock(mutex_);
    return calls_;
  }
  // Waits until the `count`-th read (counting from 1) is waiting for bytes; false when that
  // does not happen within a time that only keeps a broken test from hanging.
  bool WaitForWaitingRead(std::size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20),
                             [&] { return read_waiting_ && read_sizes_.size() == count; });
  }

  IoResult Read(std::span<std::uint8_t> buffer) {
    std::unique_lock lock(mutex_);
    read_sizes_.push_back(buffer.size());
    // Looked up while waiting: the test may script this read after it has begun.
    const std::size_t number = read_sizes_.size();
    const auto count = [&] {
      const auto shortened = short_reads_.find(number);
      return shortened == short_reads_.end() ? buffer.size()
                                             : std::min(shortened->second, buffer.size());
    };
    const std::uint64_t generation = aborts_;
    read_waiting_ = true;
    changed_.notify_all();
    changed_.wait(lock, [&] {
      return closed_ || fail_reads_ || aborts_ != generation || input_.size() >= count();
    });
    read_waiting_ = false;
    if (closed_ || aborts_ != generation) return {IoStatus::kAborted, 0, kErrorOperationAborted};
    if (fail_reads_) return {IoStatus::kFailed, 0, kErrorGenFailure};
    const std::size_t taken = count();
    std::copy_n(input_.begin(), taken, buffer.begin());
    input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(taken));
    return {IoStatus::kOk, static_cast<std::uint32_t>(taken), kErrorSuccess};
  }

  IoResult Write(std::span<const std::uint8_t> bytes) {
    if (auto hook = std::exchange(during_write, nullptr)) hook();
    const std::lock_guard lock(mutex_);
    IoResult result{IoStatus::kOk, static_cast<std::uint32_t>(bytes.size()), kErrorSuccess};
    if (closed_) result = {IoStatus::kAborted, 0, kErrorOperationAborted};
    if (!write_results_.empty()) {
      result = write_results_.front();
      write_results_.pop_front();
    }
    if (result.status == IoStatus::kOk) {
      writes_.emplace_back(bytes.begin(), bytes.begin() + result.transferred);
    }
    return result;
  }

  // Purge aborts the transfers waiting now; Close also every later one.
  void Abort(const char* call, bool close) {
    const std::lock_guard lock(mutex_);
    calls_.emplace_back(call);
    ++aborts_;
    closed_ = closed_ || close;
    changed_.notify_all();
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::uint8_t> input_;
  bool fail_reads_ = false;
  bool read_waiting_ = false;
  bool closed_ = false;
  std::uint64_t aborts_ = 0;
  std::map<std::size_t, std::size_t> short_reads_;  // read number → bytes it completes with
  std::deque<IoResult> write_results_;
  std::vector<std::size_t> read_sizes_;
  std::vector<std::vector<std::uint8_t>> writes_;
  std::vector<std::string> calls_;
};

// A port whose far end is a FakePortLine: reads wait for fed bytes (or end short as scripted),
// writes are recorded, Purge and Close abort a waiting read, and after Close every transfer fails
// with kAborted.
class FakeSerialPort final : public SerialPort {
 public:
  explicit FakeSerialPort(std::shared_ptr<FakePortLine> line) : line_(std::move(line)) {}

  IoResult Read(std::span<std::uint8_t> buffer) override { return line_->Read(buffer); }
  IoResult Write(std::span<const std::uint8_t> bytes) override { return line_->Write(bytes); }
  void Purge() override { line_->Abort("purge", false); }
  void Close() override { line_->Abort("close", true); }

 private:
  std::shared_ptr<FakePortLine> line_;
};

}  // namespace vornik::testing

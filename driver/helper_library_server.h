#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "driver/driver.h"
#include "platform/unique_fd.h"

namespace vornik::driver {

// The driver's end of the helper library's socket <root>/devices/MIRELAPI.ctl (the protocol is
// described with the library stand-in, platform/mirel_api.h): takes any number of library
// connections, tells the driver about registrations and handles, and sends callbacks to every
// registered connection.
//
// Single-threaded: the owner's poll loop watches Descriptors() and calls Ready. Destruction closes
// every connection and removes the socket file when it is still this server's.
class HelperLibraryServer {
 public:
  static std::unique_ptr<HelperLibraryServer> Create(const std::filesystem::path& socket_path,
                                                     Driver& driver, std::uint32_t* error);
  ~HelperLibraryServer();
  HelperLibraryServer(const HelperLibraryServer&) = delete;
  HelperLibraryServer& operator=(const HelperLibraryServer&) = delete;

  // The listener and every connection; each wants POLLIN.
  std::vector<int> Descriptors() const;
  // `fd` (one of Descriptors()) is readable or hung up.
  void Ready(int fd);

  // Sends callback `number`; false when no connection has registered.
  bool Fire(std::uint8_t number, bool open_flag);

 private:
  struct Connection {
    UniqueFd fd;
    bool registered = false;
    std::vector<std::uint8_t> partial;  // an incomplete message
  };

  HelperLibraryServer(std::filesystem::path socket_path, UniqueFd listener, ino_t inode,
                      Driver& driver);
  void Accept();
  // False when the connection broke.
  bool Read(Connection& connection);
  void Drop(int fd);

  std::filesystem::path socket_path_;
  UniqueFd listener_;
  ino_t inode_;
  Driver& driver_;
  std::vector<Connection> connections_;
};

}  // namespace vornik::driver

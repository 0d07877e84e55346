#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/unique_fd.h"
#include "platform/wakeup_fd.h"

namespace vornik {

// The removal of a port of the device namespace as this system reports it: the link
// <root>/devices/NAME disappearing. `on_removed` runs on the watcher's own thread (it must only
// post) each time the link goes, with the port's name.
//
// Created and destroyed on one thread; destruction waits for the watcher's thread.
class PortRemovalWatcher {
 public:
  // Watches the folder that holds the device links (it is made when missing). Empty when the
  // folder cannot be watched.
  static std::unique_ptr<PortRemovalWatcher> Start(const std::filesystem::path& devices,
                                                   std::string port_name,
                                                   std::function<void(const std::string&)> on_removed);
  ~PortRemovalWatcher();

  PortRemovalWatcher(const PortRemovalWatcher&) = delete;
  PortRemovalWatcher& operator=(const PortRemovalWatcher&) = delete;

 private:
  PortRemovalWatcher(UniqueFd inotify, std::string port_name,
                     std::function<void(const std::string&)> on_removed);
  void Run(const std::stop_token& stop);

  UniqueFd inotify_;
  std::string port_name_;
  std::function<void(const std::string&)> on_removed_;
  WakeupFd wake_;
  std::jthread thread_;  // last
};

}  // namespace vornik

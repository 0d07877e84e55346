#pragma once

#include <sdbus-c++/sdbus-c++.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/types.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/eventually.h"
#include "platform/process_spawn.h"
#include "platform/temp_root.h"
#include "platform/win_error.h"

namespace vornik::ctl {

// A private session bus of the test's own (dbus-daemon in a temporary folder, announced to this
// process as DBUS_SESSION_BUS_ADDRESS) and, once Start() is called, a scripted stand-in of the
// program on it: de.vornik.Vornik1 with an object manager over the objects and properties the
// test gave (of whatever type it chose), and ports whose Uninstall asks its question until
// confirmed and whose Test fails. The stand-in serves on a thread of its own.
class FakeProgramBus {
 public:
  using Properties = std::map<std::string, sdbus::Variant>;

  FakeProgramBus() {
    if (root_.path().empty()) return;
    address_ = "unix:path=" + (root_.path() / "session_bus").string();
    const std::vector<std::string> daemon = {"dbus-daemon", "--session", "--nofork", "--nopidfile",
                                             "--address=" + address_};
    if (SpawnProcess(daemon, &bus_pid_) != kErrorSuccess) return;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
    // The socket may exist a moment before the bus listens on it.
    ready_ = testing::Eventually([] {
      try {
        return sdbus::createSessionBusConnection() != nullptr;
      } catch (const sdbus::Error&) {
        return false;
      }
    });
  }

  ~FakeProgramBus() {
    if (program_) program_->leaveEventLoop();
    objects_.clear();
    manager_.reset();
    program_.reset();
    if (bus_pid_ > 0) ::kill(bus_pid_, SIGTERM);
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  }

  FakeProgramBus(const FakeProgramBus&) = delete;
  FakeProgramBus& operator=(const FakeProgramBus&) = delete;

  bool ready() const { return ready_; }

  // A property of the object at `path` (below /de/vornik/Vornik1), offered once started.
  template <typename T>
  void Property(const std::string& path, const std::string& interface, const std::string& name, T value) {
    registrations_[path].push_back([=](sdbus::IObject& object) {
      object.registerProperty(name).onInterface(interface).withGetter([value] { return value; });
    });
  }

  // Takes the program's name with the properties given so far, and the ports `port_names`
  // ("COM5") offering Uninstall and Test.
  void Start(const std::vector<std::string>& port_names) {
    program_ = sdbus::createSessionBusConnection("de.vornik.Vornik1");
    manager_ = sdbus::createObject(*program_, "/de/vornik/Vornik1");
    manager_->addObjectManager();
    manager_->finishRegistration();
    for (const auto& [path, registrations] : registrations_) {
      auto object = sdbus::createObject(*program_, path);
      for (const auto& registration : registrations) registration(*object);
      object->finishRegistration();
      objects_.push_back(std::move(object));
    }
    for (const std::string& name : port_names) {
      auto port = sdbus::createObject(*program_, "/de/vornik/Vornik1/port/" + name);
      port->registerMethod("Uninstall")
          .onInterface("de.vornik.Vornik1.Port")
          .implementedAs([this, name](const Properties& options) {
            const auto confirm = options.find("Confirm");
            const bool confirmed =
                confirm != options.end() && confirm->second.containsValueOfType<bool>() && confirm->second.get<bool>();
            Record("Uninstall " + name + (confirmed ? " confirmed" : ""));
            if (!confirmed) {
              throw sdbus::Error("de.vornik.Vornik1.Error.Question",
                                 "Sind Sie sicher, daß Sie den Dienst\n    \"" + name + "\"\ndeinstallieren wollen?");
            }
          });
      port->registerMethod("Test").onInterface("de.vornik.Vornik1.Port").implementedAs([this, name] {
        Record("Test " + name);
        return std::make_tuple(false, std::string("Die Verbindung konnte nicht aufgebaut werden."));
      });
      port->finishRegistration();
      objects_.push_back(std::move(port));
    }
    program_->enterEventLoopAsync();
  }

  std::vector<std::string> Calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  void Record(std::string call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
  }

  TempRoot root_;
  std::string address_;
  pid_t bus_pid_ = -1;
  bool ready_ = false;
  std::map<std::string, std::vector<std::function<void(sdbus::IObject&)>>> registrations_;
  std::unique_ptr<sdbus::IConnection> program_;
  std::unique_ptr<sdbus::IObject> manager_;
  std::vector<std::unique_ptr<sdbus::IObject>> objects_;
  std::mutex mutex_;
  std::vector<std::string> calls_;
};

}  // namespace vornik::ctl

#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "dbusfront/front_models.h"
#include "dbusfront/front_ui.h"
#include "platform/event_loop.h"
#include "platform/fd_watch.h"

namespace sdbus {
class IConnection;
class IProxy;
}  // namespace sdbus

namespace vornik {

class AdapterObject;
class BusDispatch;
class CallerCheck;
class ConnectionObjects;
class DeviceObjects;
class ManagerObject;
class OwnServiceObjects;
class PairingObjects;
class PortObjects;
class SettingsObject;
struct BusContext;

// The program's interface on the session bus: the objects of the device list, the ports, the
// pairings, the settings and the requests, over the same models the window shows. Made after the
// main window and destroyed before it. The objects follow the models: a change of a model the
// objects watch lets them look again once the loop is free, and every call does so afterwards.
//
// User-interface thread only.
class BusFront {
 public:
  struct Setup {
    FrontModels models;
    FrontUi& ui;
    EventLoop& loop;
    FdWatchFactory& watches;
    std::filesystem::path root;
    std::string version;
    bool headless = false;
  };

  // `connection` already owns the program's name.
  BusFront(std::unique_ptr<sdbus::IConnection> connection, const Setup& setup);
  ~BusFront();
  BusFront(const BusFront&) = delete;
  BusFront& operator=(const BusFront&) = delete;

 private:
  void SyncSoon();
  void Sync();

  EventLoop& loop_;
  std::unique_ptr<sdbus::IConnection> connection_;
  std::unique_ptr<sdbus::IProxy> bus_daemon_;
  std::unique_ptr<CallerCheck> callers_;
  std::unique_ptr<BusContext> context_;
  std::unique_ptr<ManagerObject> manager_;
  std::unique_ptr<AdapterObject> adapter_;
  std::unique_ptr<SettingsObject> settings_;
  std::unique_ptr<DeviceObjects> devices_;
  std::unique_ptr<PortObjects> ports_;
  std::unique_ptr<OwnServiceObjects> own_services_;
  std::unique_ptr<PairingObjects> pairings_;
  std::unique_ptr<ConnectionObjects> connections_;
  std::unique_ptr<BusDispatch> dispatch_;
  bool sync_posted_ = false;
  std::shared_ptr<BusFront*> alive_;
};

// A connection to the session bus that owns the program's name; throws sdbus::Error when the
// bus cannot be reached or the name belongs to another program.
std::unique_ptr<sdbus::IConnection> ConnectSessionBus();

}  // namespace vornik

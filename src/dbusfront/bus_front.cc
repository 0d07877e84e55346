/*
 * Assembles the bus interface. The constructor builds the caller check over the bus daemon, the
 * shared BusContext and the manager, then each object group only when its model is present, and
 * last the dispatch that serves the connection. Every object reaches the models through the
 * context; change notices fold into one posted Sync, which refreshes the groups in a fixed order
 * and then runs Process so that the signals they emitted are written out. The destructor tears the
 * objects down before the proxy and the dispatch.
 */
#include "dbusfront/bus_front.h"

#include <unistd.h>

#include <cstdio>
#include <sdbus-c++/sdbus-c++.h>
#include <utility>

#include "dbusfront/adapter_object.h"
#include "dbusfront/bus_context.h"
#include "dbusfront/bus_dispatch.h"
#include "dbusfront/caller_check.h"
#include "dbusfront/connection_objects.h"
#include "dbusfront/device_objects.h"
#include "dbusfront/manager_object.h"
#include "dbusfront/own_service_objects.h"
#include "dbusfront/pairing_objects.h"
#include "dbusfront/port_objects.h"
#include "dbusfront/settings_object.h"

namespace vornik {
namespace {

constexpr const char* kBusDaemon = "org.freedesktop.DBus";

}  // namespace

std::unique_ptr<sdbus::IConnection> ConnectSessionBus() {
  return sdbus::createSessionBusConnection(std::string(kBusName));
}

BusFront::BusFront(std::unique_ptr<sdbus::IConnection> connection, const Setup& setup)
    : loop_(setup.loop),
      connection_(std::move(connection)),
      bus_daemon_(sdbus::createProxy(*connection_, kBusDaemon, "/org/freedesktop/DBus")),
      alive_(std::make_shared<BusFront*>(this)) {
  // Asks the bus daemon for the Unix user of each caller's unique name; any daemon error counts as
  // unknown, and CallerCheck then refuses the caller.
  callers_ = std::make_unique<CallerCheck>(
      getuid(), [this](const std::string& unique_name) -> std::optional<uid_t> {
        try {
          std::uint32_t user = 0;
          bus_daemon_->callMethod("GetConnectionUnixUser")
              .onInterface(kBusDaemon)
              .withArguments(unique_name)
              .storeResultsTo(user);
          return static_cast<uid_t>(user);
        } catch (const sdbus::Error&) {
          return std::nullopt;
        }
      });
  context_ = std::make_unique<BusContext>(BusContext{
      *connection_, setup.models, setup.ui, *callers_, setup.root, [this] { SyncSoon(); }, {}});
  manager_ = std::make_unique<ManagerObject>(
      *context_, ManagerObject::Facts{setup.version, setup.headless, [this] {
                                        // The manager's hook reloads the pairings only when that
                                        // group was made.
                                        if (pairings_ != nullptr) pairings_->Reload();
                                      }});
  bus_daemon_->uponSignal("NameOwnerChanged")
      .onInterface(kBusDaemon)
      .call([this](const std::string& name, const std::string& /*old_owner*/,
                   const std::string& new_owner) {
        // An empty new owner means the name lost its owner, e.g. a client exited; the manager
        // drops what it held for that connection.
        if (new_owner.empty()) manager_->ConnectionGone(name);
      });
  bus_daemon_->finishRegistration();

  const FrontModels& models = setup.models;
  adapter_ = std::make_unique<AdapterObject>(*context_);
  // Settings and pairings need the security model, devices the environment, ports and own services
  // the remote-services page.
  if (models.security != nullptr) {
    settings_ = std::make_unique<SettingsObject>(*context_);
    pairings_ = std::make_unique<PairingObjects>(*context_);
  }
  if (models.environment != nullptr) devices_ = std::make_unique<DeviceObjects>(*context_);
  if (models.remote_services != nullptr) {
    ports_ = std::make_unique<PortObjects>(*context_);
    own_services_ = std::make_unique<OwnServiceObjects>(*context_);
    context_->install_own_service = [this](const std::map<std::string, sdbus::Variant>& options) {
      return own_services_->Install(options);
    };
  }
  connections_ = std::make_unique<ConnectionObjects>(*context_);
  // Made last, so no call is handled before every object is registered; its constructor already
  // runs a first Process.
  dispatch_ = std::make_unique<BusDispatch>(*connection_, loop_, setup.watches);
}

BusFront::~BusFront() {
  *alive_ = nullptr;
  // The objects go before the dispatch and the connection they are registered on.
  connections_.reset();
  pairings_.reset();
  own_services_.reset();
  ports_.reset();
  devices_.reset();
  settings_.reset();
  adapter_.reset();
  manager_.reset();
  // The proxy goes after the manager its NameOwnerChanged handler calls.
  bus_daemon_.reset();
  dispatch_.reset();
}

void BusFront::SyncSoon() {
  // Any number of change notices before the posted task runs lead to a single Sync.
  if (sync_posted_) return;
  sync_posted_ = true;
  // Same weak-pointer check as in BusDispatch: a task still in the loop after destruction finds
  // the slot null.
  loop_.Post([alive = std::weak_ptr<BusFront*>(alive_)] {
    const auto self = alive.lock();
    if (self == nullptr || *self == nullptr) return;
    (*self)->sync_posted_ = false;
    (*self)->Sync();
  });
}

void BusFront::Sync() {
  // A throwing group stops the rest of this round; the next Sync runs every group again.
  try {
    if (adapter_ != nullptr) adapter_->Sync();
    if (settings_ != nullptr) settings_->Sync();
    if (devices_ != nullptr) devices_->Sync();
    if (ports_ != nullptr) ports_->Sync();
    if (own_services_ != nullptr) own_services_->Sync();
    if (pairings_ != nullptr) pairings_->Sync();
    if (connections_ != nullptr) connections_->Sync();
  } catch (const sdbus::Error& error) {
    // A bus that went away takes no more signals; the program goes on without it.
    std::fprintf(stderr, "vornik: %s\n", error.getMessage().c_str());
  }
  // Writes the property signals the groups emitted and re-arms the watch and timer.
  if (dispatch_ != nullptr) dispatch_->Process();
}

}  // namespace vornik

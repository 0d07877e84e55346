#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "dbusfront/bus_context.h"
#include "dbusfront/snapshot_object.h"
#include "security/request_dialogs.h"

namespace vornik {

class Form;

// The program on the bus (/de/vornik/Vornik1, beside the object manager): its version, the
// reading of the pairings, and the driver's PIN and authorization requests. Each request gets a
// number and goes out as a signal; an answer by number presses the request dialog's own button,
// as the user would. While a client is registered as the agent, the dialogs are not shown; the
// registration ends with the client's connection.
//
// User-interface thread only. The request dialogs outlive the object, which stops listening to
// them when it goes.
class ManagerObject final : public RequestListener {
 public:
  struct Facts {
    std::string version;
    bool headless = false;
    std::function<void()> reload_pairings;
  };

  ManagerObject(BusContext& context, Facts facts);
  ~ManagerObject() override;
  ManagerObject(const ManagerObject&) = delete;
  ManagerObject& operator=(const ManagerObject&) = delete;

  // A connection left the bus (its unique name lost its owner).
  void ConnectionGone(const std::string& unique_name);

  // RequestListener.
  bool AnswersRequests() const override { return !agent_.empty(); }
  void PinRequestOpened(TFAsk4PIN& dialog) override;
  void AuthorizationRequestOpened(TFAuthorization& dialog) override;
  void RequestClosed(const Form& dialog) override;

 private:
  struct Open {
    TFAsk4PIN* pin = nullptr;
    TFAuthorization* authorization = nullptr;
  };

  void RegisterAgent(const std::string& caller);
  void UnregisterAgent(const std::string& caller);
  void SetAgent(std::string agent);
  // The request's dialog of the wanted kind, or UnknownRequest.
  Open& Request(std::uint32_t id, bool pin);
  void AnswerPin(std::uint32_t id, const std::string& pin);
  std::string NameOf(const BD_ADDR& address) const;

  BusContext& context_;
  Facts facts_;
  SnapshotObject object_;
  std::string agent_;
  std::uint32_t last_id_ = 0;
  std::map<std::uint32_t, Open> open_;
};

}  // namespace vornik

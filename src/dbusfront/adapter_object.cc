/*
 * Publishes the local adapter on the bus. Its properties mirror the main window's adapter fields
 * and the state of the search button. Its methods start a search, set the local name or install an
 * own service by working the same window controls. Each method first passes Admit. Property values
 * are read again in Sync, which the watched controls schedule through sync_soon when they change.
 * Methods that press controls run inside RunFlow with a CallDecisions.
 */
#include "dbusfront/adapter_object.h"

#include "discovery/environment.h"
#include "platform/codepage.h"
#include "shell/form1.h"

namespace vornik {

AdapterObject::AdapterObject(BusContext& context)
    : context_(context),
      object_(context.connection, BusContext::Path("adapter"), BusContext::Interface("Adapter")) {
  sdbus::IObject& object = object_.Object();
  const std::string& interface = object_.Interface();
  object.registerMethod("StartSearch").onInterface(interface).implementedAs([this] {
    Admit(context_, object_.Object());
    StartSearch();
  });
  object.registerMethod("SetName")
      .onInterface(interface)
      .withInputParamNames("name")
      .implementedAs([this](const std::string& name) {
        Admit(context_, object_.Object());
        SetName(name);
      });
  object.registerMethod("InstallOwnService")
      .onInterface(interface)
      .withInputParamNames("options")
      .withOutputParamNames("port", "application_started")
      .implementedAs([this](const std::map<std::string, sdbus::Variant>& options) {
        Admit(context_, object_.Object());
        // Without an installer the call is refused as not possible.
        if (!context_.install_own_service) Fail(NotPossible());
        return context_.install_own_service(options);
      });
  for (const char* name : {"Address", "Name", "Revision", "Firmware"}) {
    // Properties are declared empty and false, then filled by the Sync before Announce, so the
    // object first appears with the window's current values.
    object_.Declare(name, std::string());
  }
  object_.Declare("Searching", false);
  Sync();
  object_.Announce();

  TForm1& form = *context_.models.form;
  for (Control* shown : std::initializer_list<Control*>{&form.EBD_ADDR, &form.ELocalName,
                                                        &form.EEBMRevision, &form.EFirmwareVersion}) {
    // Each change of a shown field schedules a Sync; the observers are kept in watched_.
    watched_.push_back(shown->ObserveChanges(context_.sync_soon));
  }
  if (context_.models.environment != nullptr) {
    watched_.push_back(context_.models.environment->BSearch.ObserveChanges(context_.sync_soon));
  }
}

void AdapterObject::Sync() {
  const TForm1& form = *context_.models.form;
  object_.Update("Address", Cp1252ToUtf8(form.EBD_ADDR.Text()));
  object_.Update("Name", Cp1252ToUtf8(form.ELocalName.Text()));
  object_.Update("Revision", Cp1252ToUtf8(form.EEBMRevision.Text()));
  object_.Update("Firmware", Cp1252ToUtf8(form.EFirmwareVersion.Text()));
  const TEnvironment* environment = context_.models.environment;
  // Searching is true while the environment's search button is disabled, and false when there is
  // no environment.
  object_.Update("Searching", environment != nullptr && !environment->BSearch.Enabled());
  object_.Flush();
}

void AdapterObject::StartSearch() {
  TEnvironment* environment = context_.models.environment;
  // A missing environment or a disabled search button refuses the call as not possible.
  if (environment == nullptr || !environment->BSearch.Enabled()) Fail(NotPossible());
  CallDecisions decisions;
  RunFlow(context_, decisions, [&] {
    environment->BSearch.Click();
    return !decisions.Outcome();
  });
}

void AdapterObject::SetName(const std::string& name) {
  TForm1& form = *context_.models.form;
  const std::optional<std::string> ansi = Utf8ToCp1252(name);
  const std::size_t limit = form.ELocalName.MaxLength();
  // The name must convert to the code page, must not be empty and must fit the field's MaxLength,
  // where 0 means no limit.
  if (!ansi || ansi->empty() || (limit != 0 && ansi->size() > limit)) {
    Fail(InvalidArgs("name"));
  }
  CallDecisions decisions;
  RunFlow(context_, decisions, [&] {
    // The converted text goes into the field, not the UTF-8 one.
    form.ELocalName.SetText(*ansi);
    form.ApplyLocalName();
    return !decisions.Outcome();
  });
}

}  // namespace vornik

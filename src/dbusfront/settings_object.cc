/*
 * Exposes the settings page's spin edits and check boxes as writable bus properties, plus a SetPin
 * method. The constructor maps each property name to its control, declares the property with the
 * control's current value, subscribes to the control's changes so that each one schedules a sync,
 * and announces the object. A write checks range and enabled state, sets the control and applies
 * the page inside RunFlow. Sync copies every control value into the snapshot and flushes only the
 * ones that changed.
 */
#include "dbusfront/settings_object.h"

#include "platform/codepage.h"
#include "security/security_parts.h"
#include "security/settings_page.h"

namespace vornik {

SettingsObject::SettingsObject(BusContext& context)
    : context_(context),
      page_(context.models.security->Settings()),
      numbers_{{"InquiryDuration", &page_.SEDuration},
               {"InquiryPause", &page_.SEPause},
               {"NonFoundLimit", &page_.SENonFoundCount}},
      switches_{{"AutoSearch", &page_.CBAutoSearchDevices},
                {"AutoQueryServices", &page_.CBAutoSDP},
                {"HideUnknownServices", &page_.CBHideUnknownServices},
                {"Authorization", &page_.CBAuthorization},
                {"Authentication", &page_.CBAuthentication},
                {"Encryption", &page_.CBEncryption},
                {"Scannable", &page_.CBScanable},
                {"Pageable", &page_.CBPageable}},
      object_(context.connection, BusContext::Path("settings"), BusContext::Interface("Settings")) {
  object_.Object()
      .registerMethod("SetPin")
      .onInterface(object_.Interface())
      .withInputParamNames("pin")
      .implementedAs([this](const std::string& pin) {
        Admit(context_, object_.Object());
        SetPin(pin);
      });
  // number and option are captured by value, so each setter keeps its own name and control pointer
  // after the loop moves on.
  for (const Number& number : numbers_) {
    object_.DeclareWritable(number.name, std::int32_t{number.control->Value()},
                            [this, number](const std::int32_t& value) {
                              Admit(context_, object_.Object());
                              SetNumber(number, value);
                            });
    watched_.push_back(number.control->ObserveChanges(context_.sync_soon));
  }
  for (const Switch& option : switches_) {
    object_.DeclareWritable(option.name, option.control->Checked(),
                            [this, option](const bool& value) {
                              Admit(context_, object_.Object());
                              SetSwitch(option, value);
                            });
    watched_.push_back(option.control->ObserveChanges(context_.sync_soon));
  }
  object_.Announce();
}

void SettingsObject::Sync() {
  for (const Number& number : numbers_) {
    // The value is wrapped in int32_t so the variant holds the declared type; any other type would
    // make the property getter's std::get throw.
    object_.Update(number.name, std::int32_t{number.control->Value()});
  }
  for (const Switch& option : switches_) object_.Update(option.name, option.control->Checked());
  object_.Flush();
}

template <typename Change>
void SettingsObject::Apply(Change change) {
  CallDecisions decisions;
  RunFlow(context_, decisions, [&] {
    change();
    page_.Apply();
    // The flow counts as successful only when decisions.Outcome() tests false after the page has
    // applied.
    return !decisions.Outcome();
  });
}

void SettingsObject::SetNumber(const Number& number, std::int32_t value) {
  SpinEdit& control = *number.control;
  // A control whose Min equals Max is treated as unbounded: with 0..0 any value passes, while with
  // 1..60 a value of 61 fails with InvalidArgs naming the property.
  const bool limited = control.Min() != control.Max();
  if (limited && (value < control.Min() || value > control.Max())) Fail(InvalidArgs(number.name));
  if (!control.Enabled()) Fail(NotPossible());
  // The reference capture holds because Apply runs the change before it returns.
  Apply([&] { control.SetValue(value); });
}

void SettingsObject::SetSwitch(const Switch& option, bool value) {
  CheckBox& control = *option.control;
  if (!control.Enabled()) Fail(NotPossible());
  Apply([&] { control.SetChecked(value); });
}

void SettingsObject::SetPin(const std::string& pin) {
  // A PIN with characters that CP1252 cannot hold converts to nullopt and is refused. A MaxLength
  // of 0 means no limit, while a limit of 4 refuses "12345".
  const std::optional<std::string> ansi = Utf8ToCp1252(pin);
  const std::size_t limit = page_.EPIN.MaxLength();
  if (!ansi || (limit != 0 && ansi->size() > limit)) Fail(InvalidArgs("pin"));
  if (!page_.EPIN.Enabled()) Fail(NotPossible());
  Apply([&] {
    page_.EPIN.SetText(*ansi);
    // The second field gets the same text, so the two entries agree when the page applies.
    page_.EPIN2.SetText(*ansi);
  });
}

}  // namespace vornik

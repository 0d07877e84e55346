/*
 * Fills a read-only dialog with what one service's SDPRecord holds, and formats its numbers and
 * UUID as text. The constructor lays the controls out and then fills them from the service. Fill
 * chooses, by the record's type, which numbers the two detail fields show and how they are
 * labelled, and whether the Object Push formats field is shown at all.
 */
#include "discovery/service_details.h"

#include <cstdio>
#include <string_view>

#include "discovery/date_time.h"
#include "platform/time_stamp.h"
#include "ui/ui_services.h"

namespace vornik {
namespace {

constexpr std::string_view kPsmCaption = "PSM (Protocol Service Multiplexer):";
constexpr std::string_view kScnCaption = "SCN (Server Channel No.):";

}  // namespace

// The 8-byte buffer holds "0x", four digits and the terminator; a 16-bit value never needs more
// than four digits, e.g. 3 gives "0x0003".
std::string PsmText(std::uint16_t psm) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%.4X", psm);
  return text;
}

// Each byte takes two digits, a space and the terminator, which fills the 4-byte buffer; the
// result keeps a trailing space, e.g. bytes 0x12 0xAB give "12 AB ".
std::string UuidBytesText(const Uuid& uuid) {
  std::string text;
  char byte[4];
  for (const std::uint8_t value : uuid) {
    std::snprintf(byte, sizeof byte, "%.2X ", value);
    text += byte;
  }
  return text;
}

std::string ObjectPushFormatsText(std::uint32_t formats) {
  static constexpr struct {
    std::uint32_t bit;
    std::string_view name;
  } kNames[] = {{kFormatVCard21, "vCard 2.1  "}, {kFormatVCard30, "vCard 3.0  "},
                {kFormatVCal10, "vCal 1.0  "},   {kFormatICal20, "iCal 2.0  "},
                {kFormatVNote, "vNote  "},       {kFormatVMessage, "vMessage"}};
  std::string text;
  for (const auto& entry : kNames) {
    // Only the low byte of the mask is tested. Each matching entry appends its name, whose
    // trailing spaces separate it from the next, e.g. vCard 2.1 and vNote give "vCard 2.1  vNote
    // ".
    if ((formats & 0xFF & entry.bit) != 0) text += entry.name;
  }
  return text;
}

TFServiceDetails::TFServiceDetails(const TService& service) : Form("FServiceDetails") {
  Build();
  Fill(service);
}

void TFServiceDetails::Build() {
  SetCaption("Dienst Details");
  SetBorderStyle(BorderStyle::kDialog);
  // Each field sits below its label and is wide enough for the UUID in the desktop's font.
  SetBounds({0, 0, 400, 404});

  // Puts the label at `top` and its field 16 below it, so a pair ends 37 below `top`; stepping by
  // 44 leaves a gap of 7 between pairs.
  const auto place = [](Label& label, Edit& edit, int top, int width) {
    label.SetBounds({8, top, width, 13});
    edit.SetBounds({8, top + 16, width, 21});
  };
  const std::pair<Label*, Edit*> upper[] = {
      {&Label1, &ESN}, {&Label2, &ESD}, {&Label3, &EPN}, {&Label4, &ETimeStamp}};
  // Four pairs starting at 8 leave `top` at 184 for the group box, which then ends at 360, above
  // the OK button at 372.
  int top = 8;
  for (const auto& [label, edit] : upper) {
    place(*label, *edit, top, 384);
    Add(*label);
    Add(*edit);
    top += 44;
  }
  Label1.SetCaption("Dienst Name:");
  Label2.SetCaption("Dienst Beschreibung:");
  Label3.SetCaption("Hersteller Name:");
  Label4.SetCaption("Zuletzt erfragt:");

  GBDetails.SetCaption("Details");
  GBDetails.SetBounds({8, top, 384, 176});
  Add(GBDetails);
  // These controls are added to GBDetails below, not to the form; the formats field at 150 sits
  // just under the UUID field (126 + 21 = 147).
  place(Label6, EPSM, 22, 368);
  place(Label5, ESCN, 66, 368);
  Label7.SetBounds({8, 110, 368, 13});
  Label7.SetCaption("UUID");
  EUUID.SetBounds({8, 126, 368, 21});
  EObjPushFormats.SetBounds({8, 150, 368, 21});
  for (Control* control : {static_cast<Control*>(&Label6), static_cast<Control*>(&EPSM),
                           static_cast<Control*>(&Label5), static_cast<Control*>(&ESCN),
                           static_cast<Control*>(&Label7), static_cast<Control*>(&EUUID),
                           static_cast<Control*>(&EObjPushFormats)}) {
    GBDetails.Add(*control);
  }
  Label7.SetHint("Universally Unique Identifier");
  EUUID.SetHint("Universally Unique Identifier");

  BOK.SetBounds({162, 372, 75, 25});
  BOK.SetCaption("OK");
  BOK.SetDefault(true);
  BOK.SetModalResult(static_cast<int>(MsgResult::kOk));
  Add(BOK);

  // Every field is read-only and uses the menu colour, which ShowControlState turns into the
  // window colour as the field's background.
  for (Edit* edit : {&ESN, &ESD, &EPN, &ETimeStamp, &EPSM, &ESCN, &EUUID, &EObjPushFormats}) {
    edit->SetReadOnly(true);
    edit->SetColor(ControlColor::kMenu);
  }
  // Focus starts on OK, the default button, whose modal result is kOk.
  SetActiveControl(&BOK);
}

void TFServiceDetails::Fill(const TService& service) {
  // Record() is dereferenced without a check, which is why the constructor requires a service with
  // a record.
  const SDPRecord& record = *service.Record();
  ESN.SetText(record.service_name);
  ESD.SetText(record.service_description);
  EPN.SetText(record.provider_name);
  ETimeStamp.SetText(TimeStampText(FromDateTime(service.TimeStamp())));
  EUUID.SetText(UuidBytesText(record.uuid));

  // The captions start as PSM and SCN and both fields start empty; the switch below overrides
  // these per record type.
  std::string_view psm_caption = kPsmCaption;
  std::string_view scn_caption = kScnCaption;
  std::string psm;
  std::string scn;
  // RFCOMM and OBEX Push show both numbers. HCRP reuses the two fields for its data and control
  // PSM, both in hex. kSdpTypeScn shows neither. Any other type shows the PSM only when it is
  // nonzero, so a psm of 0 leaves that field empty.
  switch (record.type) {
    case kSdpTypeRfcomm:
    case kSdpTypeObexPush:
      psm = PsmText(record.psm);
      scn = std::to_string(record.scn);
      break;
    case kSdpTypeHcrp:
      psm_caption = "HCRP Data PSM:";
      scn_caption = "HCRP Control PSM:";
      psm = PsmText(record.hcrp_data_psm);
      scn = PsmText(record.hcrp_control_psm);
      break;
    case kSdpTypeScn: break;
    default:
      if (record.psm != 0) psm = PsmText(record.psm);
      break;
  }
  Label6.SetCaption(std::string(psm_caption));
  Label5.SetCaption(std::string(scn_caption));
  EPSM.SetText(psm);
  ESCN.SetText(scn);
  // Only OBEX Push records show the formats field, and only they fill it.
  EObjPushFormats.SetVisible(record.type == kSdpTypeObexPush);
  if (record.type == kSdpTypeObexPush) {
    EObjPushFormats.SetText(ObjectPushFormatsText(record.supported_formats));
  }
}

}  // namespace vornik

#include "discovery/device_details.h"

#include "platform/codepage.h"
#include "sdp/address.h"
#include "ui/ui_services.h"

namespace vornik {

TFDevDetails::TFDevDetails(const TDeviceInfo& device) : Form("FDevDetails") {
  Build();
  Fill(device);
}

void TFDevDetails::Build() {
  SetCaption(Ansi("Geräte Details"));
  SetBorderStyle(BorderStyle::kDialog);
  SetBounds({0, 0, 250, 256});

  EName.SetBounds({8, 8, 233, 21});
  EName.SetFont({.color = std::nullopt, .bold = true, .underline = false});
  const auto place = [](Label& label, Edit& edit, int top, int label_width,
                        int edit_left, int edit_width) {
    label.SetBounds({8, top + 4, label_width, 13});
    edit.SetBounds({edit_left, top, edit_width, 21});
  };
  Label1.SetCaption("Bluetooth Adresse");
  LCoD.SetCaption(Ansi("Geräteklasse"));
  place(Label1, EBD_ADDR, 40, 100, 112, 129);
  place(LCoD, ECoD, 68, 100, 112, 129);

  GBServiceInfo.SetCaption("Type ...");
  GBServiceInfo.SetBounds({8, 100, 233, 105});
  LMajorDC.SetCaption("Major Device Class:");
  LMinorDC.SetCaption("Minor Device Class:");
  LServiceCLass.SetCaption("Service Class:");
  place(LMajorDC, EMajorDC, 20, 100, 112, 113);
  place(LMinorDC, EMinorDC, 48, 100, 112, 113);
  place(LServiceCLass, EServiceClass, 76, 72, 80, 145);

  BOK.SetBounds({87, 216, 75, 25});
  BOK.SetCaption("OK");
  BOK.SetDefault(true);
  BOK.SetModalResult(static_cast<int>(MsgResult::kOk));

  for (Edit* edit : {&EName, &EBD_ADDR, &ECoD, &EMajorDC, &EMinorDC, &EServiceClass}) {
    edit->SetReadOnly(true);
  }
  for (Control* control : {static_cast<Control*>(&EName), static_cast<Control*>(&Label1),
                           static_cast<Control*>(&EBD_ADDR), static_cast<Control*>(&LCoD),
                           static_cast<Control*>(&ECoD), static_cast<Control*>(&GBServiceInfo),
                           static_cast<Control*>(&BOK)}) {
    Add(*control);
  }
  for (Control* control : {static_cast<Control*>(&LMajorDC), static_cast<Control*>(&EMajorDC),
                           static_cast<Control*>(&LMinorDC), static_cast<Control*>(&EMinorDC),
                           static_cast<Control*>(&LServiceCLass),
                           static_cast<Control*>(&EServiceClass)}) {
    GBServiceInfo.Add(*control);
  }
  SetActiveControl(&BOK);
}

void TFDevDetails::Fill(const TDeviceInfo& device) {
  if (!device.name.empty()) EName.SetText(device.name);
  EBD_ADDR.SetText(AddressText(device.address));
  ECoD.SetText(ClassOfDeviceText(device.class_of_device));
  const ClassOfDeviceParts parts = SplitClassOfDevice(device.class_of_device);
  EMajorDC.SetText(MajorClassName(parts.major));
  EMinorDC.SetText(MinorClassText(parts.major, parts.minor));
  EServiceClass.SetText(ServiceClassText(parts.service_classes));
  // The field is narrower than the longest texts; the hint shows them whole.
  EServiceClass.SetHint(EServiceClass.Text());
}

}  // namespace vornik

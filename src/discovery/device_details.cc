/*
 * Builds and fills a read-only dialog that shows one device's name, address and Class of Device,
 * both as hex and decoded into major, minor and service classes. The constructor first lays out
 * the controls in Build and then writes the device's texts in Fill. The decoded texts come from
 * the class-of-device functions, and the service-class field carries its full text as a hint.
 */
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
  // Each field sits below its label, so that the desktop's font never cuts a label.
  SetBounds({0, 0, 360, 330});

  EName.SetBounds({8, 8, 343, 21});
  EName.SetFont({.color = std::nullopt, .bold = true, .underline = false});
  // Each label sits at top with its edit 16 px lower and 21 px high; top 38, for example, puts the
  // address edit at 54.
  const auto place = [](Label& label, Edit& edit, int top, int width) {
    label.SetBounds({8, top, width, 13});
    edit.SetBounds({8, top + 16, width, 21});
  };
  Label1.SetCaption("Bluetooth Adresse");
  LCoD.SetCaption(Ansi("Geräteklasse"));
  place(Label1, EBD_ADDR, 38, 343);
  place(LCoD, ECoD, 82, 343);

  GBServiceInfo.SetCaption("Type ...");
  GBServiceInfo.SetBounds({8, 126, 343, 158});
  LMajorDC.SetCaption("Major Device Class:");
  LMinorDC.SetCaption("Minor Device Class:");
  LServiceCLass.SetCaption("Service Class:");
  // The controls of the type group are added to GBServiceInfo below, and they are 327 px wide so
  // they fit inside its 343 px width.
  place(LMajorDC, EMajorDC, 22, 327);
  place(LMinorDC, EMinorDC, 66, 327);
  place(LServiceCLass, EServiceClass, 110, 327);

  BOK.SetBounds({142, 296, 75, 25});
  BOK.SetCaption("OK");
  BOK.SetDefault(true);
  // OK closes the dialog with kOk and, as the default button, answers Enter.
  BOK.SetModalResult(static_cast<int>(MsgResult::kOk));

  // Every field is read-only, because the dialog only shows data.
  for (Edit* edit : {&EName, &EBD_ADDR, &ECoD, &EMajorDC, &EMinorDC, &EServiceClass}) {
    edit->SetReadOnly(true);
  }
  // Top-level controls go onto the form, while the class fields go into the group box in the next
  // loop.
  for (Control* control : {static_cast<Control*>(&EName), static_cast<Control*>(&Label1),
                           static_cast<Control*>(&EBD_ADDR), static_cast<Control*>(&LCoD),
                           static_cast<Control*>(&ECoD), static_cast<Control*>(&GBServiceInfo),
                           static_cast<Control*>(&BOK)}) {
    Add(*control);
  }
  for (Control* control :
       {static_cast<Control*>(&LMajorDC), static_cast<Control*>(&EMajorDC),
        static_cast<Control*>(&LMinorDC), static_cast<Control*>(&EMinorDC),
        static_cast<Control*>(&LServiceCLass), static_cast<Control*>(&EServiceClass)}) {
    GBServiceInfo.Add(*control);
  }
  SetActiveControl(&BOK);
}

void TFDevDetails::Fill(const TDeviceInfo& device) {
  // An empty name leaves the name field untouched rather than clearing it.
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

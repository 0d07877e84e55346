/*
 * Builds the driver error box in code: a fixed dialog size, centred on the screen and on top, with
 * an error image, a word-wrapped label and OK as the default button.
 */
#include "shell/fm_box.h"

#include "shell/image_list.h"

namespace vornik {

TFMBox::TFMBox(UiServices& ui) : Form("FMBox"), ui_(ui) {
  SetVisible(false);
  SetCaption("Bluetooth Fehler");
  SetBorderStyle(BorderStyle::kDialog);
  SetStaysOnTop(true);
  SetPosition(FormPosition::kScreenCenter);
  SetBounds({0, 0, 261, 174});

  Image1.SetBounds({16, 16, 33, 33});
  Image1.SetPicture(std::string(kILErrorImage), 0);
  Label1.SetBounds({56, 16, 201, 97});
  Label1.SetAutoSize(false);
  Label1.SetWordWrap(true);
  BitBtn1.SetCaption("OK");
  BitBtn1.SetBounds({93, 132, 75, 25});
  BitBtn1.SetDefault(true);
  Add(Image1);
  Add(Label1);
  Add(BitBtn1);

  // Every showing beeps and puts the focus on OK.
  on_show = [this] {
    ui_.Beep();
    SetActiveControl(&BitBtn1);
  };
}

// Number and address are kept so that the OK handler can remove the matching notification.
void TFMBox::SetMessage(std::string text, std::uint16_t number, const BD_ADDR& address) {
  Label1.SetCaption(std::move(text));
  number_ = number;
  address_ = address;
}

}  // namespace vornik

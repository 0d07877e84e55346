#pragma once

#include <cstdint>
#include <string>

#include "link/bd_addr.h"
#include "ui/button.h"
#include "ui/form.h"
#include "ui/image.h"
#include "ui/label.h"
#include "ui/ui_services.h"

namespace vornik {

// The small error window that shows one driver notification without blocking the program. It
// stays on top of other windows; several can be open at once. Its OK handling (forget the
// notification, close and free the box) is set by whoever made it.
//
// User-interface thread only; `ui` outlives the box.
class TFMBox final : public Form {
 public:
  explicit TFMBox(UiServices& ui);

  void SetMessage(std::string text, std::uint16_t number, const BD_ADDR& address);
  std::uint16_t Number() const { return number_; }
  const BD_ADDR& Address() const { return address_; }

  Image Image1{"Image1"};
  Label Label1{"Label1"};
  Button BitBtn1{"BitBtn1"};

 private:
  UiServices& ui_;
  std::uint16_t number_ = 0;
  BD_ADDR address_{};
};

}  // namespace vornik

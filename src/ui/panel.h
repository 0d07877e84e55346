#pragma once

#include <string>

#include "ui/container.h"

namespace vornik {

// How a panel is drawn: a plain area, a framed group with its caption as title, or a bevel (a
// sunken line or box that holds nothing).
enum class PanelStyle { kPlain, kGroupBox, kBevel };

// A panel, group box or bevel that places controls. The style is chosen once, when made.
//
// User-interface thread only.
class Panel : public Container {
 public:
  explicit Panel(std::string name = {}, PanelStyle style = PanelStyle::kPlain)
      : Container(std::move(name)), style_(style) {}

  using Container::Add;
  using Container::Insert;
  using Container::Remove;

  PanelStyle Style() const { return style_; }

 private:
  const PanelStyle style_;
};

}  // namespace vornik

#pragma once

#include "ui/control.h"

namespace vornik {

// The forms' positions and sizes are in the units of the dialog font they were designed with: 8
// point at 96 dots per inch, 13 pixels a line and 5.5 pixels the average letter. Drawn with
// another font, horizontal positions and sizes are multiplied by the ratio of that font's average
// letter width, vertical ones by the ratio of its line height (as Windows scales dialog units),
// so that texts fit as designed; what is stored (window sizes, column widths) stays in design
// units.
class DesignScale {
 public:
  static constexpr double kDesignLetterWidth = 5.5;
  static constexpr int kDesignLineHeight = 13;

  // The scale for a desktop font whose average letter is `letter_width` pixels wide and whose
  // lines are `line_height` pixels high. Never below 1: a smaller font leaves the forms as
  // designed.
  static DesignScale ForFont(double letter_width, int line_height);

  constexpr DesignScale() = default;
  double RatioX() const { return ratio_x_; }
  double RatioY() const { return ratio_y_; }

  // Horizontal lengths and positions.
  int ToViewX(int design) const;
  int ToDesignX(int view) const;
  // Vertical lengths and positions.
  int ToViewY(int design) const;
  int ToDesignY(int view) const;
  Rect ToView(const Rect& design) const;
  Rect ToDesign(const Rect& view) const;

 private:
  constexpr DesignScale(double ratio_x, double ratio_y) : ratio_x_(ratio_x), ratio_y_(ratio_y) {}

  double ratio_x_ = 1.0;
  double ratio_y_ = 1.0;
};

}  // namespace vornik

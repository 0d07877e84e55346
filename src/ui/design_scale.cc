/*
 * Converts between design units and screen pixels with one ratio per axis, rounding each
 * conversion to the nearest pixel.
 */
#include "ui/design_scale.h"

#include <algorithm>
#include <cmath>

namespace vornik {
namespace {

int Scaled(int length, double ratio) { return static_cast<int>(std::lround(length * ratio)); }

}  // namespace

DesignScale DesignScale::ForFont(double letter_width, int line_height) {
  // Example: a 7-pixel letter and a 16-pixel line give ratios of about 1.27 and 1.23; a 5-pixel
  // letter gives 1.
  return DesignScale(std::max(1.0, letter_width / kDesignLetterWidth),
                     std::max(1.0, static_cast<double>(line_height) / kDesignLineHeight));
}

int DesignScale::ToViewX(int design) const { return Scaled(design, ratio_x_); }
int DesignScale::ToDesignX(int view) const { return Scaled(view, 1.0 / ratio_x_); }
int DesignScale::ToViewY(int design) const { return Scaled(design, ratio_y_); }
int DesignScale::ToDesignY(int view) const { return Scaled(view, 1.0 / ratio_y_); }

// Edges are scaled, not sizes, so that controls that touch in design units touch on screen.
Rect DesignScale::ToView(const Rect& design) const {
  const int left = ToViewX(design.left);
  const int top = ToViewY(design.top);
  // At ratio 1.5, left 3 and width 3 become left 5 (lround of 4.5) and right edge 9, so width 4,
  // and a neighbour starting at 6 starts at 9. Scaling the width alone would give 5 and an
  // overlap.
  return {left, top, ToViewX(design.left + design.width) - left, ToViewY(design.top + design.height) - top};
}

Rect DesignScale::ToDesign(const Rect& view) const {
  const int left = ToDesignX(view.left);
  const int top = ToDesignY(view.top);
  return {left, top, ToDesignX(view.left + view.width) - left,
          ToDesignY(view.top + view.height) - top};
}

}  // namespace vornik

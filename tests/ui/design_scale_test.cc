/*
 * Checks DesignScale, which maps design-unit rectangles to view pixels by the ratio of the current
 * font's metrics to the design font's, separately for width and height. Fonts no larger than the
 * design font keep design size.
 */
#include "ui/design_scale.h"

#include <gtest/gtest.h>

namespace vornik {
namespace {

TEST(DesignScaleTest, TheDesignFontAndSmallerOnesDrawAtDesignSize) {
  for (const DesignScale scale : {DesignScale::ForFont(5.5, 13), DesignScale::ForFont(4.0, 10), DesignScale()}) {
    EXPECT_EQ(scale.ToView(Rect{8, 24, 121, 21}), (Rect{8, 24, 121, 21}));
  }
}

TEST(DesignScaleTest, ALargerFontScalesEachAxisByItsOwnMetric) {
  const DesignScale scale = DesignScale::ForFont(11.0, 26);  // twice as wide and twice as high
  EXPECT_EQ(scale.ToView(Rect{8, 24, 121, 21}), (Rect{16, 48, 242, 42}));
  const DesignScale wide = DesignScale::ForFont(8.25, 13);  // only wider
  EXPECT_EQ(wide.ToView(Rect{10, 10, 20, 20}), (Rect{15, 10, 30, 20}));
}

TEST(DesignScaleTest, NeighboursStayNeighboursAndDesignUnitsComeBack) {
  // An uneven scale, where rounding each rect's size on its own could leave gaps. a's far edges
  // must meet b's near edges, and ToDesign must give back the exact design rect.
  const DesignScale scale = DesignScale::ForFont(7.3, 17);
  for (int left = 0; left < 200; ++left) {
    const Rect a = scale.ToView({left, left, 13, 7});
    const Rect b = scale.ToView({left + 13, left + 7, 5, 5});
    EXPECT_EQ(a.left + a.width, b.left) << left;
    EXPECT_EQ(a.top + a.height, b.top) << left;
    EXPECT_EQ(scale.ToDesign(a), (Rect{left, left, 13, 7})) << left;
  }
}

}  // namespace
}  // namespace vornik

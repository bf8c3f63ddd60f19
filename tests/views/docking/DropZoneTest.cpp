// The drop zones of a view: the outer fifths dock beside it, the centre
// gathers as tabs.
#include "views/docking/DropZone.h"

#include <gtest/gtest.h>

namespace {

TEST(DropZone, TheFifthsOfA500By300View) {
  struct Case {
    TPoint point;
    TAlign side;
    TRect preview;
  };
  const Case cases[] = {
      {Point(99, 150), alLeft, Rect(0, 0, 250, 300)},
      {Point(0, 0), alLeft, Rect(0, 0, 250, 300)},
      {Point(100, 59), alTop, Rect(0, 0, 500, 150)},
      {Point(399, 0), alTop, Rect(0, 0, 500, 150)},
      {Point(100, 60), alClient, Rect(100, 60, 400, 240)},
      {Point(399, 239), alClient, Rect(100, 60, 400, 240)},
      {Point(400, 150), alRight, Rect(250, 0, 500, 300)},
      {Point(400, 0), alRight, Rect(250, 0, 500, 300)},
      {Point(499, 299), alRight, Rect(250, 0, 500, 300)},
      {Point(100, 240), alBottom, Rect(0, 150, 500, 300)},
      {Point(100, 239), alClient, Rect(100, 60, 400, 240)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.point.X << "," << c.point.Y);
    const TDropZoneResult zone = DropZone(500, 300, c.point);
    ASSERT_TRUE(zone.Found);
    EXPECT_EQ(zone.Side, c.side);
    EXPECT_EQ(zone.PreviewRect, c.preview);
  }
}

TEST(DropZone, PointsOutsideTheViewAndEmptyViewsHaveNoZone) {
  for (const TPoint point : {Point(-1, 150), Point(500, 150), Point(100, 300), Point(100, -1)}) {
    SCOPED_TRACE(testing::Message() << point.X << "," << point.Y);
    EXPECT_FALSE(DropZone(500, 300, point).Found);
  }
  EXPECT_FALSE(DropZone(0, 0, Point(0, 0)).Found);
  // Four pixels wide: no left or centre fifth, everything is the right zone.
  EXPECT_EQ(DropZone(4, 300, Point(0, 150)).Side, alRight);
}

}  // namespace

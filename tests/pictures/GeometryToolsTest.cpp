// The geometry helpers for drawing (GeometryTools), the scene toolkit's
// matrices and fixed-point mappings (Gr32_SceneTypes), and the scene graph
// with its rectangle objects (Gr32_Scene, Gr32_SceneObjects).
#include "pictures/GeometryTools.h"
#include "framework/vcl/OwnedObject.h"

#include "pictures/Bitmap32.h"
#include "framework/vcl/OwnedObject.h"
#include "pictures/Bitmap32Imp.h"
#include "pictures/Gr32_SceneObjects.h"
#include "pictures/Gr32_SceneTypes.h"
#include "pictures/Polygon32.h"
#include "framework/vcl/OwnedObject.h"

#include <gtest/gtest.h>

namespace {

// The tolerance of 1e-4 is needed because a turn goes through floating-point sine and cosine, so a
// coordinate expected to be 0 may come out slightly off. The source point is printed to tell
// several calls in one test apart.
void ExpectPoint(const TFloatMatrix& m, TFloat x, TFloat y, TFloat ex, TFloat ey) {
  const TFloatPoint p = Transform(m, x, y);
  EXPECT_NEAR(p.X, ex, 1e-4) << x << "," << y;
  EXPECT_NEAR(p.Y, ey, 1e-4) << x << "," << y;
}

TEST(GeometryTools, EachStepIsAppliedAfterTheOnesBefore) {
  TFloatMatrix m = IdentityMatrix;
  TranslateFloatMatrix(m, 10, 20);
  // Points are row vectors, so the shift stands in the third row of the matrix, x in column 0 and
  // y in column 1.
  EXPECT_EQ(m[2][0], 10);
  EXPECT_EQ(m[2][1], 20);
  // (1, 1) is first moved to (11, 21) and then scaled to (22, 63). Scaling before moving would
  // give (12, 23).
  ScaleFloatMatrix(m, 2, 3);
  ExpectPoint(m, 1, 1, 22, 63);

  // R[0][1] = −sin: a quarter turn takes (1, 0) to (0, −1).
  TFloatMatrix r = IdentityMatrix;
  RotateFloatMatrix(r, 90, 0, 0);
  ExpectPoint(r, 1, 0, 0, -1);
  ExpectPoint(r, 0, 1, 1, 0);
  TFloatMatrix about = IdentityMatrix;
  // The point (11, 10) lies (1, 0) from the centre. The quarter turn makes that (0, -1), and
  // adding the centre back gives (10, 9).
  RotateFloatMatrix(about, 90, 10, 10);
  ExpectPoint(about, 11, 10, 10, 9);
  ExpectPoint(about, 10, 10, 10, 10);
}

TEST(GeometryTools, BoundsOfATransformedRectangleRoundOutwards) {
  // Left and top round down and right and bottom round up: 0.5 becomes 0, 2.5 becomes 3 and 3.5
  // becomes 4.
  EXPECT_EQ(TransformFloatRectBounds(IdentityMatrix, {0.5f, 0.5f, 2.5f, 3.5f}), Rect(0, 0, 3, 4));
  TFloatMatrix m = IdentityMatrix;
  RotateFloatMatrix(m, 90, 0, 0);
  TranslateFloatMatrix(m, 0.25f, 0);
  // The corners go to x 0.75..2.75, y −4.5..−0.5.
  EXPECT_EQ(TransformFloatRectBounds(m, {0.5f, 0.5f, 4.5f, 2.5f}), Rect(0, -5, 3, 0));
  TFloatMatrix huge = IdentityMatrix;
  // Coordinates of 1e30 do not fit 32 bits, and converting such a float directly to an integer is
  // undefined in C++. The bounds must stop at the ends of the integer range.
  ScaleFloatMatrix(huge, 1e30f, 1e30f);
  EXPECT_EQ(TransformFloatRectBounds(huge, {-1, -1, 1, 1}), Rect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX));
}

TEST(GeometryTools, EmbossLightsTheEdgesFacingAwayFromTheLight) {
  // A clockwise square on the screen; light towards the lower right.
  TPolygon32 square;
  for (auto [x, y] : {std::pair{10, 10}, {30, 10}, {30, 30}, {10, 30}}) square.Add({Fixed(x), Fixed(y)});
  TBitmap32 bitmap;
  bitmap.SetSize(40, 40);
  bitmap.Clear(0xFF808080);
  EmbossPolygon(&bitmap, square, 100, -45);
  // The background is a pure grey of 0x80, so the red component alone shows whether a pixel became
  // lighter or darker.
  auto grey = [&](std::int32_t x, std::int32_t y) { return RedComponent(bitmap.Pixel(x, y)); };
  EXPECT_GT(grey(20, 10), 0x80);  // top
  EXPECT_GT(grey(10, 20), 0x80);  // left, the closing edge
  EXPECT_LT(grey(30, 20), 0x80);  // right
  EXPECT_LT(grey(20, 30), 0x80);  // bottom
  EXPECT_EQ(bitmap.Pixel(20, 20), 0xFF808080u);

  // No strength, or a contour of two points: nothing to see.
  TBitmap32 plain;
  plain.SetSize(40, 40);
  plain.Clear(0xFF808080);
  EmbossPolygon(&plain, square, 0, -45);
  TPolygon32 line;
  line.Add({Fixed(5), Fixed(5)});
  line.Add({Fixed(35), Fixed(35)});
  EmbossPolygon(&plain, line, 100, -45);
  // ASSERT ends the test at the first changed pixel instead of reporting up to 1600 of them.
  for (std::int32_t i = 0; i < 40 * 40; ++i) ASSERT_EQ(plain.Bits()[i], 0xFF808080u);
  // There is nothing to compare here: the call passes by returning without touching a bitmap.
  EmbossPolygon(nullptr, square, 100, 0);
}

TEST(GeometryTools, RectangleHelpers) {
  // Top 10 and bottom 3 are the wrong way round, and the height is still 7, not -7.
  EXPECT_EQ(AbsRectHeight(Rect(0, 10, 5, 3)), 7);
  EXPECT_EQ(AbsRectHeight(Rect(0, 3, 5, 10)), 7);
  TRect r = Rect(1, 2, 3, 4);
  OffsetRectBy(r, -1, 5);
  EXPECT_EQ(r, Rect(0, 7, 2, 9));
}


// --- Gr32_SceneTypes ---

TEST(SceneTypes, BuildersActAfterWhatTheMatrixDidBefore) {
  TFloatMatrix m = IdentityMatrix;
  TranslateMatrix(m, 10, 0);
  ScaleMatrix(m, 2, 2);
  ExpectPoint(m, 0, 0, 20, 0);

  TFloatMatrix r = IdentityMatrix;
  // RotateMatrix takes the centre before the angle, while RotateFloatMatrix takes the angle first.
  // All of them are numbers, so the compiler does not notice a mix-up.
  RotateMatrix(r, 0, 0, 90);
  ExpectPoint(r, 1, 0, 0, -1);
  // About a centre off the origin the centre stays where it is.
  for (const auto& [cx, cy] : {std::pair{5.0f, 0.0f}, std::pair{0.0f, 5.0f}}) {
    TFloatMatrix about = IdentityMatrix;
    RotateMatrix(about, cx, cy, 90);
    ExpectPoint(about, cx, cy, cx, cy);
    ExpectPoint(about, cx + 1, cy, cx, cy - 1);
  }

  TFloatMatrix skew = IdentityMatrix;
  // x gains 0.5 times y and y gains 0.25 times x, both from the old values: 2 + 0.5 * 4 = 4 and 4
  // + 0.25 * 2 = 4.5.
  SkewMatrix(skew, 0.5f, 0.25f);
  ExpectPoint(skew, 2, 4, 4, 4.5f);
}

TEST(SceneTypes, InversionUndoesTheMatrixAndASingularOneGivesTheIdentity) {
  TFloatMatrix m = IdentityMatrix;
  RotateMatrix(m, 3, 4, 30);
  ScaleMatrix(m, 2, 0.5f);
  TranslateMatrix(m, -7, 11);
  const TFloatMatrix source = m;
  TFloatMatrix inverse{};
  // The source must stay unchanged, which the comparison with its copy checks. A point sent
  // through m and then through the inverse has to arrive where it started.
  InvertMatrixCopy(m, inverse);
  EXPECT_EQ(m, source);
  const TFloatPoint there = Transform(m, 13, -2);
  ExpectPoint(inverse, there.X, there.Y, 13, -2);

  TFloatMatrix zero{};
  TFloatMatrix dest{};
  InvertMatrixCopy(zero, dest);
  EXPECT_EQ(dest, IdentityMatrix);
  EXPECT_EQ(zero, TFloatMatrix{});
  TFloatMatrix nearlySingular = IdentityMatrix;
  // Such a matrix has an inverse in mathematics, but a determinant this small is treated like
  // zero.
  ScaleMatrix(nearlySingular, 0.001f, 0.001f);  // determinant 1e-6
  InvertMatrixCopy(nearlySingular, dest);
  EXPECT_EQ(dest, IdentityMatrix);
}

TEST(SceneTypes, PointInRectangleIsHalfOpen) {
  const TFloatRect r{1, 2, 5, 6};
  struct Case {
    TFloatPoint p;
    bool inside;
  };
  for (const Case& c : {Case{{1, 2}, true}, Case{{5, 2}, false}, Case{{1, 6}, false}, Case{{4.99f, 5.99f}, true},
                        Case{{0.99f, 3}, false}})
    EXPECT_EQ(PtInFloatRect(r, c.p), c.inside) << c.p.X << "," << c.p.Y;
  // In an empty rectangle even the corner itself is outside, since 0 is not less than the right
  // edge 0.
  EXPECT_FALSE(PtInFloatRect(TFloatRect{}, TFloatPoint{}));
}

TEST(SceneTypes, FixedTransformsUse64BitProductsAndRoundHalfToEven) {
  // Halves go to the even neighbour, values beyond the range stop at its ends.
  EXPECT_EQ(FloatToFixed(0.5 / 65536), 0);
  // Fixed numbers have 16 fraction bits, so 1/65536 is their smallest step. One and a half steps
  // lie midway between 1 and 2 and go to the even 2.
  EXPECT_EQ(FloatToFixed(1.5 / 65536), 2);
  EXPECT_EQ(FloatToFixed(-2.5 / 65536), -2);
  EXPECT_EQ(FloatToFixed(1e9), INT32_MAX);
  EXPECT_EQ(FloatToFixed(-1e9), INT32_MIN);
  // Products beyond 32 bits before the shift, and negative ones shifted
  // arithmetically.
  EXPECT_EQ(FixedMul(Fixed(300), Fixed(200)), Fixed(60000));
  EXPECT_EQ(FixedMul(Fixed(-3), FixedHalf), -Fixed(3) / 2);
  // These are raw values, not Fixed ones. The product -1 stays -1 when shifted right
  // arithmetically, where a division rounding towards zero would give 0.
  EXPECT_EQ(FixedMul(-1, 1), -1);

  TFloatMatrix m = IdentityMatrix;
  ScaleMatrix(m, 2, 3);
  TranslateMatrix(m, 0.5f, -1);
  const TArrayOfFixedPoint points{{Fixed(1), Fixed(1)}, {-Fixed(2), FixedHalf}};
  TArrayOfFixedPoint result;
  TransformPoints(points, result, m);
  // Scaling comes first: (1, 1) becomes (2, 3) and then (2.5, 2), while (-2, 0.5) becomes (-4,
  // 1.5) and then (-3.5, 0.5).
  const TArrayOfFixedPoint expected{{Fixed(2) + FixedHalf, Fixed(2)}, {-Fixed(3) - FixedHalf, FixedHalf}};
  EXPECT_EQ(result, expected);
  TArrayOfFixedPoint inPlace = points;
  TransformFixedPoints(inPlace, FixedMatrixOf(m));
  EXPECT_EQ(inPlace, expected);
  // The result still holds two points from the earlier call, so an empty input has to empty it.
  TransformPointsFixed({}, result, FixedMatrixOf(m));
  EXPECT_TRUE(result.empty());

  // A quarter turn: the bounds of the turned corners.
  TFloatMatrix turn = IdentityMatrix;
  RotateMatrix(turn, 0, 0, 90);
  TFixedRect bounds;
  // The turn takes (x, y) to (y, -x), so x 1..4 becomes y -4..-1 and y 2..3 becomes x 2..3. The
  // corners change their order and must be sorted again.
  TransformRectBounds({Fixed(1), Fixed(2), Fixed(4), Fixed(3)}, FixedMatrixOf(turn), bounds);
  EXPECT_EQ(bounds, (TFixedRect{Fixed(2), -Fixed(4), Fixed(3), -Fixed(1)}));
}


// --- the scene graph ---

// A rectangle object (L, T, R, B) with a white outline and the given fill.
IPtr<ISceneObject> SceneRectangle(TFloatRect r, TColor32 fill = 0) {
  auto* rect = NewObject<TSceneObject_Rectangle>();
  rect->SetRect(r);
  // The outline colour is not set here, so the white that the tests look for is the object's own
  // default.
  rect->FillColor = fill;
  return IPtr<ISceneObject>(rect->AsSceneObject());
}

IPtr<ISceneObject> SceneNode() {
  return IPtr<ISceneObject>(NewObject<TSceneObject_Transformation>()->AsSceneObject());
}

// The canvas starts as opaque black, so a pixel that still reads 0xFF000000 was not drawn on in
// another colour.
struct SceneCanvas {
  SceneCanvas() : Bitmap(NewObject<TBitmap32Imp>()) {
    Bitmap->SetSize(32, 32);
    Bitmap->Clear(0xFF000000);
  }
  TColor32 At(int x, int y) const { return Bitmap->Pixel(x, y); }
  TOwnedObject<TBitmap32Imp> Bitmap;
};

TEST(Scene, ANewObjectIsVisibleUntransformedAndContainsNothing) {
  IPtr<ISceneObject> obj = SceneRectangle(TFloatRect{});
  EXPECT_TRUE(obj->GetVisible());
  EXPECT_TRUE(obj->IsVisible(true));
  TFloatMatrix m;
  obj->GetTransformation(nullptr, m);
  EXPECT_EQ(m, IdentityMatrix);
  EXPECT_FALSE(obj->ContainsPointXY(0, 0));
}

TEST(Scene, ChildrenFollowTheirParentAndTheCameraActsLast) {
  IPtr<ISceneGraph> graph = NewSceneGraph();
  IPtr<ISceneObject> parent = SceneNode();
  IPtr<ISceneObject> child = SceneRectangle(TFloatRect{0, 0, 4, 4}, 0xFFFF0000);
  graph->GetScene()->GetItems()->Add(parent.get());
  parent->GetOrCreateChildren()->Add(child.get());

  // The child's world matrix is cached without a camera first.
  TFloatMatrix m;
  child->GetTransformation(nullptr, m);
  // Moving the parent must make the child's cached matrix invalid, although the child itself was
  // not touched.
  parent->Translate(10, 20);
  child->GetTransformation(nullptr, m);
  EXPECT_EQ(Transform(m, 0, 0), (TFloatPoint{10, 20}));

  parent->ResetTransformation();
  // A camera at (-5, -5) shifts the picture by (5, 5), so the child appears at 5..9: (5, 5) is its
  // corner, (7, 7) its inside and (4, 4) background.
  graph->GetCamera()->Translate(-5, -5);
  SceneCanvas canvas;
  graph->Render(canvas.Bitmap.get());
  // The outline over the fill.
  EXPECT_EQ(canvas.At(5, 5), 0xFFFFFFFFu);
  EXPECT_EQ(canvas.At(7, 7), 0xFFFF0000u);
  EXPECT_EQ(canvas.At(4, 4), 0xFF000000u);
  // The hit test goes through the camera too.
  EXPECT_TRUE(graph->HitTestXY(child.get(), 5, 5));
  // (1, 1) is inside the child's own rectangle, but the camera shows that rectangle at 5..9.
  EXPECT_FALSE(graph->HitTestXY(child.get(), 1, 1));
  // The cached world matrix does not hold the camera: moving it moves the picture.
  graph->GetCamera()->ResetTransformation();
  graph->GetCamera()->Translate(-9, -3);
  SceneCanvas moved;
  graph->Render(moved.Bitmap.get());
  EXPECT_EQ(moved.At(11, 5), 0xFFFF0000u);
  EXPECT_EQ(moved.At(7, 7), 0xFF000000u);
}

TEST(Scene, AnInvisibleNodeHidesItsSubtree) {
  IPtr<ISceneGraph> graph = NewSceneGraph();
  IPtr<ISceneObject> node = SceneNode();
  IPtr<ISceneObject> child = SceneRectangle(TFloatRect{2, 2, 8, 8}, 0xFF00FF00);
  IPtr<ISceneObject> sibling = SceneRectangle(TFloatRect{20, 20, 24, 24}, 0xFF0000FF);
  graph->GetScene()->GetItems()->Add(node.get());
  graph->GetScene()->GetItems()->Add(sibling.get());
  node->GetOrCreateChildren()->Add(child.get());
  node->SetVisible(false);
  // With true the parents' flags count as well; with false the answer is the object's own flag,
  // which is still set.
  EXPECT_FALSE(child->IsVisible(true));
  EXPECT_TRUE(child->IsVisible(false));
  SceneCanvas canvas;
  graph->Render(canvas.Bitmap.get());
  EXPECT_EQ(canvas.At(4, 4), 0xFF000000u);
  EXPECT_EQ(canvas.At(21, 21), 0xFF0000FFu);
}

TEST(Scene, HitTestsAtTheRectangleEdges) {
  IPtr<ISceneGraph> graph = NewSceneGraph();
  IPtr<ISceneObject> rect = SceneRectangle(TFloatRect{-6, -6, 6, 6});
  graph->GetScene()->GetItems()->Add(rect.get());
  rect->Translate(100, 50);
  struct Case {
    TFloat X, Y;
    bool Hit;
  };
  // After the move the rectangle covers 94..106 by 44..56. Its left and top edges belong to it,
  // its right and bottom edges do not.
  for (const Case c : {Case{94, 44, true}, Case{105.9f, 55.9f, true}, Case{106, 50, false}, Case{100, 56, false},
                       Case{93.9f, 50, false}})
    EXPECT_EQ(graph->HitTestXY(rect.get(), c.X, c.Y), c.Hit) << c.X << "," << c.Y;
  // A singular transformation inverts to the identity instead of dividing by zero.
  rect->ResetTransformation();
  // With the identity as inverse the tested point is used as it is, so (0, 0) falls into -6..6 and
  // (100, 50) does not.
  rect->Scale(0, 0);
  EXPECT_TRUE(graph->HitTestXY(rect.get(), 0, 0));
  EXPECT_FALSE(graph->HitTestXY(rect.get(), 100, 50));
}

TEST(Scene, ARectangleWithoutFillDrawsOnlyItsClosedOutline) {
  IPtr<ISceneGraph> graph = NewSceneGraph();
  IPtr<ISceneObject> rect = SceneRectangle(TFloatRect{4, 4, 20, 12});
  graph->GetScene()->GetItems()->Add(rect.get());
  SceneCanvas canvas;
  graph->Render(canvas.Bitmap.get());
  // The points cover a corner and all four sides. Right and bottom are drawn at x 20 and y 12
  // themselves, although hit tests leave those edges out.
  for (const auto& [x, y] : {std::pair{4, 4}, std::pair{12, 4}, std::pair{20, 8}, std::pair{12, 12}, std::pair{4, 8}})
    EXPECT_EQ(canvas.At(x, y), 0xFFFFFFFFu) << x << "," << y;
  EXPECT_EQ(canvas.At(12, 8), 0xFF000000u);
}

}  // namespace

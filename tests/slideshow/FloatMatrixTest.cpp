// The 4×4 path matrices and the general float matrix with its inverse.
#include "slideshow/FloatMatrix.h"

#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numbers>

namespace {

// Angles go to the rotation makers in radians, so half of this value is the quarter turn used
// below.
constexpr float kHalfTurn = std::numbers::pi_v<float>;

// The default tolerance suits coordinates in the tens. Near 1,000,000 neighbouring floats are
// already 0.0625 apart, so the test with path-sized coordinates passes 0.1 instead.
void ExpectPointNear(const TVector3f& actual, const TVector3f& expected, float tolerance = 1e-3f) {
  EXPECT_NEAR(actual.X, expected.X, tolerance);
  EXPECT_NEAR(actual.Y, expected.Y, tolerance);
  EXPECT_NEAR(actual.Z, expected.Z, tolerance);
}

TEST(FloatMatrix4x4Test, MultiplyAppliesTheSecondMatrixFirst) {
  // MatrixMultiply4x4(A, B) is B × A: a point goes through B, then A.
  const TMatrix4x4 moveThenScale = MatrixMultiply4x4(MakeScaleMatrix(2, 3, 4), MakeTranslationMatrix(10, 20, 30));
  // The move comes first: (1, 1, 1) becomes (11, 21, 31), which the scale turns into (22, 63,
  // 124).
  ExpectPointNear(MatrixTransformPoint(moveThenScale, {1, 1, 1}), {22, 63, 124});
  const TMatrix4x4 scaleThenMove = MatrixMultiply4x4(MakeTranslationMatrix(10, 20, 30), MakeScaleMatrix(2, 3, 4));
  // With the arguments exchanged the scale comes first: (2, 3, 4), then the move adds (10, 20,
  // 30).
  ExpectPointNear(MatrixTransformPoint(scaleThenMove, {1, 1, 1}), {12, 23, 34});
}

TEST(FloatMatrix4x4Test, DeterminantInverseAndScale) {
  const TMatrix4x4 m = MatrixMultiply4x4(MakeScaleMatrix(2, 3, 4), MakeTranslationMatrix(5, -6, 7));
  // The move adds nothing to the determinant, so it is the product of the scale factors, 2 × 3 ×
  // 4.
  EXPECT_FLOAT_EQ(MatrixDeterminant4x4(m), 24);
  const TMatrix4x4 identity = MatrixMultiply4x4(m, MatrixInverse4x4(m));
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(identity[i][j], i == j ? 1 : 0, 1e-5f) << i << "," << j;
  // Row 3 holds the translation. Moving y by -6 and then scaling it by 3 leaves -18 in [3][1], and
  // the factor 0.5 makes that -9.
  EXPECT_FLOAT_EQ(MatrixScale4x4(m, 0.5f)[3][1], -9);
}

TEST(FloatMatrix4x4Test, RotationsTurnAroundTheirCentre) {
  const TVector3f centre{500000, 500000, 0};
  // A positive quarter turn takes X to Y about Z, X to -Z about Y, and Y to Z about X. In the last
  // case the point lies 500000 to the right of the centre in X and must end 500000 from it in Y.
  const float quarter = kHalfTurn / 2;
  const struct {
    const char* name;
    TMatrix4x4 matrix;
    TVector3f point;
    TVector3f expected;
  } cases[] = {
      {"about Z", MakeZRotationMatrix(quarter), {1, 0, 0}, {0, 1, 0}},
      {"about Y", MakeYRotationMatrix(quarter), {1, 0, 0}, {0, 0, -1}},
      {"about X", MakeXRotationMatrix(quarter), {0, 1, 0}, {0, 0, 1}},
      {"about Z around the path centre", MakeZRotationMatrix(quarter, centre), {1000000, 500000, 0},
       {500000, 1000000, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectPointNear(MatrixTransformPoint(c.matrix, c.point), c.expected, 0.1f);
  }
}

TEST(FloatMatrix4x4Test, EulerRotationTurnsAboutZThenYThenX) {
  const TVector3f pivot{10, 20, 30};
  TMatrix4x4 euler;
  // The angles are passed in the order X, Y, Z but take effect as Z, Y, X. The nested calls below
  // show this: the innermost, about Z, runs first, and all three turn about the same pivot.
  MakeEulerRotationMatrix(pivot, euler, 0.3f, -0.7f, 1.1f);
  const TVector3f p{3, -4, 5};
  const TVector3f stepwise = MatrixTransformPoint(
      MakeXRotationMatrix(0.3f, pivot),
      MatrixTransformPoint(MakeYRotationMatrix(-0.7f, pivot), MatrixTransformPoint(MakeZRotationMatrix(1.1f, pivot), p)));
  ExpectPointNear(MatrixTransformPoint(euler, p), stepwise);
}

TEST(AlignedFloatMatrixTest, RowsArePaddedAndTheDataAligned) {
  // The widths lie on and around multiples of four. With 5 columns the stride must be at least 8,
  // and since four floats take 16 bytes, an aligned start keeps the later rows aligned too.
  for (int cols : {1, 4, 5, 6, 9}) {
    TAlignedFloatMatrix m(cols, 3);
    EXPECT_EQ(m.Stride() % 4, 0);
    EXPECT_GE(m.Stride(), cols);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(m.Data()) % 16, 0u);
    m.Set(cols - 1, 2, 7);
    // Get and Set take the column before the row. A raw offset has to step by Stride(), because
    // Cols() would land in the padding or the wrong row.
    EXPECT_EQ(m.Data()[2 * m.Stride() + cols - 1], 7);
    m.SetSize(cols, 3);  // same size: zeroed all the same
    EXPECT_EQ(m.Get(cols - 1, 2), 0);
  }
}

TEST(AlignedFloatMatrixTest, RowOperationsAndMultiply) {
  TAlignedFloatMatrix a(3, 2);  // 2 rows of 3
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) a.Set(c, r, float(r * 3 + c + 1));  // [1 2 3; 4 5 6]
  TAlignedFloatMatrix b(2, 3);
  b.Identity();  // [1 0; 0 1; 0 0]
  b.Set(1, 2, 2);
  auto product = a.Multiply(b);  // [1 2+6; 4 5+12]
  ASSERT_EQ(product->Cols(), 2);
  ASSERT_EQ(product->Rows(), 2);
  // Row 0 times column 1 is 1×0 + 2×1 + 3×2 = 8, and for row 1 it is 4×0 + 5×1 + 6×2 = 17.
  EXPECT_EQ(product->Get(1, 0), 8);
  EXPECT_EQ(product->Get(1, 1), 17);
  // Three columns cannot meet two rows, and the mismatch is reported by an exception rather than a
  // null result.
  EXPECT_THROW(a.Multiply(a), Exception);

  a.SwapRows(0, 1);
  // The target row comes first, then the source row and the factor: row 1, [1 2 3] after the swap,
  // gains -1 times row 0.
  a.AddRowMultiple(1, 0, -1);  // [4 5 6; -3 -3 -3]
  a.DivideRow(1, -3);
  EXPECT_EQ(a.Get(2, 0), 6);
  EXPECT_EQ(a.Get(0, 1), 1);
  TAlignedFloatMatrix copy(a);
  EXPECT_TRUE(copy == a);
}

TEST(AlignedFloatMatrixTest, InverseOfTheEndConditionMatrixAndOfSingularOnes) {
  for (bool natural : {true, false}) {
    TAlignedFloatMatrix conditions;
    conditions.SetupEndConditions(6, natural);
    // The kind of end condition shows in the corner, 2 or 4. Further in, the diagonal is 4 with 1
    // beside it and 0 beyond.
    EXPECT_EQ(conditions.Get(0, 0), natural ? 2 : 4);
    EXPECT_EQ(conditions.Get(3, 3), 4);
    EXPECT_EQ(conditions.Get(4, 3), 1);
    EXPECT_EQ(conditions.Get(5, 3), 0);
    auto inverse = conditions.Inverse();
    ASSERT_TRUE(inverse);
    auto identity = conditions.Multiply(*inverse);
    for (int r = 0; r < 6; ++r)
      for (int c = 0; c < 6; ++c) EXPECT_NEAR(identity->Get(c, r), c == r ? 1 : 0, 1e-5f);
  }
  EXPECT_EQ(TAlignedFloatMatrix(4, 4).Inverse(), nullptr);  // all zero
  // The rows are [1 2 3], [2 4 6] and [0 1 4]. The second is twice the first, so no inverse exists
  // although no row is zero. As with the non-square matrix below, the answer is null and not an
  // exception.
  TAlignedFloatMatrix rankTwo(3, 3);
  for (int c = 0; c < 3; ++c) {
    rankTwo.Set(c, 0, float(c + 1));
    rankTwo.Set(c, 1, float(2 * (c + 1)));
    rankTwo.Set(c, 2, float(c * c));
  }
  EXPECT_EQ(rankTwo.Inverse(), nullptr);
  EXPECT_EQ(TAlignedFloatMatrix(3, 2).Inverse(), nullptr);
  // A pivot that only partial pivoting finds.
  TAlignedFloatMatrix swap(2, 2);
  // This gives [0 1; 1 0]. The first diagonal element is zero, so elimination can start only after
  // exchanging the rows. The matrix is its own inverse.
  swap.Set(1, 0, 1);
  swap.Set(0, 1, 1);
  auto swapped = swap.Inverse();
  ASSERT_TRUE(swapped);
  EXPECT_TRUE(*swapped == swap);
}

}  // namespace

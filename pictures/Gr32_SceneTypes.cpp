/*
 * Edits and inverts the float matrices of the scene and maps points and rectangles with them in
 * 16.16 fixed point. A float matrix is converted once per call, after which the points are mapped
 * with integer arithmetic alone. Matrices are indexed [column][row], with the translation in
 * column 2.
 */
#include "pictures/Gr32_SceneTypes.h"

#include "pictures/GeometryTools.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Fixed additions wrap like the 32-bit arithmetic they stand for.
TFixed WrapAdd(TFixed a, TFixed b) {
  return static_cast<TFixed>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// Affine mapping only: the third row of FM is not read. With scale 2 (131072) and shift 10
// (655360), x = 1.5 (98304) gives 196608 + 655360 = 851968, which is 13.0.
TFixedPoint MapFixed(const TFixedPoint& p, const TFixedMatrix& FM) {
  return {WrapAdd(WrapAdd(FixedMul(FM[0][0], p.X), FixedMul(FM[1][0], p.Y)), FM[2][0]),
          WrapAdd(WrapAdd(FixedMul(FM[0][1], p.X), FixedMul(FM[1][1], p.Y)), FM[2][1])};
}

}  // namespace

void RotateMatrix(TFloatMatrix& M, TFloat Cx, TFloat Cy, TFloat Alpha) { RotateFloatMatrix(M, Alpha, Cx, Cy); }

void ScaleMatrix(TFloatMatrix& M, TFloat Sx, TFloat Sy) { ScaleFloatMatrix(M, Sx, Sy); }

void SkewMatrix(TFloatMatrix& M, TFloat Fx, TFloat Fy) {
  TFloatMatrix R = IdentityMatrix;
  // Fx moves x in proportion to y, and Fy moves y in proportion to x: Fx = 0.5 takes (0, 10) to
  // (5, 10).
  R[1][0] = Fx;
  R[0][1] = Fy;
  M = Mult(R, M);
}

void TranslateMatrix(TFloatMatrix& M, TFloat Dx, TFloat Dy) { TranslateFloatMatrix(M, Dx, Dy); }

void InvertMatrixCopy(const TFloatMatrix& Source, TFloatMatrix& Dest) {
  const TFloatMatrix& m = Source;
  // Cofactors of the plain 3 × 3 array: the inverse of the transposed array
  // is the transposed inverse, so the [column][row] layout needs no care.
  const double c00 = double(m[1][1]) * m[2][2] - double(m[1][2]) * m[2][1];
  const double c01 = double(m[1][2]) * m[2][0] - double(m[1][0]) * m[2][2];
  const double c02 = double(m[1][0]) * m[2][1] - double(m[1][1]) * m[2][0];
  const double det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
  // The negated comparison also catches a NaN determinant. Small scales count as singular too:
  // 0.003 on both axes gives 0.000009 and so the identity.
  if (!(std::abs(det) >= 1e-5)) {
    Dest = IdentityMatrix;
    return;
  }
  // Built apart from Dest, so Source and Dest may be the same matrix. For scale 2 and x shift 10
  // the determinant is 4, [0][0] becomes 2 / 4 = 0.5 and [2][0] becomes -20 / 4 = -5, undoing 2x +
  // 10.
  TFloatMatrix result{};
  result[0][0] = static_cast<TFloat>(c00 / det);
  result[1][0] = static_cast<TFloat>(c01 / det);
  result[2][0] = static_cast<TFloat>(c02 / det);
  result[0][1] = static_cast<TFloat>((double(m[0][2]) * m[2][1] - double(m[0][1]) * m[2][2]) / det);
  result[1][1] = static_cast<TFloat>((double(m[0][0]) * m[2][2] - double(m[0][2]) * m[2][0]) / det);
  result[2][1] = static_cast<TFloat>((double(m[0][1]) * m[2][0] - double(m[0][0]) * m[2][1]) / det);
  result[0][2] = static_cast<TFloat>((double(m[0][1]) * m[1][2] - double(m[0][2]) * m[1][1]) / det);
  result[1][2] = static_cast<TFloat>((double(m[0][2]) * m[1][0] - double(m[0][0]) * m[1][2]) / det);
  result[2][2] = static_cast<TFloat>((double(m[0][0]) * m[1][1] - double(m[0][1]) * m[1][0]) / det);
  Dest = result;
}

bool PtInFloatRect(const TFloatRect& R, const TFloatPoint& P) {
  // Half-open, so a point on the edge shared by two adjoining rectangles belongs to just one of
  // them, and an empty rectangle contains nothing.
  return R.Left <= P.X && P.X < R.Right && R.Top <= P.Y && P.Y < R.Bottom;
}

TFixed FloatToFixed(double value) {
  if (std::isnan(value)) return 0;
  const double scaled = std::nearbyint(value * 65536.0);
  // Clamping keeps the cast defined: 40000 scales to 2621440000, beyond 32 bits, and becomes
  // INT32_MAX.
  return static_cast<TFixed>(std::clamp(scaled, double(INT32_MIN), double(INT32_MAX)));
}

// The 64-bit product has 32 fraction bits and the shift drops 16 of them: 98304 * 131072 (1.5 * 2)
// gives 196608, or 3.0. The shift rounds down, so -1 times 1 gives -1, not 0.
TFixed FixedMul(TFixed a, TFixed b) {
  // C++20 shifts negative values arithmetically and narrows modulo 2^32.
  return static_cast<TFixed>((static_cast<std::int64_t>(a) * b) >> 16);
}

TFixedMatrix FixedMatrixOf(const TFloatMatrix& M) {
  TFixedMatrix result{};
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) result[c][r] = FloatToFixed(M[c][r]);
  return result;
}

void TransformPoints(const TArrayOfFixedPoint& Points, TArrayOfFixedPoint& Result, const TFloatMatrix& M) {
  TransformPointsFixed(Points, Result, FixedMatrixOf(M));
}

void TransformPointsFixed(const TArrayOfFixedPoint& Points, TArrayOfFixedPoint& Result, const TFixedMatrix& FM) {
  // Result may be Points itself.
  Result.resize(Points.size());
  // MapFixed returns a complete new point before the assignment, so mapping in place never mixes
  // old and new coordinates.
  for (std::size_t i = 0; i < Points.size(); ++i) Result[i] = MapFixed(Points[i], FM);
}

void TransformFixedPoints(TArrayOfFixedPoint& Points, const TFixedMatrix& FM) {
  for (TFixedPoint& p : Points) p = MapFixed(p, FM);
}

void TransformRectBounds(const TFixedRect& R, const TFixedMatrix& FM, TFixedRect& Result) {
  const TFixedPoint corners[4] = {MapFixed({R.Left, R.Top}, FM), MapFixed({R.Right, R.Top}, FM),
                                  MapFixed({R.Right, R.Bottom}, FM), MapFixed({R.Left, R.Bottom}, FM)};
  // Starts from a real corner and widens, which restores the edge order after mirroring: x from 1
  // to 3 scaled by -1 gives -3 to -1. Result is written last, so it may be R itself.
  TFixedRect bounds{corners[0].X, corners[0].Y, corners[0].X, corners[0].Y};
  for (const TFixedPoint& p : corners) {
    bounds.Left = std::min(bounds.Left, p.X);
    bounds.Right = std::max(bounds.Right, p.X);
    bounds.Top = std::min(bounds.Top, p.Y);
    bounds.Bottom = std::max(bounds.Bottom, p.Y);
  }
  Result = bounds;
}

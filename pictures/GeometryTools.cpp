/*
 * Extends transformation matrices step by step, boxes transformed rectangles in integers, shades
 * polygon outlines and adjusts plain rectangles. Each matrix step is multiplied in from the left,
 * so it acts after whatever the matrix already does. The functions keep no state between calls and
 * work on the matrix, rectangle, polygon or bitmap passed in.
 */
#include "pictures/GeometryTools.h"

#include "pictures/Bitmap32.h"
#include "pictures/Polygon32.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr double kDegToRad = 0.017453292519943295769;

std::int32_t ToInt32(double v) {
  // NaN passes through std::clamp unchanged, and converting it to an integer is undefined, so it
  // is caught first.
  if (std::isnan(v)) return 0;
  return static_cast<std::int32_t>(std::clamp(v, double(INT32_MIN), double(INT32_MAX)));
}

}  // namespace

void TranslateFloatMatrix(TFloatMatrix& M, TFloat Dx, TFloat Dy) {
  TFloatMatrix T = IdentityMatrix;
  T[2][0] = Dx;
  T[2][1] = Dy;
  // The order of the factors matters: on a matrix that scales by 2, a shift of 10 takes x = 3 to 3
  // * 2 + 10 = 16, where Mult(M, T) would give 26.
  M = Mult(T, M);
}

void ScaleFloatMatrix(TFloatMatrix& M, TFloat Sx, TFloat Sy) {
  TFloatMatrix S = IdentityMatrix;
  S[0][0] = Sx;
  S[1][1] = Sy;
  M = Mult(S, M);
}

void RotateFloatMatrix(TFloatMatrix& M, TFloat Alpha, TFloat Cx, TFloat Cy) {
  const bool aboutCentre = Cx != 0 || Cy != 0;
  // Brings the centre to the origin, since R turns about the origin; the last step moves it back.
  // For a centre of (0, 0) both shifts would be identities.
  if (aboutCentre) TranslateFloatMatrix(M, -Cx, -Cy);
  const double radians = static_cast<double>(Alpha) * kDegToRad;
  const auto c = static_cast<TFloat>(std::cos(radians)), s = static_cast<TFloat>(std::sin(radians));
  TFloatMatrix R = IdentityMatrix;
  R[0][0] = c;
  R[0][1] = -s;
  R[1][0] = s;
  R[1][1] = c;
  M = Mult(R, M);
  if (aboutCentre) TranslateFloatMatrix(M, Cx, Cy);
}

TRect TransformFloatRectBounds(const TFloatMatrix& M, const TFloatRect& FloatRect) {
  const TFloatPoint corners[4] = {Transform(M, FloatRect.Left, FloatRect.Top),
                                  Transform(M, FloatRect.Right, FloatRect.Top),
                                  Transform(M, FloatRect.Right, FloatRect.Bottom),
                                  Transform(M, FloatRect.Left, FloatRect.Bottom)};
  double left = corners[0].X, right = left, top = corners[0].Y, bottom = top;
  // A rotation or mirroring can make any corner the outermost one, so all four are compared.
  for (const TFloatPoint& p : corners) {
    left = std::min<double>(left, p.X);
    right = std::max<double>(right, p.X);
    top = std::min<double>(top, p.Y);
    bottom = std::max<double>(bottom, p.Y);
  }
  return Rect(ToInt32(std::floor(left)), ToInt32(std::floor(top)), ToInt32(std::ceil(right)),
              ToInt32(std::ceil(bottom)));
}

void EmbossPolygon(TBitmap32* Bitmap, TPolygon32& Polygon, std::int32_t Strength, double Angle) {
  if (!Bitmap) return;
  Polygon.BuildNormals();
  const double radians = Angle * kDegToRad;
  const auto lx = static_cast<std::int64_t>(std::nearbyint(std::cos(radians) * 256));
  // Negated because y grows downwards on the screen while Angle counts counter-clockwise.
  const auto ly = -static_cast<std::int64_t>(std::nearbyint(std::sin(radians) * 256));
  const TArrayOfArrayOfFixedPoint& points = Polygon.Points();
  const TArrayOfArrayOfFixedPoint& normals = Polygon.Normals();
  for (std::size_t contour = 0; contour < points.size() && contour < normals.size(); ++contour) {
    const TArrayOfFixedPoint& p = points[contour];
    const TArrayOfFixedPoint& n = normals[contour];
    if (n.size() <= 2 || p.size() < n.size()) continue;
    // Edge i runs from point i to point i + 1; the closing edge back to point 0.
    const std::size_t edges = Polygon.Closed ? p.size() : p.size() - 1;
    Bitmap->MoveToX(p[0].X, p[0].Y);
    for (std::size_t i = 0; i < edges; ++i) {
      // With light at angle 0 (lx = 256, ly = 0), a normal of (65536, 0) gives 65536 / 256 = 256,
      // and Strength 50 makes that 128: black at alpha 128. At Strength 100 the 256 is cut to 255
      // below.
      const std::int64_t e =
          ((n[i].X * lx) / 256 + (n[i].Y * ly) / 256) / 256 * static_cast<std::int64_t>(Strength) / 100;
      const auto alpha = static_cast<std::uint8_t>(std::min<std::int64_t>(255, std::llabs(e)));
      Bitmap->SetPenColor(SetAlpha(e < 0 ? clWhite32 : clBlack32, alpha));
      const TFixedPoint& to = p[(i + 1) % p.size()];
      Bitmap->LineToXS(to.X, to.Y);
    }
  }
}

std::int32_t AbsRectHeight(const TRect& R) {
  // Subtracting in 64 bits keeps extreme edges from overflowing; an upside-down rectangle (top 10,
  // bottom 4) still gives 6.
  return static_cast<std::int32_t>(std::min<std::int64_t>(
      std::llabs(static_cast<std::int64_t>(R.Bottom) - R.Top), INT32_MAX));
}

void OffsetRectBy(TRect& R, std::int32_t Dx, std::int32_t Dy) {
  // Wraps like the 32-bit arithmetic of TRect rather than overflow.
  auto add = [](std::int32_t& v, std::int32_t d) {
    v = static_cast<std::int32_t>(static_cast<std::uint32_t>(v) + static_cast<std::uint32_t>(d));
  };
  add(R.Left, Dx);
  add(R.Right, Dx);
  add(R.Top, Dy);
  add(R.Bottom, Dy);
}

#pragma once
// Geometry for drawing: building transformation matrices, the bounds of a
// transformed rectangle, embossed polygon outlines and small rectangle helpers.

#include "framework/vcl/Types.h"
#include "pictures/FloatMatrix.h"

#include <cstdint>

class TBitmap32;
class TPolygon32;

// M := T · M, T the identity carrying (dx, dy) in [2][0], [2][1].
void TranslateFloatMatrix(TFloatMatrix& M, TFloat Dx, TFloat Dy);
// M := S · M, S the identity carrying (sx, sy) in [0][0], [1][1].
void ScaleFloatMatrix(TFloatMatrix& M, TFloat Sx, TFloat Sy);
// M := R · M with R = [cos, −sin; sin, cos] (R[0][1] = −sin) for Alpha in
// degrees, about the centre (Cx, Cy) when that is not the origin.
void RotateFloatMatrix(TFloatMatrix& M, TFloat Alpha, TFloat Cx, TFloat Cy);

// The integer rectangle around the four transformed corners: left and top
// rounded down, right and bottom up (kept within the 32-bit range).
TRect TransformFloatRectBounds(const TFloatMatrix& M, const TFloatRect& FloatRect);

// The polygon's outline with each edge shaded by its normal (TPolygon32's
// normals) against the light direction: Angle degrees, counter-clockwise on
// the screen. An edge whose normal points against the light is drawn white,
// one whose normal points with it black, with an alpha of the dot product
// scaled by Strength percent (at most 255). Rebuilds the polygon's normals;
// contours of fewer than 3 points are skipped; a closed polygon also gets
// its closing edges. The pen ends in the last edge's colour.
void EmbossPolygon(TBitmap32* Bitmap, TPolygon32& Polygon, std::int32_t Strength, double Angle);

// |bottom − top|.
std::int32_t AbsRectHeight(const TRect& R);
void OffsetRectBy(TRect& R, std::int32_t Dx, std::int32_t Dy);

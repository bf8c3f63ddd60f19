#pragma once
// The small geometry toolkit of the scene graph, the layout editors and the
// vector text: building affine transformations on 3 × 3 single-precision
// matrices (FloatMatrix.h), inverting them, a point-in-rectangle test, and
// mapping fixed-point points and rectangles through a matrix.
//
// Every builder replaces M by R · M for its elementary matrix R, so the new
// step acts after everything M already did.

#include "framework/Bitmap32Types.h"
#include "pictures/FloatMatrix.h"

#include <array>

// The same layout as TFloatMatrix with 16.16 fixed-point entries.
using TFixedMatrix = std::array<std::array<TFixed, 3>, 3>;

// Alpha in degrees, about (Cx, Cy) when that is not the origin.
void RotateMatrix(TFloatMatrix& M, TFloat Cx, TFloat Cy, TFloat Alpha);
void ScaleMatrix(TFloatMatrix& M, TFloat Sx, TFloat Sy);
// R[1][0] = Fx, R[0][1] = Fy.
void SkewMatrix(TFloatMatrix& M, TFloat Fx, TFloat Fy);
void TranslateMatrix(TFloatMatrix& M, TFloat Dx, TFloat Dy);

// Dest is the inverse of Source; a matrix whose determinant is below 1e-5
// in magnitude inverts to the identity.
void InvertMatrixCopy(const TFloatMatrix& Source, TFloatMatrix& Dest);

// Left and top edges inside, right and bottom edges outside.
bool PtInFloatRect(const TFloatRect& R, const TFloatPoint& P);

// Float to 16.16 fixed, rounded half to even; values beyond the fixed range
// are held at its ends and NaN gives 0.
TFixed FloatToFixed(double value);
// The product of two fixed values: the 64-bit product shifted right by 16,
// kept to 32 bits.
TFixed FixedMul(TFixed a, TFixed b);
// Every entry converted with FloatToFixed.
TFixedMatrix FixedMatrixOf(const TFloatMatrix& M);

// Result gets Points mapped by M (its six affine entries made fixed).
void TransformPoints(const TArrayOfFixedPoint& Points, TArrayOfFixedPoint& Result, const TFloatMatrix& M);
void TransformPointsFixed(const TArrayOfFixedPoint& Points, TArrayOfFixedPoint& Result, const TFixedMatrix& FM);
// In place.
void TransformFixedPoints(TArrayOfFixedPoint& Points, const TFixedMatrix& FM);
// The least and greatest x and y of the four mapped corners.
void TransformRectBounds(const TFixedRect& R, const TFixedMatrix& FM, TFixedRect& Result);

#pragma once
// 3 × 3 single-precision transformation matrices, indexed [column][row]: a
// point (x, y) maps to (M[0][0]·x + M[1][0]·y + M[2][0],
// M[0][1]·x + M[1][1]·y + M[2][1]), so a translation sits in [2][0] and [2][1].

#include "framework/Bitmap32Types.h"

#include <array>

using TFloatMatrix = std::array<std::array<TFloat, 3>, 3>;

inline constexpr TFloatMatrix IdentityMatrix = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

// The product M1 · M2: transforming by it transforms by M2 first, then by M1.
TFloatMatrix Mult(const TFloatMatrix& M1, const TFloatMatrix& M2);

// The point (x, y, 1) transformed; the third row is not looked at.
TFloatPoint Transform(const TFloatMatrix& M, TFloat x, TFloat y);

/*
 * Multiplies transformation matrices and applies one to a point, without dividing by a third
 * coordinate.
 */
#include "pictures/FloatMatrix.h"

TFloatMatrix Mult(const TFloatMatrix& M1, const TFloatMatrix& M2) {
  // A separate result lets M1 and M2 be the same matrix.
  TFloatMatrix result{};
  for (int column = 0; column < 3; ++column)
    for (int row = 0; row < 3; ++row)
      result[column][row] =
          M1[0][row] * M2[column][0] + M1[1][row] * M2[column][1] + M1[2][row] * M2[column][2];
  return result;
}

TFloatPoint Transform(const TFloatMatrix& M, TFloat x, TFloat y) {
  return {M[0][0] * x + M[1][0] * y + M[2][0], M[0][1] * x + M[1][1] * y + M[2][1]};
}

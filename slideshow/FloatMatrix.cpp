/*
 * Holds the 4×4 transforms and a matrix of any size with aligned rows. The transforms treat points
 * as rows multiplied from the left, so the translation stands in row 3 and products are read in
 * that order. The sized matrix sets up band matrices, multiplies, and inverts by row operations on
 * a copy.
 */
#include "slideshow/FloatMatrix.h"

#include "platform/Exception.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

namespace {
// 16 bytes are four floats. Allocation and TAlignedDelete have to name the same alignment.
constexpr std::align_val_t kMatrixAlignment{16};
// An absolute bound, not one relative to the size of the entries: a pivot below it makes Inverse
// give up.
constexpr float kSingularPivot = 1e-5f;

// The determinant of the 3×3 minor of m without row r and column c.
float Minor3x3(const TMatrix4x4& m, int r, int c) {
  // The indices that remain: r = 1 gives rows 0, 2, 3.
  int rows[3];
  int cols[3];
  for (int i = 0, k = 0; i < 4; ++i)
    if (i != r) rows[k++] = i;
  for (int i = 0, k = 0; i < 4; ++i)
    if (i != c) cols[k++] = i;
  auto e = [&](int i, int j) { return m[rows[i]][cols[j]]; };
  return e(0, 0) * (e(1, 1) * e(2, 2) - e(1, 2) * e(2, 1)) - e(0, 1) * (e(1, 0) * e(2, 2) - e(1, 2) * e(2, 0)) +
         e(0, 2) * (e(1, 0) * e(2, 1) - e(1, 1) * e(2, 0));
}

float Cofactor(const TMatrix4x4& m, int r, int c) {
  const float minor = Minor3x3(m, r, c);
  return (r + c) % 2 == 0 ? minor : -minor;
}

// A point at the centre goes to the origin, is left there by the rotation and comes back to its
// place; that is what makes it the fixed point.
TMatrix4x4 AroundCentre(const TMatrix4x4& rotation, const TVector3f& centre) {
  if (centre == TVector3f{}) return rotation;
  const TMatrix4x4 toOrigin = MakeTranslationMatrix(-centre.X, -centre.Y, -centre.Z);
  const TMatrix4x4 back = MatrixInverse4x4(toOrigin);
  // toOrigin × rotation × back: to the origin first, rotated, moved back.
  return MatrixMultiply4x4(back, MatrixMultiply4x4(rotation, toOrigin));
}
}  // namespace

TMatrix4x4 IdentityMatrix4x4() {
  TMatrix4x4 m{};
  for (int i = 0; i < 4; ++i) m[i][i] = 1;
  return m;
}

// Gives b × a, so with row points b acts first and a second. With a moving x by 3 and b scaling by
// 2, x = 1 becomes 1 * 2 + 3 = 5; the arguments swapped give (1 + 3) * 2 = 8.
TMatrix4x4 MatrixMultiply4x4(const TMatrix4x4& a, const TMatrix4x4& b) {
  TMatrix4x4 result{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float sum = 0;
      for (int k = 0; k < 4; ++k) sum += b[i][k] * a[k][j];
      result[i][j] = sum;
    }
  return result;
}

// The point counts as (X, Y, Z, 1), which adds row 3 once. Column 3 is not read and nothing is
// divided by w, so m has to be affine.
TVector3f MatrixTransformPoint(const TMatrix4x4& m, const TVector3f& p) {
  return {p.X * m[0][0] + p.Y * m[1][0] + p.Z * m[2][0] + m[3][0],
          p.X * m[0][1] + p.Y * m[1][1] + p.Z * m[2][1] + m[3][1],
          p.X * m[0][2] + p.Y * m[1][2] + p.Z * m[2][2] + m[3][2]};
}

// Expands along row 0 with the same cofactors the inverse uses.
float MatrixDeterminant4x4(const TMatrix4x4& m) {
  float det = 0;
  for (int c = 0; c < 4; ++c) det += m[0][c] * Cofactor(m, 0, c);
  return det;
}

// Needs a determinant other than 0, as the result is divided by it.
TMatrix4x4 MatrixInverse4x4(const TMatrix4x4& m) {
  TMatrix4x4 adjugate{};
  // The indices are swapped on storing, because the adjugate is the transposed matrix of
  // cofactors.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) adjugate[c][r] = Cofactor(m, r, c);
  return MatrixScale4x4(adjugate, 1.0f / MatrixDeterminant4x4(m));
}

TMatrix4x4 MatrixScale4x4(const TMatrix4x4& m, float factor) {
  TMatrix4x4 result = m;
  for (auto& row : result)
    for (float& value : row) value *= factor;
  return result;
}

TMatrix4x4 MakeTranslationMatrix(float x, float y, float z) {
  TMatrix4x4 m = IdentityMatrix4x4();
  m[3][0] = x;
  m[3][1] = y;
  m[3][2] = z;
  return m;
}

TMatrix4x4 MakeScaleMatrix(float x, float y, float z) {
  TMatrix4x4 m = IdentityMatrix4x4();
  m[0][0] = x;
  m[1][1] = y;
  m[2][2] = z;
  return m;
}

// angle is in radians, as for the other axes. A quarter turn takes (0, 1, 0) to (0, 0, 1).
TMatrix4x4 MakeXRotationMatrix(float angle, const TVector3f& centre) {
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  TMatrix4x4 m = IdentityMatrix4x4();
  m[1] = {0, c, s, 0};
  m[2] = {0, -s, c, 0};
  return AroundCentre(m, centre);
}

// A quarter turn takes (0, 0, 1) to (1, 0, 0), which is why the minus sign stands in row 0 here.
TMatrix4x4 MakeYRotationMatrix(float angle, const TVector3f& centre) {
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  TMatrix4x4 m = IdentityMatrix4x4();
  m[0] = {c, 0, -s, 0};
  m[2] = {s, 0, c, 0};
  return AroundCentre(m, centre);
}

// A quarter turn takes (1, 0, 0) to (0, 1, 0).
TMatrix4x4 MakeZRotationMatrix(float angle, const TVector3f& centre) {
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  TMatrix4x4 m = IdentityMatrix4x4();
  m[0] = {c, s, 0, 0};
  m[1] = {-s, c, 0, 0};
  return AroundCentre(m, centre);
}

// Since the second factor acts first, points are turned about Z, then Y, then X, each time about
// the same pivot. Another order gives another result.
void MakeEulerRotationMatrix(const TVector3f& pivot, TMatrix4x4& matrix, float angleX, float angleY, float angleZ) {
  const TMatrix4x4 zy = MatrixMultiply4x4(MakeYRotationMatrix(angleY, pivot), MakeZRotationMatrix(angleZ, pivot));
  matrix = MatrixMultiply4x4(MakeXRotationMatrix(angleX, pivot), zy);
}

// TAlignedFloatMatrix

void TAlignedFloatMatrix::TAlignedDelete::operator()(float* data) const {
  ::operator delete[](data, kMatrixAlignment);
}

TAlignedFloatMatrix& TAlignedFloatMatrix::operator=(const TAlignedFloatMatrix& other) {
  if (this != &other) CopyFrom(other);
  return *this;
}

// Leaves every element 0, also when the size stays the same and the block is reused. Negative
// sizes count as 0.
void TAlignedFloatMatrix::SetSize(int cols, int rows) {
  cols = std::max(cols, 0);
  rows = std::max(rows, 0);
  if (cols != FCols || rows != FRows || (!FData && cols * rows > 0)) {
    // Rounds up to a multiple of four, so 5 columns take 8 floats and each row starts on a 16-byte
    // boundary.
    const int stride = (cols + 3) / 4 * 4;
    const std::size_t count = static_cast<std::size_t>(stride) * static_cast<std::size_t>(rows);
    // The new block is fetched before the old one is dropped and the sizes follow after, so a
    // failed allocation leaves the matrix as it was.
    FData.reset(count > 0 ? static_cast<float*>(::operator new[](count * sizeof(float), kMatrixAlignment)) : nullptr);
    FCols = cols;
    FRows = rows;
    FStride = stride;
  }
  Clear();
}

void TAlignedFloatMatrix::Clear() {
  if (FData) std::memset(FData.get(), 0, static_cast<std::size_t>(FStride) * FRows * sizeof(float));
}

void TAlignedFloatMatrix::Identity() {
  Clear();
  // In a matrix that is not square the diagonal ends at the shorter side.
  for (int i = 0; i < std::min(FCols, FRows); ++i) Set(i, i, 1);
}

void TAlignedFloatMatrix::CopyFrom(const TAlignedFloatMatrix& other) {
  if (this == &other) return;
  SetSize(other.FCols, other.FRows);
  // Equal sizes give equal strides, so the block can be copied whole, padding included.
  if (FData) std::memcpy(FData.get(), other.FData.get(), static_cast<std::size_t>(FStride) * FRows * sizeof(float));
}

void TAlignedFloatMatrix::SwapRows(int a, int b) {
  if (a == b) return;
  for (int c = 0; c < FCols; ++c) std::swap(FData[Offset(c, a)], FData[Offset(c, b)]);
}

void TAlignedFloatMatrix::AddRowMultiple(int dest, int source, float factor) {
  for (int c = 0; c < FCols; ++c) FData[Offset(c, dest)] += factor * FData[Offset(c, source)];
}

void TAlignedFloatMatrix::DivideRow(int row, float value) {
  for (int c = 0; c < FCols; ++c) FData[Offset(c, row)] /= value;
}

std::unique_ptr<TAlignedFloatMatrix> TAlignedFloatMatrix::Multiply(const TAlignedFloatMatrix& other) const {
  // Each row of this is paired with a column of other, so they must be of equal length. 2 rows by
  // 3 columns times 3 rows by 4 columns gives 2 rows by 4 columns.
  if (FCols != other.FRows) throw Exception("Die Matrizen passen nicht zueinander");
  auto result = std::make_unique<TAlignedFloatMatrix>(other.FCols, FRows);
  for (int row = 0; row < FRows; ++row)
    for (int col = 0; col < other.FCols; ++col) {
      float sum = 0;
      for (int k = 0; k < FCols; ++k) sum += Get(k, row) * other.Get(col, k);
      result->Set(col, row, sum);
    }
  return result;
}

// Builds a band matrix with 4 on the diagonal and 1 beside it; natural ends put 2 into both
// corners. Size 3 then has the rows 2 1 0, 1 4 1 and 0 1 2. With size 1 both corners are the same
// element.
void TAlignedFloatMatrix::SetupEndConditions(int size, bool naturalEnds) {
  SetSize(size, size);
  for (int i = 0; i < size; ++i) {
    Set(i, i, 4);
    if (i > 0) Set(i - 1, i, 1);
    if (i + 1 < size) Set(i + 1, i, 1);
  }
  if (size > 0) {
    const float corner = naturalEnds ? 2 : 4;
    Set(0, 0, corner);
    Set(size - 1, size - 1, corner);
  }
}

// Gauss-Jordan elimination: the row operations that turn work into the identity turn the identity
// in result into the inverse. Gives nullptr for a matrix that is empty, not square or singular by
// kSingularPivot.
std::unique_ptr<TAlignedFloatMatrix> TAlignedFloatMatrix::Inverse() const {
  if (FCols != FRows || FCols == 0) return nullptr;
  const int n = FCols;
  bool allZero = true;
  for (int row = 0; row < n && allZero; ++row)
    for (int col = 0; col < n; ++col)
      if (Get(col, row) != 0) {
        allZero = false;
        break;
      }
  if (allZero) return nullptr;

  TAlignedFloatMatrix work(*this);
  auto result = std::make_unique<TAlignedFloatMatrix>(n, n);
  result->Identity();
  // Forward: the largest pivot at or below the diagonal comes up, the rows
  // below are cleared.
  for (int col = 0; col < n; ++col) {
    // Dividing by the largest entry keeps the factors at 1 or below in size, which limits the
    // growth of rounding errors.
    int pivot = col;
    for (int row = col + 1; row < n; ++row)
      if (std::fabs(work.Get(col, row)) > std::fabs(work.Get(col, pivot))) pivot = row;
    work.SwapRows(col, pivot);
    // Every operation on work has to be repeated on result, or the two no longer belong together.
    result->SwapRows(col, pivot);
    const float diagonal = work.Get(col, col);
    if (std::fabs(diagonal) < kSingularPivot) return nullptr;
    for (int row = col + 1; row < n; ++row) {
      // With 2 on the diagonal and 4 below it the factor is -2, and 4 + -2 * 2 clears the entry.
      const float factor = -work.Get(col, row) / diagonal;
      work.AddRowMultiple(row, col, factor);
      result->AddRowMultiple(row, col, factor);
    }
  }
  for (int row = 0; row < n; ++row) {
    const float diagonal = work.Get(row, row);
    if (std::fabs(diagonal) < kSingularPivot) return nullptr;
    // Makes the diagonal 1, so the backward step needs no division.
    work.DivideRow(row, diagonal);
    result->DivideRow(row, diagonal);
  }
  // Backward: from the last column, the rows above are cleared.
  for (int col = n - 1; col > 0; --col)
    for (int row = col - 1; row >= 0; --row) {
      const float factor = -work.Get(col, row);
      work.AddRowMultiple(row, col, factor);
      result->AddRowMultiple(row, col, factor);
    }
  return result;
}

// Compares the elements exactly, without tolerance, and leaves out the padding. A matrix that
// holds a NaN is not equal even to itself.
bool TAlignedFloatMatrix::operator==(const TAlignedFloatMatrix& other) const {
  if (FCols != other.FCols || FRows != other.FRows) return false;
  for (int row = 0; row < FRows; ++row)
    for (int col = 0; col < FCols; ++col)
      if (Get(col, row) != other.Get(col, row)) return false;
  return true;
}

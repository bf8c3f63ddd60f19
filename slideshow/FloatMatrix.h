#pragma once
// Float matrices of the time curves: 4×4 matrices that move, scale and
// rotate whole paths, and a general matrix of singles with a Gauss–Jordan
// inverse.
//
// The 4×4 matrices are row-major; a point is the row vector (x, y, z, 1)
// multiplied from the left, so the translation sits in the fourth row.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

using TMatrix4x4 = std::array<std::array<float, 4>, 4>;

struct TVector3f {
  float X = 0;
  float Y = 0;
  float Z = 0;

  bool operator==(const TVector3f&) const = default;
};

TMatrix4x4 IdentityMatrix4x4();
// B × A: a point transformed by the result goes through B first, then A.
TMatrix4x4 MatrixMultiply4x4(const TMatrix4x4& a, const TMatrix4x4& b);
// (x, y, z, 1) × m, without the fourth column.
TVector3f MatrixTransformPoint(const TMatrix4x4& m, const TVector3f& point);
float MatrixDeterminant4x4(const TMatrix4x4& m);
// The adjugate divided by the determinant; callers pass invertible matrices.
TMatrix4x4 MatrixInverse4x4(const TMatrix4x4& m);
// Every element times the factor.
TMatrix4x4 MatrixScale4x4(const TMatrix4x4& m, float factor);

TMatrix4x4 MakeTranslationMatrix(float x, float y, float z);
TMatrix4x4 MakeScaleMatrix(float x, float y, float z);
// Rotations by an angle in radians around a centre.
TMatrix4x4 MakeXRotationMatrix(float angle, const TVector3f& centre = {});
TMatrix4x4 MakeYRotationMatrix(float angle, const TVector3f& centre = {});
TMatrix4x4 MakeZRotationMatrix(float angle, const TVector3f& centre = {});
// About Z, then about Y, then about X, each around the pivot.
void MakeEulerRotationMatrix(const TVector3f& pivot, TMatrix4x4& matrix, float angleX, float angleY, float angleZ);

// A Cols × Rows matrix of singles. Rows are padded to a multiple of four
// singles and the data starts on a 16-byte boundary; element (col, row)
// lies at row × stride + col.
class TAlignedFloatMatrix {
public:
  TAlignedFloatMatrix() = default;
  TAlignedFloatMatrix(int cols, int rows) { SetSize(cols, rows); }
  TAlignedFloatMatrix(const TAlignedFloatMatrix& other) { CopyFrom(other); }
  TAlignedFloatMatrix& operator=(const TAlignedFloatMatrix& other);
  TAlignedFloatMatrix(TAlignedFloatMatrix&&) noexcept = default;
  TAlignedFloatMatrix& operator=(TAlignedFloatMatrix&&) noexcept = default;

  int Cols() const { return FCols; }
  int Rows() const { return FRows; }
  int Stride() const { return FStride; }
  const float* Data() const { return FData.get(); }

  // Reallocates only when the size changes, then zeroes every element.
  // Negative sizes count as 0.
  void SetSize(int cols, int rows);
  float Get(int col, int row) const { return FData[Offset(col, row)]; }
  void Set(int col, int row, float value) { FData[Offset(col, row)] = value; }
  void Clear();
  // 1 where col = row, 0 elsewhere.
  void Identity();
  void CopyFrom(const TAlignedFloatMatrix& other);
  void SwapRows(int a, int b);
  // Row dest += factor × row source.
  void AddRowMultiple(int dest, int source, float factor);
  void DivideRow(int row, float value);
  // this × other: other's columns, this matrix's rows. Raises when this
  // matrix's columns do not match other's rows.
  std::unique_ptr<TAlignedFloatMatrix> Multiply(const TAlignedFloatMatrix& other) const;
  // The size × size matrix of the spline end conditions: 4 on the diagonal,
  // 1 beside it, and 2 (natural ends) or 4 in the diagonal's two corners.
  void SetupEndConditions(int size, bool naturalEnds);
  // Gauss–Jordan with partial pivoting; nullptr for a singular or
  // non-square matrix (a pivot below 1e-5 in magnitude counts as singular).
  std::unique_ptr<TAlignedFloatMatrix> Inverse() const;

  bool operator==(const TAlignedFloatMatrix& other) const;

private:
  struct TAlignedDelete {
    void operator()(float* data) const;
  };

  std::size_t Offset(int col, int row) const {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(FStride) + static_cast<std::size_t>(col);
  }

  int FCols = 0;
  int FRows = 0;
  int FStride = 0;
  std::unique_ptr<float[], TAlignedDelete> FData;
};

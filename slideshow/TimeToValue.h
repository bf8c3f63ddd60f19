#pragma once
// Time curves: a sorted list of keys that maps a time in milliseconds to a
// value. Between two keys the value follows a straight line (both keys hard)
// or a cubic Bézier whose tangents come from the neighbouring keys. Before
// the first key the curve holds the first key's value, after the last key
// the last key's value.
//
// Three kinds exist: integer values (volume and transparency curves), 2-D
// points, and rectangles with an angle (the movement paths of pictures and
// texts, in a path space of 1,000,000 × 1,000,000 units). A rectangle key
// may inherit its size: Width -1 takes the size of the nearest earlier key
// with a size of its own, -2 that of the first key.
//
// A curve owns its keys; keys handed out by Evaluate and CloneKey belong to
// the caller. Interpolation works in single precision and truncates toward
// zero, like the stored data of the program that wrote it.
//
// Stored form (inside the owner's data): int32 key count n; when n > 0 the
// class name of the keys, then n key records. Keys of a curve read from
// outside are accepted only when their class derives from the curve's own
// key class; the count is bounded by the bytes of the enclosing block, and
// reading stops at the first key that does not read.
//
// Curves belong to the main thread.

#include "framework/RectTools.h"
#include "framework/vcl/OwnedObject.h"
#include "framework/vcl/Persistent.h"
#include "framework/vcl/Types.h"
#include "slideshow/FloatMatrix.h"

#include <cstdint>
#include <vector>

class TOrvStream;
class TTimeToVector2DValue;
class TTimeToRectValue;

// The width and height of the path space of point and rectangle curves.
inline constexpr std::int32_t PathReferenceSize = 1000000;
// The smallest size the edge setters leave a rectangle key.
inline constexpr std::int32_t MinRectKeySize = 1000;

// Edge types of keys: the segment starting at a key is smooth or hard.
// Other values come only from foreign data and count as smooth.
inline constexpr std::uint8_t etSmooth = 0;
inline constexpr std::uint8_t etHard = 1;

// Where FindSegment found a time.
inline constexpr int spInside = 0;
inline constexpr int spBefore = 1;
inline constexpr int spAfter = 2;

// Size codes of rectangle keys.
inline constexpr std::int32_t rsInheritPrevious = -1;
inline constexpr std::int32_t rsInheritFirst = -2;

class TTimeValue : public TPersistent {
  BV_CLASS(TTimeValue, TPersistent)
public:
  TTimeValue() = default;

  // AssignKey for a key source; anything else raises like the base.
  void Assign(TPersistent* source) override;

  // The key's record. Both answer false on a stream error and never raise;
  // reading never goes past the block being read.
  virtual bool SaveToStream(TOrvStream* stream);
  virtual bool LoadFromStream(TOrvStream* stream);
  // Copies Time and EdgeType; each descendant copies its own fields when the
  // source is of its class or a descendant.
  virtual void AssignKey(const TTimeValue* source);

  bool IsHard() const { return EdgeType == etHard; }

  std::int32_t Time = -1;
  std::uint8_t EdgeType = etSmooth;
};

class TTimeIntegerValue : public TTimeValue {
  BV_CLASS(TTimeIntegerValue, TTimeValue)
public:
  TTimeIntegerValue() = default;

  bool SaveToStream(TOrvStream* stream) override;
  bool LoadFromStream(TOrvStream* stream) override;
  void AssignKey(const TTimeValue* source) override;

  std::int32_t Value = 0;
};

class TTimeVector2DValue : public TTimeValue {
  BV_CLASS(TTimeVector2DValue, TTimeValue)
public:
  TTimeVector2DValue() = default;

  bool SaveToStream(TOrvStream* stream) override;
  bool LoadFromStream(TOrvStream* stream) override;
  void AssignKey(const TTimeValue* source) override;

  std::int32_t X = 0;
  std::int32_t Y = 0;
};

// A rectangle of Width × Height centred on X, Y, turned by Angle degrees.
class TTimeRectValue : public TTimeVector2DValue {
  BV_CLASS(TTimeRectValue, TTimeVector2DValue)
public:
  TTimeRectValue() = default;

  // After the point: one sub-chunk with Width, Height, KeyFlag and Angle.
  // Older data end after KeyFlag; Angle then reads as 0.
  bool SaveToStream(TOrvStream* stream) override;
  bool LoadFromStream(TOrvStream* stream) override;
  void AssignKey(const TTimeValue* source) override;

  // The rectangle relative to the curve's reference size. Without
  // useInherited, or with a Width other than -1, the key's own fields
  // (X ± Width/2, Y ± Height/2). Otherwise the size of the previous key's
  // relative rectangle centred on this key's point; the first key (or a key
  // the curve does not hold) gives its point. A nil curve counts as one of
  // the reference size.
  virtual void GetRelativeRect(const TTimeToVector2DValue* curve, bool useInherited, TDoubleRect& rect) const;

  // The edges from the key's own fields: X - Width div 2 and so on.
  std::int32_t GetLeft() const;
  std::int32_t GetRight() const;
  std::int32_t GetTop() const;
  std::int32_t GetBottom() const;
  // Move one edge to value and keep the opposite edge where it is; the size
  // never falls below MinRectKeySize. A key that inherits its size (-1 on
  // the axis) only moves its centre coordinate to value.
  void SetLeft(std::int32_t value);
  void SetRight(std::int32_t value);
  void SetTop(std::int32_t value);
  void SetBottom(std::int32_t value);

  std::int32_t Width = 0;
  std::int32_t Height = 0;
  float Angle = 0;
  // Kept with the key; no curve operation reads it.
  std::uint8_t KeyFlag = 1;
};

// A new key of the key's own class with the same fields.
TOwnedObject<TTimeValue> CloneTimeValue(const TTimeValue* key);

// The keys around one segment while walking a curve with FirstSegment and
// NextSegment. Kind 1: both ends hard.
struct TSegmentCursor {
  TTimeValue* Prev = nullptr;
  TTimeValue* Cur = nullptr;
  TTimeValue* Next = nullptr;
  TTimeValue* NextNext = nullptr;
  int Index = -1;
  int Kind = 1;
};

class TTimeToValue : public TObject {
  BV_CLASS(TTimeToValue, TObject)
public:
  TTimeToValue();
  TTimeToValue(const TTimeToValue&) = delete;
  TTimeToValue& operator=(const TTimeToValue&) = delete;

  // The class every key of this curve derives from.
  virtual const TClass* KeyClass() const { return ClassOf<TTimeValue>(); }

  // A new key between cur and next at fraction t.
  virtual TOwnedObject<TTimeValue> InterpolateLinear(const TTimeValue* cur, const TTimeValue* next, float t) = 0;
  // A new key on the cubic segment from cur to next.
  virtual TOwnedObject<TTimeValue> InterpolateSmooth(const TTimeValue* prev, const TTimeValue* cur,
                                                     const TTimeValue* next, const TTimeValue* nextNext,
                                                     float tensionIn, float tensionOut, float t) = 0;
  virtual TOwnedObject<TTimeValue> CloneKey(const TTimeValue* key);
  // Limits the key's value to the curve's bounds.
  virtual void ClampKey(TTimeValue* key) = 0;

  // Never raise; false on a stream error. Reading also fails for a key
  // class that is not registered or does not fit this curve, a count larger
  // than the block can hold, and a key that does not read; the keys read
  // until then stay. The key read at index i replaces the key held there,
  // keys beyond the count stay: read into a new or cleared curve. Keys read
  // keep their stored order.
  virtual bool SaveToStream(TOrvStream* stream);
  virtual bool LoadFromStream(TOrvStream* stream);

  // Replaces the keys by copies of source's, sorted; descendants copy their
  // bounds when source is of their class. A source key of a class that does
  // not fit this curve is copied into a key of this curve's key class.
  virtual void Assign(const TTimeToValue* source);
  // Takes ownership and sorts. Raises EClassError (and frees the key) for a
  // key whose class does not derive from KeyClass().
  virtual void AddKey(TTimeValue* key);
  virtual int AddKeyIndex(TTimeValue* key);

  // The index of the segment-start key for t and where t lies (spInside,
  // spBefore the first key, spAfter the last). A key exactly at t wins, the
  // first of several.
  virtual int FindSegment(std::int32_t t, int& position) const;
  virtual int FindKeyIndex(std::int32_t t) const;
  virtual int IndexOfKey(const TTimeValue* key) const;
  // The key at FindKeyIndex(t); nil for -1.
  virtual TTimeValue* GetKeyAt(std::int32_t t) const;
  // nil for an index out of range.
  virtual TTimeValue* GetKey(int index) const;
  // A new key holding the curve's value at t; nil without keys.
  virtual TOwnedObject<TTimeValue> Evaluate(std::int32_t t);
  // A new curve of this class with copies of the keys and bounds.
  virtual TOwnedObject<TTimeToValue> Clone() const;
  // Whether the curve stays constant between the two keys.
  virtual bool KeysEqual(int indexA, int indexB) const = 0;
  virtual std::int32_t ValueDifference(const TTimeValue* a, const TTimeValue* b) const = 0;
  // By Time, equal times keeping their order.
  virtual void SortKeys();
  // The distance from t to the nearest key around its segment; -1 when none.
  virtual std::int32_t GetNearestKeyDistance(std::int32_t t) const;
  // The last key's Time; 0 without keys.
  virtual std::int32_t GetEndTime() const;
  // Every Time becomes factor × Time rounded (halves to even); no re-sort.
  virtual void ScaleTimes(double factor);

  // Walk the segments: n keys give n segments, the last one from the last
  // key to itself. False when there is none (left).
  bool FirstSegment(TSegmentCursor& cursor) const;
  bool NextSegment(TSegmentCursor& cursor) const;
  // Until when the value stays as it is at t: -1 without keys or after the
  // last key, the first key's time before it, 0 when it changes now, else
  // the time of the segment's end key.
  std::int32_t GetConstantUntil(std::int32_t t) const;
  // (t - Time(i)) / (Time(i+1) - Time(i)); 0 for the last key, an index out
  // of range or two keys at the same time.
  float GetSegmentFraction(int index, std::int32_t t) const;

  int GetCount() const { return static_cast<int>(FKeys.size()); }
  void DeleteKey(int index);
  void ClearKeys();

  // Evaluated keys go through ClampKey.
  bool ClampEnabled = true;
  // The time of the last evaluation.
  float LastTime = 0;
  // The inverse of the natural 6×6 spline end-condition matrix; kept for
  // B-spline segments, which no curve evaluates. The same for every curve,
  // so all share one (each picture object has a curve).
  const TAlignedFloatMatrix& SplineMatrix;

protected:
  // The key at an index known to be valid.
  TTimeValue* KeyAt(int index) const { return FKeys[static_cast<std::size_t>(index)].get(); }
  // A new key of this curve's key class with source's fields as far as they fit.
  TOwnedObject<TTimeValue> ConvertKey(const TTimeValue* source) const;

private:
  std::vector<TOwnedObject<TTimeValue>> FKeys;
};

class TTimeToIntegerValue : public TTimeToValue {
  BV_CLASS(TTimeToIntegerValue, TTimeToValue)
public:
  TTimeToIntegerValue() = default;

  const TClass* KeyClass() const override { return ClassOf<TTimeIntegerValue>(); }
  TOwnedObject<TTimeValue> InterpolateLinear(const TTimeValue* cur, const TTimeValue* next, float t) override;
  TOwnedObject<TTimeValue> InterpolateSmooth(const TTimeValue* prev, const TTimeValue* cur, const TTimeValue* next,
                                             const TTimeValue* nextNext, float tensionIn, float tensionOut,
                                             float t) override;
  // Into MinValue..MaxValue unless the two are equal.
  void ClampKey(TTimeValue* key) override;
  void Assign(const TTimeToValue* source) override;
  bool KeysEqual(int indexA, int indexB) const override;
  std::int32_t ValueDifference(const TTimeValue* a, const TTimeValue* b) const override;

  // The value at t; 0 without keys.
  std::int32_t GetValueAt(std::int32_t t);

  std::int32_t MaxValue = 0;
  std::int32_t MinValue = 0;
};

class TTimeToVector2DValue : public TTimeToValue {
  BV_CLASS(TTimeToVector2DValue, TTimeToValue)
public:
  TTimeToVector2DValue() = default;

  const TClass* KeyClass() const override { return ClassOf<TTimeVector2DValue>(); }
  TOwnedObject<TTimeValue> InterpolateLinear(const TTimeValue* cur, const TTimeValue* next, float t) override;
  // The point on the cubic with both tensions 0.375 (the ones passed in
  // are for the descendants' sizes).
  TOwnedObject<TTimeValue> InterpolateSmooth(const TTimeValue* prev, const TTimeValue* cur, const TTimeValue* next,
                                             const TTimeValue* nextNext, float tensionIn, float tensionOut,
                                             float t) override;
  // Into MinX..MaxX and MinY..MaxY unless both ranges are empty.
  void ClampKey(TTimeValue* key) override;
  void Assign(const TTimeToValue* source) override;
  // Same point, both keys hard.
  bool KeysEqual(int indexA, int indexB) const override;
  std::int32_t ValueDifference(const TTimeValue*, const TTimeValue*) const override { return 0; }

  // The point at t in path units; 0, 0 without keys.
  void GetPointAt(std::int32_t t, TPoint& point);
  // The point at t scaled to an output of width × height pixels (truncated).
  void GetPixelPointAt(std::int32_t t, std::int32_t width, std::int32_t height, TPoint& point);
  // The key at an index scaled the same way; 0, 0 for an index out of range.
  void GetKeyPixelPoint(int index, std::int32_t width, std::int32_t height, TPoint& point) const;
  // Every key point (X, Y, 0) through the matrix, rounded.
  void Transform(const TMatrix4x4& matrix);

  // The output size last asked for.
  std::int32_t OutputWidth = 0;
  std::int32_t OutputHeight = 0;
  // The reference size of the path space and the upper clamp bounds.
  std::int32_t MaxX = PathReferenceSize;
  std::int32_t MaxY = PathReferenceSize;
  std::int32_t MinX = 0;
  std::int32_t MinY = 0;

protected:
  // x = trunc(X / MaxX × width), y likewise.
  TPoint ScaleToPixels(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) const;
};

class TTimeToRectValue : public TTimeToVector2DValue {
  BV_CLASS(TTimeToRectValue, TTimeToVector2DValue)
public:
  TTimeToRectValue() = default;

  const TClass* KeyClass() const override { return ClassOf<TTimeRectValue>(); }
  // The copy gets the key's effective size.
  TOwnedObject<TTimeValue> CloneKey(const TTimeValue* key) override;
  TOwnedObject<TTimeValue> InterpolateLinear(const TTimeValue* cur, const TTimeValue* next, float t) override;
  // The point with tensions 0.375, the effective sizes and the angle with
  // the tensions passed in.
  TOwnedObject<TTimeValue> InterpolateSmooth(const TTimeValue* prev, const TTimeValue* cur, const TTimeValue* next,
                                             const TTimeValue* nextNext, float tensionIn, float tensionOut,
                                             float t) override;
  // Same point, size and angle, both keys hard.
  bool KeysEqual(int indexA, int indexB) const override;

  // The key's effective size: its own, or for -1 that of the nearest
  // earlier key with a Width other than -1, for -2 that of the first key
  // (0, 0 when that has no positive Width); 0, 0 when nothing resolves.
  void GetKeySize(const TTimeValue* key, std::int32_t& width, std::int32_t& height) const;
  // The key's relative rectangle; a zero rectangle for an index out of range.
  void GetKeyRelativeRect(int index, bool useInherited, TDoubleRect& rect) const;
  bool HasAngles() const;
  // Two keys or more, and some key's effective size differs from the one before.
  bool SizeChanges() const;
  // The largest (smallest) width and height the path reaches and when: at
  // a key, or at the extreme of a smooth segment. All 0 without keys.
  void GetMaxSizes(std::int32_t& maxWidth, std::int32_t& timeOfMaxWidth, std::int32_t& maxHeight,
                   std::int32_t& timeOfMaxHeight) const;
  void GetMinSizes(std::int32_t& minWidth, std::int32_t& timeOfMinWidth, std::int32_t& minHeight,
                   std::int32_t& timeOfMinHeight) const;

private:
  struct TSize {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    bool operator==(const TSize&) const = default;
  };
  // The effective size of every key, in one pass.
  std::vector<TSize> EffectiveSizes() const;
  void GetExtremeSizes(bool largest, std::int32_t& width, std::int32_t& timeOfWidth, std::int32_t& height,
                       std::int32_t& timeOfHeight) const;
};

// The key's rectangle in path units, centred on its point: with its own
// positive size, else (useInherited and a curve) with its effective size,
// else the point.
void GetTimeRectBounds(const TTimeRectValue* key, bool useInherited, const TTimeToRectValue* curve, TRect& rect);
// The same rectangle scaled to an output of width × height pixels.
void GetTimeRectPixelRect(const TTimeRectValue* key, std::int32_t width, std::int32_t height, TRect& rect,
                          bool useInherited, const TTimeToRectValue* curve);

// Register the key classes by name (a stored curve names its key class) and
// take them out again. Registering twice is harmless.
void InitializeTimeToValue();
void FinalizeTimeToValue();

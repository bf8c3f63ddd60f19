/*
 * Keeps a list of keys in order of time and computes integer, point or rectangle values for
 * moments between them. Evaluate finds the segment around a time, asks the curve's class for a
 * linear blend when both ends are hard and for a cubic one otherwise, and hands the caller a new
 * key. Rectangle curves build on point curves and resolve inherited sizes before they blend. The
 * search relies on sorted keys, so adding and assigning sort the list. A stream names the key
 * class once, and that class must be registered before a curve is loaded.
 */
#include "slideshow/TimeToValue.h"

#include "framework/OrvStream.h"
#include "framework/vcl/ClassRegistry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

namespace {
// Smooth segments of point curves use this on both sides whatever the times of their keys, so the
// shape of a path depends on the key positions alone.
constexpr float kPathTension = 0.375f;
// The smallest key record: Time and EdgeType.
constexpr std::int64_t kMinKeyRecordSize = 5;
// Width, Height and KeyFlag; Angle follows in newer data.
constexpr std::int32_t kRectSizeFieldsSize = 9;
constexpr std::int32_t kRectAllFieldsSize = 13;

// Callers add and subtract in 64 bits and narrow the result here, so an edge beyond the int32
// range stops at the limit instead of wrapping to the other sign: 2147483647 + 10 becomes
// 2147483647.
std::int32_t Saturate(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                             std::numeric_limits<std::int32_t>::max()));
}

// Toward zero; values beyond int32 saturate and NaN gives 0 (data from
// outside can make any of them).
std::int32_t Trunc(double value) {
  if (std::isnan(value)) return 0;
  // The limits are tested before the cast because converting a double outside the int32 range is
  // undefined in C++. Inside the range the cast drops the fraction: 11.7 gives 11 and -11.7 gives
  // -11.
  if (value >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (value <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

// To the nearest integer, halves to even.
std::int32_t Round(double value) {
  if (std::isnan(value)) return 0;
  // nearbyint follows the current rounding mode, which is to nearest even by default: 2.5 gives 2
  // and 3.5 gives 4. Trunc then only narrows the whole number and applies the limits.
  return Trunc(std::nearbyint(value));
}

// The cubic Bézier from c to n whose control points lean on the outer
// neighbours p and q, at t, in single precision.
float Cubic(float p, float c, float n, float q, float tensionIn, float tensionOut, float t) {
  // Each control point is the mean of the segment's middle and the end pushed away from its outer
  // neighbour. For p 0, c 100, n 200, q 100 and tensions of 0.375, m is 150, p1 is 143.75 and p2
  // is 193.75, so t = 0.5 gives 164.06 where a straight line gives 150. An outer neighbour equal
  // to its end adds no push, whatever the tension.
  const float m = (c + n) / 2;
  const float p1 = ((c + (c - p) * tensionIn) + m) / 2;
  const float p2 = (m + (n + (n - q) * tensionOut)) / 2;
  const float u = 1 - t;
  return c * u * u * u + 3 * p1 * t * u * u + 3 * p2 * t * t * u + n * t * t * t;
}

// Written as two weighted terms so that t = 0 gives exactly a and t = 1 exactly b for finite
// values.
float Linear(float a, float b, float t) { return (1 - t) * a + t * b; }

// A float holds whole numbers exactly only up to 16777216, so larger key values may already be
// rounded before a blend starts.
float F(std::int32_t value) { return static_cast<float>(value); }

// A key of the class the caller needs; a key of another class is a
// programming error, never data (readers check classes).
template <class T>
const T* AsKey(const TTimeValue* key) {
  // Derived classes pass, which lets the point code work on rectangle keys. A null key raises the
  // same error as a wrong class.
  if (key == nullptr || !key->InheritsFrom(ClassOf<T>()))
    throw EClassError(std::string("Der Schlüssel ist keine ") + T::StaticClassName());
  return static_cast<const T*>(key);
}

template <class T>
T* AsKey(TTimeValue* key) {
  // The cast only takes off the const added for the call; the key passed in was not const.
  return const_cast<T*>(AsKey<T>(static_cast<const TTimeValue*>(key)));
}

template <class T>
T* Downcast(TOwnedObject<TTimeValue>& key) {
  // Unchecked: it is meant for a clone of a key whose class the caller also verifies with AsKey,
  // since a clone has the same class as its source.
  return static_cast<T*>(key.get());
}

// The natural 6×6 end-condition matrix's inverse, made once.
const TAlignedFloatMatrix& NaturalSplineInverse() {
  // The function's static is initialized on first use and kept until the program ends, so
  // constructing further curves does not invert the matrix again.
  static const TAlignedFloatMatrix inverse = [] {
    TAlignedFloatMatrix conditions;
    conditions.SetupEndConditions(6, true);
    return *conditions.Inverse();
  }();
  return inverse;
}

// Where a derivative zero of the cubic through the four values (tensions
// 0.375) gives an extreme in [0, 1]: a maximum when largest, else a minimum.
// The larger zero is tried first. False when none qualifies.
bool FindCubicExtreme(float p, float c, float n, float q, bool largest, float& at) {
  // The control points repeat the formula of Cubic, so a zero found here lies on the curve that
  // Cubic draws with the same tensions. The two must change together.
  const float m = (c + n) / 2;
  const float p1 = ((c + (c - p) * kPathTension) + m) / 2;
  const float p2 = (m + (n + (n - q) * kPathTension)) / 2;
  // B(t) = a3 t³ + a2 t² + a1 t + c
  const float a3 = -c + 3 * p1 - 3 * p2 + n;
  const float a2 = 3 * c - 6 * p1 + 3 * p2;
  const float a1 = -3 * c + 3 * p1;
  // B'(t) = qa t² + qb t + qc; B''(t) = 2 qa t + qb
  const float qa = 3 * a3;
  const float qb = 2 * a2;
  const float qc = a1;
  float roots[2];
  int count = 0;
  // Without a quadratic term the derivative is a line with one zero. For 0, 100, 100, 0 both
  // control points are 118.75, so qa is 0, qb is -112.5 and qc is 56.25; the zero is at 0.5, and
  // the negative second derivative makes it a maximum. A qb near zero means a derivative that is
  // practically constant, with no usable zero.
  if (qa == 0) {
    if (std::fabs(qb) >= 1e-10f) roots[count++] = -qc / qb;
  } else {
    const float discriminant = qb * qb - 4 * qa * qc;
    if (discriminant >= 0) {
      const float root = std::sqrt(discriminant);
      const float r1 = (-qb + root) / (2 * qa);
      const float r2 = (-qb - root) / (2 * qa);
      // Which formula gives the larger zero depends on the sign of qa, so the two are put in order
      // here.
      roots[count++] = std::max(r1, r2);
      roots[count++] = std::min(r1, r2);
    }
  }
  for (int i = 0; i < count; ++i) {
    const float t = roots[i];
    // The negated test also rejects NaN, which compares false with both limits.
    if (!(t >= 0 && t <= 1)) continue;
    // A second derivative of exactly zero qualifies for neither kind, as the curve may run level
    // there and go on in the same direction.
    const float second = 2 * qa * t + qb;
    if (largest ? second < 0 : second > 0) {
      at = t;
      return true;
    }
  }
  return false;
}
}  // namespace

// --- keys ---

void TTimeValue::Assign(TPersistent* source) {
  // Any key class is accepted as a source, because AssignKey copies just the fields the two
  // classes share. Null and objects of other classes are left to the base class.
  if (source != nullptr && source->InheritsFrom(ClassOf<TTimeValue>())) {
    AssignKey(static_cast<TTimeValue*>(source));
    return;
  }
  TPersistent::Assign(source);
}

bool TTimeValue::SaveToStream(TOrvStream* stream) {
  try {
    stream->WriteInteger(Time);
    stream->WriteByte(EdgeType);
    return true;
  } catch (...) {
    return false;
  }
}

bool TTimeValue::LoadFromStream(TOrvStream* stream) {
  try {
    // Time takes 4 bytes and EdgeType 1; both are checked before the first field is changed.
    stream->CheckRemaining(5);
    Time = stream->GetInteger();
    EdgeType = stream->GetByte();
    return true;
  } catch (...) {
    return false;
  }
}

// Every override calls this one first and then copies its own fields only when the source has
// them. A point key assigned from an integer key thus takes Time and EdgeType and keeps its X and
// Y.
void TTimeValue::AssignKey(const TTimeValue* source) {
  Time = source->Time;
  EdgeType = source->EdgeType;
}

bool TTimeIntegerValue::SaveToStream(TOrvStream* stream) {
  if (!Inherited::SaveToStream(stream)) return false;
  try {
    stream->WriteInteger(Value);
    return true;
  } catch (...) {
    return false;
  }
}

bool TTimeIntegerValue::LoadFromStream(TOrvStream* stream) {
  // The inherited part must be read first, as it stands first in the record. A failure in a
  // derived part leaves the inherited fields already changed.
  if (!Inherited::LoadFromStream(stream)) return false;
  try {
    stream->CheckRemaining(4);
    Value = stream->GetInteger();
    return true;
  } catch (...) {
    return false;
  }
}

void TTimeIntegerValue::AssignKey(const TTimeValue* source) {
  Inherited::AssignKey(source);
  if (source->InheritsFrom(ClassOf<TTimeIntegerValue>())) Value = static_cast<const TTimeIntegerValue*>(source)->Value;
}

bool TTimeVector2DValue::SaveToStream(TOrvStream* stream) {
  if (!Inherited::SaveToStream(stream)) return false;
  try {
    stream->WriteInteger(X);
    stream->WriteInteger(Y);
    return true;
  } catch (...) {
    return false;
  }
}

bool TTimeVector2DValue::LoadFromStream(TOrvStream* stream) {
  if (!Inherited::LoadFromStream(stream)) return false;
  try {
    stream->CheckRemaining(8);
    X = stream->GetInteger();
    Y = stream->GetInteger();
    return true;
  } catch (...) {
    return false;
  }
}

void TTimeVector2DValue::AssignKey(const TTimeValue* source) {
  Inherited::AssignKey(source);
  if (!source->InheritsFrom(ClassOf<TTimeVector2DValue>())) return;
  const auto* point = static_cast<const TTimeVector2DValue*>(source);
  X = point->X;
  Y = point->Y;
}

bool TTimeRectValue::SaveToStream(TOrvStream* stream) {
  if (!Inherited::SaveToStream(stream)) return false;
  try {
    // The size, flag and angle get a sub-chunk of their own, so its length tells a reader whether
    // the angle is present.
    stream->BeginWriteSubChunk();
    stream->WriteInteger(Width);
    stream->WriteInteger(Height);
    stream->WriteByte(KeyFlag);
    stream->WriteSingle(Angle);
    stream->EndWriteSubChunk();
    return true;
  } catch (...) {
    return false;
  }
}

bool TTimeRectValue::LoadFromStream(TOrvStream* stream) {
  if (!Inherited::LoadFromStream(stream)) return false;
  // Tracks whether the sub-chunk still has to be closed when an error leaves the try block.
  bool open = false;
  try {
    const std::int32_t size = stream->BeginReadSubChunk();
    open = true;
    if (size < kRectSizeFieldsSize) throw EOrvError(orvWrongFormat);
    Width = stream->GetInteger();
    Height = stream->GetInteger();
    KeyFlag = stream->GetByte();
    // Older data end after KeyFlag.
    Angle = size >= kRectAllFieldsSize ? stream->GetSingle() : 0.0f;
    // Cleared before the call, so that an error raised by EndReadSubChunk itself does not lead to
    // a second close in the handler.
    open = false;
    stream->EndReadSubChunk();
    return true;
  } catch (...) {
    // The sub-chunk is closed so that the blocks around it stay in order.
    if (open) {
      try {
        stream->EndReadSubChunk();
      } catch (...) {
      }
    }
    return false;
  }
}

void TTimeRectValue::AssignKey(const TTimeValue* source) {
  Inherited::AssignKey(source);
  if (!source->InheritsFrom(ClassOf<TTimeRectValue>())) return;
  const auto* rect = static_cast<const TTimeRectValue*>(source);
  Width = rect->Width;
  Height = rect->Height;
  Angle = rect->Angle;
  KeyFlag = rect->KeyFlag;
}

// Gives the edges as fractions of the curve's MaxX and MaxY, or of PathReferenceSize without a
// curve. With MaxX 1000, an X of 500 and a Width of 200 the rectangle runs from 0.4 to 0.6.
void TTimeRectValue::GetRelativeRect(const TTimeToVector2DValue* curve, bool useInherited, TDoubleRect& rect) const {
  const double maxX = curve ? curve->MaxX : PathReferenceSize;
  const double maxY = curve ? curve->MaxY : PathReferenceSize;
  auto ownRect = [&](const TTimeRectValue* key) {
    return TDoubleRect{(key->X - key->Width / 2.0) / maxX, (key->Y - key->Height / 2.0) / maxY,
                       (key->X + key->Width / 2.0) / maxX, (key->Y + key->Height / 2.0) / maxY};
  };
  if (!useInherited || Width != rsInheritPrevious) {
    rect = ownRect(this);
    return;
  }
  // The size travels unchanged along a run of inheriting keys: take it from
  // the nearest earlier key with a size of its own (a loop, not a
  // recursion: a long run from a file must not exhaust the stack).
  double width = 0;
  double height = 0;
  // Without a curve, or for a key that is not in it, the index is -1 and the loop does not run.
  // The size then stays zero and the result is the key's centre as an empty rectangle.
  int index = curve ? curve->IndexOfKey(this) : -1;
  for (int j = index - 1; j >= 0; --j) {
    const auto* key = AsKey<TTimeRectValue>(curve->GetKey(j));
    if (key->Width != rsInheritPrevious) {
      const TDoubleRect source = ownRect(key);
      width = source.Right - source.Left;
      height = source.Bottom - source.Top;
      break;
    }
  }
  const double x = X / maxX;
  const double y = Y / maxY;
  rect = TDoubleRect{x - width / 2, y - height / 2, x + width / 2, y + height / 2};
}

// Half the width is rounded down on the left and the rest goes to the right, so the edges are
// exactly Width apart for odd sizes too: X 100 and Width 51 give 75 and 126. The vertical edges
// follow the same rule.
std::int32_t TTimeRectValue::GetLeft() const { return Saturate(std::int64_t(X) - Width / 2); }
std::int32_t TTimeRectValue::GetRight() const { return Saturate(std::int64_t(X) + Width - Width / 2); }
std::int32_t TTimeRectValue::GetTop() const { return Saturate(std::int64_t(Y) - Height / 2); }
std::int32_t TTimeRectValue::GetBottom() const { return Saturate(std::int64_t(Y) + Height - Height / 2); }

// An edge moves to value while the opposite edge stays: the new size is the
// distance between them (at least MinRectKeySize) and the centre follows
// from the kept edge.
void TTimeRectValue::SetLeft(std::int32_t value) {
  // An inheriting key has no size of its own to change, and writing one would end the inheritance.
  // The centre moves to the value instead.
  if (Width == rsInheritPrevious) {
    X = value;
    return;
  }
  // The kept edge is computed before Width changes, because it depends on the old width. With X
  // 100 and Width 51 the right edge is 126; SetLeft(80) makes the width 46 and X 103, whose edges
  // are again 80 and 126, provided 46 is not below MinRectKeySize.
  const std::int64_t right = std::int64_t(X) + Width - Width / 2;
  const std::int64_t size = std::max<std::int64_t>(MinRectKeySize, right - value);
  Width = Saturate(size);
  X = Saturate(right - Width + Width / 2);
}

void TTimeRectValue::SetRight(std::int32_t value) {
  if (Width == rsInheritPrevious) {
    X = value;
    return;
  }
  const std::int64_t left = std::int64_t(X) - Width / 2;
  // A value left of the kept edge gives a negative distance; the minimum then applies and the
  // rectangle grows to the right of that edge rather than turning over.
  const std::int64_t size = std::max<std::int64_t>(MinRectKeySize, value - left);
  Width = Saturate(size);
  X = Saturate(left + Width / 2);
}

void TTimeRectValue::SetTop(std::int32_t value) {
  // Height is tested here on its own, so a key can inherit one dimension for these setters and
  // hold a fixed value in the other.
  if (Height == rsInheritPrevious) {
    Y = value;
    return;
  }
  const std::int64_t bottom = std::int64_t(Y) + Height - Height / 2;
  const std::int64_t size = std::max<std::int64_t>(MinRectKeySize, bottom - value);
  Height = Saturate(size);
  Y = Saturate(bottom - Height + Height / 2);
}

void TTimeRectValue::SetBottom(std::int32_t value) {
  if (Height == rsInheritPrevious) {
    Y = value;
    return;
  }
  const std::int64_t top = std::int64_t(Y) - Height / 2;
  // The distance is taken in 64 bits, since two int32 edges can lie further apart than an int32
  // holds.
  const std::int64_t size = std::max<std::int64_t>(MinRectKeySize, value - top);
  Height = Saturate(size);
  Y = Saturate(top + Height / 2);
}

TOwnedObject<TTimeValue> CloneTimeValue(const TTimeValue* key) {
  // The copy is created from the key's runtime class and filled through the virtual AssignKey, so
  // a rectangle key passed as TTimeValue keeps its size and angle.
  TOwnedObject<TTimeValue> copy(CreateAs<TTimeValue>(key->ClassType()));
  copy->AssignKey(key);
  return copy;
}

// --- the curve base ---

TTimeToValue::TTimeToValue() : SplineMatrix(NaturalSplineInverse()) {}

TOwnedObject<TTimeValue> TTimeToValue::CloneKey(const TTimeValue* key) { return CloneTimeValue(key); }

// Makes a key this curve can hold. A key of a fitting class keeps that class, even a derived one;
// any other gives a new key of KeyClass with the shared fields copied and the rest at their
// defaults.
TOwnedObject<TTimeValue> TTimeToValue::ConvertKey(const TTimeValue* source) const {
  if (source->InheritsFrom(KeyClass())) return CloneTimeValue(source);
  TOwnedObject<TTimeValue> key(CreateAs<TTimeValue>(KeyClass()));
  key->AssignKey(source);
  return key;
}

bool TTimeToValue::SaveToStream(TOrvStream* stream) {
  try {
    stream->WriteInteger(GetCount());
    // An empty curve writes the count alone, without a class name, and the reader stops after a
    // count of zero accordingly.
    if (FKeys.empty()) return true;
    // Every record is read back with the first key's class.
    const TClass* keyClass = FKeys.front()->ClassType();
    stream->WriteString(keyClass->ClassName());
    for (const auto& key : FKeys) {
      if (key->ClassType() == keyClass) {
        if (!key->SaveToStream(stream)) return false;
      } else {
        // A key of another class goes through a temporary record of the first key's class, which
        // keeps the stored records uniform. Fields the first class lacks are not written.
        TOwnedObject<TTimeValue> record(CreateAs<TTimeValue>(keyClass));
        record->AssignKey(key.get());
        if (!record->SaveToStream(stream)) return false;
      }
    }
    return true;
  } catch (...) {
    return false;
  }
}

bool TTimeToValue::LoadFromStream(TOrvStream* stream) {
  try {
    const std::int32_t count = stream->GetInteger();
    // Returns before a class name is expected and leaves the present keys as they are.
    if (count <= 0) return true;
    const TClass* keyClass = GetClass(stream->GetString());
    if (keyClass == nullptr || !keyClass->InheritsFrom(KeyClass())) return false;
    // Tests the count against the bytes left before any key is created, so a damaged count cannot
    // start a huge loop: 1000000 keys need at least 5000000 bytes. The product is formed in 64
    // bits because count * 5 can exceed int32.
    stream->CheckRemaining(std::int64_t(count) * kMinKeyRecordSize);
    for (std::int32_t i = 0; i < count; ++i) {
      TOwnedObject<TTimeValue> key(CreateAs<TTimeValue>(keyClass));
      if (!key->LoadFromStream(stream)) return false;
      // Record i takes the place of key i while there is one and is appended after that. Loading 2
      // records into a curve of 5 keys leaves the last 3 in place.
      if (i < GetCount())
        FKeys[static_cast<std::size_t>(i)] = std::move(key);
      else
        FKeys.push_back(std::move(key));
    }
    return true;
  } catch (...) {
    return false;
  }
}

void TTimeToValue::Assign(const TTimeToValue* source) {
  if (source == this || source == nullptr) return;
  // The new keys are built in a separate list and moved in at the end, so an error while
  // converting leaves this curve unchanged.
  std::vector<TOwnedObject<TTimeValue>> keys;
  keys.reserve(source->FKeys.size());
  for (const auto& key : source->FKeys) keys.push_back(ConvertKey(key.get()));
  FKeys = std::move(keys);
  SortKeys();
}

void TTimeToValue::AddKey(TTimeValue* key) { AddKeyIndex(key); }

int TTimeToValue::AddKeyIndex(TTimeValue* key) {
  // Ownership is taken before the class check, so a rejected key is released when the error is
  // raised. The caller must not use or free the key after that.
  TOwnedObject<TTimeValue> owned(key);
  if (key == nullptr || !key->InheritsFrom(KeyClass()))
    throw EClassError(std::string("Der Schlüssel passt nicht zur Kurve ") + ClassName());
  FKeys.push_back(std::move(owned));
  SortKeys();
  // Sorting may have moved the key, so its index is looked up by address. Among keys of the same
  // time the new one comes last, as the sort is stable.
  return IndexOfKey(key);
}

// With keys at 0, 100 and 200, a time of 150 gives index 1 and spInside, 100 gives 1, -5 gives -1
// and spBefore, and 250 gives -1 and spAfter. An empty curve counts as spBefore. Of several keys
// at exactly t the first is returned.
int TTimeToValue::FindSegment(std::int32_t t, int& position) const {
  position = spBefore;
  int index = -1;
  for (int k = 0; k < GetCount(); ++k) {
    const std::int32_t time = KeyAt(k)->Time;
    if (time > t) {
      if (k > 0) index = k - 1;
      break;
    }
    if (time == t) {
      index = k;
      position = spInside;
      break;
    }
    position = spInside;
  }
  // The loop ended without an exact hit or a later key, so every key lies before t.
  if (position == spInside && index == -1) position = spAfter;
  return index;
}

int TTimeToValue::FindKeyIndex(std::int32_t t) const {
  int position;
  return FindSegment(t, position);
}

int TTimeToValue::IndexOfKey(const TTimeValue* key) const {
  for (int i = 0; i < GetCount(); ++i)
    if (KeyAt(i) == key) return i;
  return -1;
}

// Outside the keys the index is -1, which GetKey turns into null.
TTimeValue* TTimeToValue::GetKeyAt(std::int32_t t) const { return GetKey(FindKeyIndex(t)); }

TTimeValue* TTimeToValue::GetKey(int index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return KeyAt(index);
}

// Outside the keys the first or last value is held, and on a key its value is returned without
// blending. An empty curve gives null.
TOwnedObject<TTimeValue> TTimeToValue::Evaluate(std::int32_t t) {
  LastTime = static_cast<float>(t);
  if (FKeys.empty()) return nullptr;
  const int count = GetCount();
  int position;
  const int i = FindSegment(t, position);
  TOwnedObject<TTimeValue> result;
  if (position == spBefore) {
    // CloneKey is virtual: a rectangle curve fills in inherited sizes here, which could not be
    // resolved later because the clone is not in the curve.
    result = CloneKey(KeyAt(0));
  } else if (position == spAfter) {
    result = CloneKey(KeyAt(count - 1));
  } else if (KeyAt(i)->Time == t) {
    result = CloneKey(KeyAt(i));
  } else {
    const TTimeValue* cur = KeyAt(i);
    const TTimeValue* next = KeyAt(std::min(i + 1, count - 1));
    const float fraction = GetSegmentFraction(i, t);
    if (cur->IsHard() && next->IsHard()) {
      result = InterpolateLinear(cur, next, fraction);
    } else {
      const std::int64_t span = std::int64_t(next->Time) - cur->Time;
      // A hard start gives no slope from its outer neighbour. Keys of an
      // edge type other than hard (only foreign data has them) are smooth.
      const TTimeValue* prev = cur;
      float tensionIn = 1.0f;
      if (!cur->IsHard()) {
        prev = KeyAt(std::max(i - 1, 0));
        // Limits the slope carried over from a longer neighbouring segment. With keys at 0, 1000
        // and 1200 the span is 200 after one of 1000, so the tension is 0.2; with equal spans it
        // is capped at 0.5. Keys at the same time would divide by zero and get 0.5.
        tensionIn = prev->Time == cur->Time
                        ? 0.5f
                        : std::min(0.5f, static_cast<float>(double(span) / double(std::int64_t(cur->Time) - prev->Time)));
      }
      const TTimeValue* nextNext = next;
      float tensionOut = 0.5f;
      // For a hard end nextNext stays equal to next, so the push in Cubic is zero and tensionOut
      // has no effect.
      if (!next->IsHard()) {
        nextNext = KeyAt(std::min(i + 2, count - 1));
        if (nextNext->Time != next->Time)
          tensionOut =
              std::min(0.5f, static_cast<float>(double(span) / double(std::int64_t(nextNext->Time) - next->Time)));
      }
      result = InterpolateSmooth(prev, cur, next, nextNext, tensionIn, tensionOut, fraction);
    }
  }
  // The clone still carries the time of the key it came from.
  result->Time = t;
  // Clamping comes last because a cubic can swing past the values of its keys.
  if (ClampEnabled) ClampKey(result.get());
  return result;
}

TOwnedObject<TTimeToValue> TTimeToValue::Clone() const {
  TOwnedObject<TTimeToValue> copy(CreateAs<TTimeToValue>(ClassType()));
  copy->Assign(this);
  return copy;
}

void TTimeToValue::SortKeys() {
  // Stable, so keys with the same time keep the order in which they were added.
  std::stable_sort(FKeys.begin(), FKeys.end(), [](const auto& a, const auto& b) { return a->Time < b->Time; });
}

std::int32_t TTimeToValue::GetNearestKeyDistance(std::int32_t t) const {
  const int i = FindKeyIndex(t);
  // Index -1 stands for an empty curve or a time before the first or after the last key.
  if (i == -1) return -1;
  const bool hasBefore = i > 0;
  const bool hasAfter = i < GetCount() - 1;
  const std::int64_t before = hasBefore ? std::int64_t(t) - KeyAt(i - 1)->Time : 0;
  const std::int64_t after = hasAfter ? std::int64_t(KeyAt(i + 1)->Time) - t : 0;
  // The neighbours of the found key are compared, so for a time on a key that key itself does not
  // count. When both are equally far the later one is used, which gives the same distance. A
  // single key has no neighbour and yields -1.
  if (hasBefore && (!hasAfter || before < after)) return Saturate(before);
  if (hasAfter) return Saturate(after);
  return -1;
}

std::int32_t TTimeToValue::GetEndTime() const { return FKeys.empty() ? 0 : FKeys.back()->Time; }

void TTimeToValue::ScaleTimes(double factor) {
  // The list is not sorted again: a factor of zero or more keeps the order, though rounding can
  // bring keys together, as 0.1 turns 10 and 12 both into 1.
  for (auto& key : FKeys) key->Time = Round(factor * key->Time);
}

bool TTimeToValue::FirstSegment(TSegmentCursor& cursor) const {
  cursor = TSegmentCursor{};
  if (FKeys.empty()) return false;
  // A single key stands in for all four neighbours, so loops over the segments still see its value
  // once; NextSegment then ends at once.
  if (GetCount() == 1) {
    TTimeValue* key = KeyAt(0);
    cursor.Prev = cursor.Cur = cursor.Next = cursor.NextNext = key;
    cursor.Index = 0;
    cursor.Kind = key->IsHard() ? 1 : 0;
    return true;
  }
  return NextSegment(cursor);
}

bool TTimeToValue::NextSegment(TSegmentCursor& cursor) const {
  const int count = GetCount();
  // The cursor also stops on the last key, where Cur, Next and NextNext are the same. Three keys
  // therefore give the indexes 0, 1 and 2.
  if (cursor.Index >= count - 1) return false;
  const int i = ++cursor.Index;
  cursor.Cur = KeyAt(i);
  cursor.Prev = KeyAt(std::max(i - 1, 0));
  cursor.Next = KeyAt(std::min(i + 1, count - 1));
  cursor.NextNext = KeyAt(std::min(i + 2, count - 1));
  // Kind 1 marks a segment blended in a straight line and 0 a smooth one, the same test that
  // Evaluate makes.
  cursor.Kind = cursor.Cur->IsHard() && cursor.Next->IsHard() ? 1 : 0;
  return true;
}

// With values 5, 5 and 9 at 100, 300 and 500, a time of 50 gives 100, 150 gives 300, 350 gives 0
// because the value changes, and 600 gives -1 because nothing follows. Only the current segment is
// looked at, so a longer constant run has to be walked step by step.
std::int32_t TTimeToValue::GetConstantUntil(std::int32_t t) const {
  if (FKeys.empty()) return -1;
  int position;
  const int i = FindSegment(t, position);
  if (position == spAfter) return -1;
  if (position == spBefore) return KeyAt(0)->Time;
  if (i >= GetCount() - 1 || !KeysEqual(i, i + 1)) return 0;
  return KeyAt(i + 1)->Time;
}

// Keys at 1000 and 3000 give 0.25 for a time of 1500. The differences are taken in 64 bits, and
// keys at the same time give 0 instead of a division by zero.
float TTimeToValue::GetSegmentFraction(int index, std::int32_t t) const {
  if (index < 0 || index >= GetCount() - 1) return 0;
  const std::int64_t start = KeyAt(index)->Time;
  const std::int64_t end = KeyAt(index + 1)->Time;
  if (start == end) return 0;
  return static_cast<float>(double(std::int64_t(t) - start) / double(end - start));
}

void TTimeToValue::DeleteKey(int index) {
  if (index < 0 || index >= GetCount()) return;
  FKeys.erase(FKeys.begin() + index);
}

void TTimeToValue::ClearKeys() { FKeys.clear(); }

// --- integer curves ---

TOwnedObject<TTimeValue> TTimeToIntegerValue::InterpolateLinear(const TTimeValue* cur, const TTimeValue* next,
                                                                float t) {
  // Cloning cur carries over its edge type and any further fields; only the value is replaced. The
  // blend is cut toward zero, so halfway from 10 to 13 gives 11.
  TOwnedObject<TTimeValue> result = CloneTimeValue(cur);
  Downcast<TTimeIntegerValue>(result)->Value =
      Trunc(Linear(F(AsKey<TTimeIntegerValue>(cur)->Value), F(AsKey<TTimeIntegerValue>(next)->Value), t));
  return result;
}

TOwnedObject<TTimeValue> TTimeToIntegerValue::InterpolateSmooth(const TTimeValue* prev, const TTimeValue* cur,
                                                                const TTimeValue* next, const TTimeValue* nextNext,
                                                                float tensionIn, float tensionOut, float t) {
  TOwnedObject<TTimeValue> result = CloneTimeValue(cur);
  Downcast<TTimeIntegerValue>(result)->Value =
      Trunc(Cubic(F(AsKey<TTimeIntegerValue>(prev)->Value), F(AsKey<TTimeIntegerValue>(cur)->Value),
                  F(AsKey<TTimeIntegerValue>(next)->Value), F(AsKey<TTimeIntegerValue>(nextNext)->Value), tensionIn,
                  tensionOut, t));
  return result;
}

void TTimeToIntegerValue::ClampKey(TTimeValue* key) {
  // Equal limits mean that the curve is not limited.
  if (MinValue == MaxValue) return;
  auto* value = AsKey<TTimeIntegerValue>(key);
  value->Value = std::min(MaxValue, std::max(MinValue, value->Value));
}

void TTimeToIntegerValue::Assign(const TTimeToValue* source) {
  Inherited::Assign(source);
  // Limits exist only on curves of this kind, so a source of another kind hands over its keys and
  // leaves the limits here alone.
  if (source == nullptr || !source->InheritsFrom(ClassOf<TTimeToIntegerValue>())) return;
  const auto* curve = static_cast<const TTimeToIntegerValue*>(source);
  MaxValue = curve->MaxValue;
  MinValue = curve->MinValue;
}

bool TTimeToIntegerValue::KeysEqual(int indexA, int indexB) const {
  const TTimeValue* a = GetKey(indexA);
  const TTimeValue* b = GetKey(indexB);
  if (a == nullptr || b == nullptr) return false;
  return AsKey<TTimeIntegerValue>(a)->Value == AsKey<TTimeIntegerValue>(b)->Value;
}

std::int32_t TTimeToIntegerValue::ValueDifference(const TTimeValue* a, const TTimeValue* b) const {
  // Positive when b holds the larger value. The subtraction is done in 64 bits and then limited.
  return Saturate(std::int64_t(AsKey<TTimeIntegerValue>(b)->Value) - AsKey<TTimeIntegerValue>(a)->Value);
}

std::int32_t TTimeToIntegerValue::GetValueAt(std::int32_t t) {
  TOwnedObject<TTimeValue> key = Evaluate(t);
  // A curve without keys has the value 0.
  return key ? AsKey<TTimeIntegerValue>(key.get())->Value : 0;
}

// --- point curves ---

TOwnedObject<TTimeValue> TTimeToVector2DValue::InterpolateLinear(const TTimeValue* cur, const TTimeValue* next,
                                                                 float t) {
  const auto* a = AsKey<TTimeVector2DValue>(cur);
  const auto* b = AsKey<TTimeVector2DValue>(next);
  TOwnedObject<TTimeValue> result = CloneTimeValue(cur);
  auto* point = Downcast<TTimeVector2DValue>(result);
  point->X = Trunc(Linear(F(a->X), F(b->X), t));
  point->Y = Trunc(Linear(F(a->Y), F(b->Y), t));
  return result;
}

// The tensions passed in are ignored in favour of the fixed one. Rectangle curves call this for
// the position and use the passed tensions only for size and angle.
TOwnedObject<TTimeValue> TTimeToVector2DValue::InterpolateSmooth(const TTimeValue* prev, const TTimeValue* cur,
                                                                 const TTimeValue* next, const TTimeValue* nextNext,
                                                                 float /*tensionIn*/, float /*tensionOut*/, float t) {
  const auto* p = AsKey<TTimeVector2DValue>(prev);
  const auto* c = AsKey<TTimeVector2DValue>(cur);
  const auto* n = AsKey<TTimeVector2DValue>(next);
  const auto* q = AsKey<TTimeVector2DValue>(nextNext);
  TOwnedObject<TTimeValue> result = CloneTimeValue(cur);
  auto* point = Downcast<TTimeVector2DValue>(result);
  point->X = Trunc(Cubic(F(p->X), F(c->X), F(n->X), F(q->X), kPathTension, kPathTension, t));
  point->Y = Trunc(Cubic(F(p->Y), F(c->Y), F(n->Y), F(q->Y), kPathTension, kPathTension, t));
  return result;
}

void TTimeToVector2DValue::ClampKey(TTimeValue* key) {
  // Both axes must have equal limits for clamping to be off. When only one axis does, its
  // coordinate is held at that single value.
  if (MinX == MaxX && MinY == MaxY) return;
  auto* point = AsKey<TTimeVector2DValue>(key);
  point->X = std::min(MaxX, std::max(MinX, point->X));
  point->Y = std::min(MaxY, std::max(MinY, point->Y));
}

void TTimeToVector2DValue::Assign(const TTimeToValue* source) {
  Inherited::Assign(source);
  if (source == nullptr || !source->InheritsFrom(ClassOf<TTimeToVector2DValue>())) return;
  const auto* curve = static_cast<const TTimeToVector2DValue*>(source);
  MaxX = curve->MaxX;
  MaxY = curve->MaxY;
  MinX = curve->MinX;
  MinY = curve->MinY;
}

bool TTimeToVector2DValue::KeysEqual(int indexA, int indexB) const {
  const TTimeValue* a = GetKey(indexA);
  const TTimeValue* b = GetKey(indexB);
  if (a == nullptr || b == nullptr) return false;
  const auto* pa = AsKey<TTimeVector2DValue>(a);
  const auto* pb = AsKey<TTimeVector2DValue>(b);
  // Equal points are not enough: a smooth segment between them can still swing out. For 0, 100,
  // 100, 0 on one axis the middle of the segment reaches 114, so both keys must be hard for the
  // path to stand still.
  return pa->X == pb->X && pa->Y == pb->Y && a->IsHard() && b->IsHard();
}

TPoint TTimeToVector2DValue::ScaleToPixels(std::int32_t x, std::int32_t y, std::int32_t width,
                                           std::int32_t height) const {
  // The division is made in double before the scaling, so no precision is lost to whole numbers:
  // an x of 250 with MaxX 1000 and a width of 800 gives 200. Fractions of a pixel are cut toward
  // zero.
  return TPoint{Trunc(double(x) / MaxX * width), Trunc(double(y) / MaxY * height)};
}

void TTimeToVector2DValue::GetPointAt(std::int32_t t, TPoint& point) {
  LastTime = static_cast<float>(t);
  TOwnedObject<TTimeValue> key = Evaluate(t);
  if (!key) {
    point = TPoint{};
    return;
  }
  const auto* value = AsKey<TTimeVector2DValue>(key.get());
  point = TPoint{value->X, value->Y};
}

void TTimeToVector2DValue::GetPixelPointAt(std::int32_t t, std::int32_t width, std::int32_t height, TPoint& point) {
  // The output size is remembered in the curve, so this method changes its state although it only
  // asks for a point.
  OutputWidth = width;
  OutputHeight = height;
  TPoint pathPoint;
  GetPointAt(t, pathPoint);
  point = ScaleToPixels(pathPoint.X, pathPoint.Y, width, height);
}

void TTimeToVector2DValue::GetKeyPixelPoint(int index, std::int32_t width, std::int32_t height, TPoint& point) const {
  const TTimeValue* key = GetKey(index);
  if (key == nullptr) {
    point = TPoint{};
    return;
  }
  const auto* value = AsKey<TTimeVector2DValue>(key);
  point = ScaleToPixels(value->X, value->Y, width, height);
}

void TTimeToVector2DValue::Transform(const TMatrix4x4& matrix) {
  for (int i = 0; i < GetCount(); ++i) {
    auto* key = AsKey<TTimeVector2DValue>(KeyAt(i));
    // Points are transformed in the plane Z = 0 and rounded to the nearest unit, so repeated
    // transformations can add up small deviations. This method changes X and Y alone.
    const TVector3f moved = MatrixTransformPoint(matrix, TVector3f{F(key->X), F(key->Y), 0});
    key->X = Round(moved.X);
    key->Y = Round(moved.Y);
  }
}

// --- rectangle curves ---

TOwnedObject<TTimeValue> TTimeToRectValue::CloneKey(const TTimeValue* key) {
  TOwnedObject<TTimeValue> copy = CloneTimeValue(key);
  auto* rect = AsKey<TTimeRectValue>(copy.get());
  // The size is looked up with the original key, because the copy is not in the list and has no
  // predecessor to inherit from. Evaluated keys thus carry a resolved size in place of an inherit
  // marker.
  GetKeySize(key, rect->Width, rect->Height);
  return copy;
}

TOwnedObject<TTimeValue> TTimeToRectValue::InterpolateLinear(const TTimeValue* cur, const TTimeValue* next, float t) {
  // The base class blends X and Y and returns a clone of cur, which is a rectangle key and can
  // take the size and angle too.
  TOwnedObject<TTimeValue> result = Inherited::InterpolateLinear(cur, next, t);
  auto* rect = AsKey<TTimeRectValue>(result.get());
  std::int32_t curWidth, curHeight, nextWidth, nextHeight;
  // Sizes are resolved first; otherwise an inherit marker would be blended as if it were a width.
  GetKeySize(cur, curWidth, curHeight);
  GetKeySize(next, nextWidth, nextHeight);
  rect->Width = Trunc(Linear(F(curWidth), F(nextWidth), t));
  rect->Height = Trunc(Linear(F(curHeight), F(nextHeight), t));
  // Angles are blended as plain numbers with no search for the shorter turn: halfway from 350 to
  // 10 is 180.
  rect->Angle = Linear(AsKey<TTimeRectValue>(cur)->Angle, AsKey<TTimeRectValue>(next)->Angle, t);
  return result;
}

TOwnedObject<TTimeValue> TTimeToRectValue::InterpolateSmooth(const TTimeValue* prev, const TTimeValue* cur,
                                                             const TTimeValue* next, const TTimeValue* nextNext,
                                                             float tensionIn, float tensionOut, float t) {
  TOwnedObject<TTimeValue> result = Inherited::InterpolateSmooth(prev, cur, next, nextNext, tensionIn, tensionOut, t);
  auto* rect = AsKey<TTimeRectValue>(result.get());
  const TTimeValue* keys[4] = {prev, cur, next, nextNext};
  float widths[4], heights[4], angles[4];
  for (int k = 0; k < 4; ++k) {
    std::int32_t width, height;
    GetKeySize(keys[k], width, height);
    widths[k] = F(width);
    heights[k] = F(height);
    angles[k] = AsKey<TTimeRectValue>(keys[k])->Angle;
  }
  // Size and angle follow the tensions from the key times, while the position above used the fixed
  // path tension.
  rect->Width = Trunc(Cubic(widths[0], widths[1], widths[2], widths[3], tensionIn, tensionOut, t));
  rect->Height = Trunc(Cubic(heights[0], heights[1], heights[2], heights[3], tensionIn, tensionOut, t));
  rect->Angle = Cubic(angles[0], angles[1], angles[2], angles[3], tensionIn, tensionOut, t);
  return result;
}

bool TTimeToRectValue::KeysEqual(int indexA, int indexB) const {
  // This also checks that both indexes exist and that both keys are hard, so the keys fetched
  // below are not null.
  if (!Inherited::KeysEqual(indexA, indexB)) return false;
  const auto* a = AsKey<TTimeRectValue>(GetKey(indexA));
  const auto* b = AsKey<TTimeRectValue>(GetKey(indexB));
  // A turn between two keys at the same place is a change too.
  return a->Width == b->Width && a->Height == b->Height && a->Angle == b->Angle;
}

void TTimeToRectValue::GetKeySize(const TTimeValue* key, std::int32_t& width, std::int32_t& height) const {
  width = 0;
  height = 0;
  // A first key without a positive width has no size to pass on, and the result stays 0 by 0.
  auto firstKeySize = [&] {
    if (GetCount() == 0) return;
    const auto* first = AsKey<TTimeRectValue>(KeyAt(0));
    if (first->Width <= 0) return;
    width = first->Width;
    height = first->Height;
  };
  const auto* rect = AsKey<TTimeRectValue>(key);
  const TTimeRectValue* source = rect;
  if (rect->Width == rsInheritPrevious) {
    // The nearest earlier key that does not inherit from its predecessor.
    source = nullptr;
    // A key that is not in this curve has index -1, so nothing is searched and its inherited size
    // is 0 by 0. Width alone decides about inheritance here; Height is taken along with it.
    for (int j = IndexOfKey(key) - 1; j >= 0; --j) {
      const auto* earlier = AsKey<TTimeRectValue>(KeyAt(j));
      if (earlier->Width != rsInheritPrevious) {
        source = earlier;
        break;
      }
    }
    if (source == nullptr) return;
  }
  // Reached for the key itself or for the earlier key it inherits from, so a run of inheriting
  // keys can lead back to the first key.
  if (source->Width == rsInheritFirst) {
    firstKeySize();
    return;
  }
  width = source->Width;
  height = source->Height;
}

// Resolves all sizes in one pass, where a GetKeySize call for each key would search backwards
// again and again. Widths of 200, inherit previous, 80, inherit first become 200, 200, 80, 200.
// Each entry can copy the one before it because that one is already resolved.
std::vector<TTimeToRectValue::TSize> TTimeToRectValue::EffectiveSizes() const {
  std::vector<TSize> sizes(static_cast<std::size_t>(GetCount()));
  TSize first;
  if (GetCount() > 0) {
    const auto* key = AsKey<TTimeRectValue>(KeyAt(0));
    if (key->Width > 0) first = TSize{key->Width, key->Height};
  }
  for (int i = 0; i < GetCount(); ++i) {
    const auto* key = AsKey<TTimeRectValue>(KeyAt(i));
    TSize& size = sizes[static_cast<std::size_t>(i)];
    if (key->Width == rsInheritPrevious)
      size = i > 0 ? sizes[static_cast<std::size_t>(i - 1)] : TSize{};
    else if (key->Width == rsInheritFirst)
      size = first;
    else
      size = TSize{key->Width, key->Height};
  }
  return sizes;
}

void TTimeToRectValue::GetKeyRelativeRect(int index, bool useInherited, TDoubleRect& rect) const {
  const TTimeValue* key = GetKey(index);
  if (key == nullptr) {
    rect = TDoubleRect{};
    return;
  }
  AsKey<TTimeRectValue>(key)->GetRelativeRect(this, useInherited, rect);
}

bool TTimeToRectValue::HasAngles() const {
  for (int i = 0; i < GetCount(); ++i)
    if (AsKey<TTimeRectValue>(KeyAt(i))->Angle != 0) return true;
  return false;
}

bool TTimeToRectValue::SizeChanges() const {
  if (GetCount() < 2) return false;
  // Resolved sizes are compared, so a key that inherits the size before it is no change.
  const std::vector<TSize> sizes = EffectiveSizes();
  for (std::size_t i = 1; i < sizes.size(); ++i)
    if (!(sizes[i] == sizes[i - 1])) return true;
  return false;
}

void TTimeToRectValue::GetMaxSizes(std::int32_t& maxWidth, std::int32_t& timeOfMaxWidth, std::int32_t& maxHeight,
                                   std::int32_t& timeOfMaxHeight) const {
  GetExtremeSizes(true, maxWidth, timeOfMaxWidth, maxHeight, timeOfMaxHeight);
}

void TTimeToRectValue::GetMinSizes(std::int32_t& minWidth, std::int32_t& timeOfMinWidth, std::int32_t& minHeight,
                                   std::int32_t& timeOfMinHeight) const {
  GetExtremeSizes(false, minWidth, timeOfMinWidth, minHeight, timeOfMinHeight);
}

void TTimeToRectValue::GetExtremeSizes(bool largest, std::int32_t& width, std::int32_t& timeOfWidth,
                                       std::int32_t& height, std::int32_t& timeOfHeight) const {
  width = timeOfWidth = height = timeOfHeight = 0;
  if (GetCount() == 0) return;
  const std::vector<TSize> sizes = EffectiveSizes();
  const int count = GetCount();
  // Starts at the worst possible value, so that real sizes replace it.
  const std::int32_t start = largest ? std::numeric_limits<std::int32_t>::min()
                                     : std::numeric_limits<std::int32_t>::max();
  width = height = start;
  auto better = [largest](std::int32_t proposal, std::int32_t current) {
    return largest ? proposal > current : proposal < current;
  };

  TSegmentCursor cursor;
  for (bool more = FirstSegment(cursor); more; more = NextSegment(cursor)) {
    const int i = cursor.Index;
    const int keyIndex[4] = {std::max(i - 1, 0), i, std::min(i + 1, count - 1), std::min(i + 2, count - 1)};
    const TTimeRectValue* keys[4];
    for (int k = 0; k < 4; ++k) keys[k] = AsKey<TTimeRectValue>(KeyAt(keyIndex[k]));
    const std::int32_t curTime = keys[1]->Time;
    const std::int32_t nextTime = keys[2]->Time;

    // One axis: a proposal and its time.
    auto propose = [&](auto stored, auto effective, std::int32_t& extreme, std::int32_t& timeOfExtreme) {
      std::int32_t value;
      std::int32_t time;
      float at = 0;
      if (cursor.Kind == 0 && FindCubicExtreme(F(stored(keys[0])), F(stored(keys[1])), F(stored(keys[2])),
                                               F(stored(keys[3])), largest, at)) {
        value = Trunc(Cubic(F(effective(keyIndex[0])), F(effective(keyIndex[1])), F(effective(keyIndex[2])),
                            F(effective(keyIndex[3])), kPathTension, kPathTension, at));
        time = Round(curTime + (double(nextTime) - curTime) * at);
      } else {
        const std::int32_t curValue = effective(keyIndex[1]);
        const std::int32_t nextValue = effective(keyIndex[2]);
        const bool takeCur = largest ? curValue > nextValue : curValue < nextValue;
        value = takeCur ? curValue : nextValue;
        time = takeCur ? curTime : nextTime;
      }
      // The comparison is strict, so of equal extremes the earliest time is kept.
      if (better(value, extreme)) {
        extreme = value;
        timeOfExtreme = time;
      }
    };
    propose([](const TTimeRectValue* key) { return key->Width; },
            [&](int k) { return sizes[static_cast<std::size_t>(k)].Width; }, width, timeOfWidth);
    propose([](const TTimeRectValue* key) { return key->Height; },
            [&](int k) { return sizes[static_cast<std::size_t>(k)].Height; }, height, timeOfHeight);
  }
}

// --- rectangles of keys ---

void GetTimeRectBounds(const TTimeRectValue* key, bool useInherited, const TTimeToRectValue* curve, TRect& rect) {
  std::int32_t width = 0;
  std::int32_t height = 0;
  // The key's own size counts only when both dimensions are positive. Without one, and without a
  // curve to inherit from, the result is an empty rectangle at the centre.
  if (key->Width > 0 && key->Height > 0) {
    width = key->Width;
    height = key->Height;
  } else if (useInherited && curve != nullptr) {
    curve->GetKeySize(key, width, height);
  }
  const std::int64_t left = std::int64_t(key->X) - width / 2;
  const std::int64_t top = std::int64_t(key->Y) - height / 2;
  // Right and bottom are built from the unlimited left and top, so limiting one edge does not
  // shift the opposite one.
  rect = TRect{Saturate(left), Saturate(top), Saturate(left + width), Saturate(top + height)};
}

void GetTimeRectPixelRect(const TTimeRectValue* key, std::int32_t width, std::int32_t height, TRect& rect,
                          bool useInherited, const TTimeToRectValue* curve) {
  const double maxX = curve ? curve->MaxX : PathReferenceSize;
  const double maxY = curve ? curve->MaxY : PathReferenceSize;
  std::int32_t w = 0;
  std::int32_t h = 0;
  bool sized = false;
  if (key->Width > 0 && key->Height > 0) {
    w = key->Width;
    h = key->Height;
    sized = true;
  } else if (useInherited && curve != nullptr) {
    curve->GetKeySize(key, w, h);
    sized = true;
  }
  if (!sized) {
    // Without any size the centre itself is converted and stands for all four edges.
    const std::int32_t x = Trunc(key->X / maxX * width);
    const std::int32_t y = Trunc(key->Y / maxY * height);
    rect = TRect{x, y, x, y};
    return;
  }
  const std::int32_t left = Trunc((key->X - w / 2.0) / maxX * width);
  const std::int32_t top = Trunc((key->Y - h / 2.0) / maxY * height);
  // The pixel width is cut on its own and added to the left edge, so it does not vary with the
  // position. A left of 10.9 and a width of 20.3 give 10 and 30, while cutting the right edge at
  // 31.2 would give a width of 21.
  rect = TRect{left, top, Saturate(std::int64_t(left) + Trunc(w / maxX * width)),
               Saturate(std::int64_t(top) + Trunc(h / maxY * height))};
}

void InitializeTimeToValue() {
  // Loading a curve finds its key class by the stored name, so this must run before the first
  // curve is read. The concrete key classes are registered, not their common base.
  RegisterClass(ClassOf<TTimeIntegerValue>());
  RegisterClass(ClassOf<TTimeVector2DValue>());
  RegisterClass(ClassOf<TTimeRectValue>());
}

void FinalizeTimeToValue() {
  // Undoes the registrations in reverse order; after this, stored curves with these keys can no
  // longer be resolved by name.
  UnRegisterClass(ClassOf<TTimeRectValue>());
  UnRegisterClass(ClassOf<TTimeVector2DValue>());
  UnRegisterClass(ClassOf<TTimeIntegerValue>());
}

/*
 * Builds keys for time curves and moves curves to and from plain byte vectors, so that tests can
 * compare stored forms or feed in made-up ones. CurveBytes and LoadCurve pass the curve's own save
 * and load methods as callbacks to CurveWritten and ReadCurveBytes, which own the memory and the
 * container stream for the length of one call. A stream handed to a callback must therefore not be
 * kept after it returns. Describe turns a curve into text, so that a mismatch shows the differing
 * fields in the test's output.
 */
#pragma once
// Keys, curves and stored curve bytes for the tests of time curves and
// movement paths.
#include "framework/OrvStreamWinTypes.h"
#include "framework/vcl/MemoryStream.h"
#include "slideshow/TimeToValue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace curve_test {

// The key comes back as a bare pointer: the caller hands it to a curve with AddKey or wraps it in
// a TOwnedObject.
inline TTimeIntegerValue* IntKey(std::int32_t time, std::int32_t value, std::uint8_t edge) {
  auto* key = NewObject<TTimeIntegerValue>();
  key->Time = time;
  key->Value = value;
  key->EdgeType = edge;
  return key;
}

inline TTimeVector2DValue* PointKey(std::int32_t time, std::int32_t x, std::int32_t y, std::uint8_t edge) {
  auto* key = NewObject<TTimeVector2DValue>();
  key->Time = time;
  key->X = x;
  key->Y = y;
  key->EdgeType = edge;
  return key;
}

inline TTimeRectValue* RectKey(std::int32_t time, std::int32_t x, std::int32_t y, std::int32_t width,
                               std::int32_t height, std::uint8_t edge = etHard, float angle = 0) {
  auto* key = NewObject<TTimeRectValue>();
  key->Time = time;
  key->X = x;
  key->Y = y;
  key->Width = width;
  key->Height = height;
  key->EdgeType = edge;
  key->Angle = angle;
  return key;
}

// The cast is unchecked, so the curve must hold rectangle keys at this index.
inline TTimeRectValue* RectAt(const TTimeToValue& curve, int index) {
  return static_cast<TTimeRectValue*>(curve.GetKey(index));
}

using TCurveBytes = std::vector<std::uint8_t>;

// Bytes written through a header-less container stream, as the owners of
// curves write them inside their own data.
inline TCurveBytes CurveWritten(const std::function<void(TOrvStreamWinTypes*)>& write) {
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  {
    // The stream is destroyed before the bytes are copied below, so nothing it may still hold back
    // is missed.
    TOwnedObject<TOrvStreamWinTypes> stream(NewObject<TOrvStreamWinTypes>(memory.get(), omEmbedded));
    write(stream.get());
  }
  const auto* data = static_cast<const std::uint8_t*>(memory->Memory());
  return TCurveBytes(data, data + memory->GetSize());
}

// Reads bytes through a header-less container stream; read answers what the
// reader answered, and the stream is left to after for what follows.
inline bool ReadCurveBytes(const TCurveBytes& bytes, const std::function<bool(TOrvStreamWinTypes*)>& read,
                      const std::function<void(TOrvStreamWinTypes*)>& after = nullptr) {
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  // An empty vector may have a null data pointer, so it is not passed on.
  if (!bytes.empty()) memory->WriteBuffer(bytes.data(), std::int64_t(bytes.size()));
  // Writing left the position at the end; without the rewind the reader would find no data.
  memory->SetPosition(0);
  TOwnedObject<TOrvStreamWinTypes> stream(NewObject<TOrvStreamWinTypes>(memory.get(), omEmbeddedRead));
  const bool result = read(stream.get());
  // This runs on the same stream, right where the reader stopped, which lets a test check that the
  // reader took neither too much nor too little.
  if (after) after(stream.get());
  return result;
}

inline TCurveBytes CurveBytes(TTimeToValue& curve) {
  return CurveWritten([&](TOrvStreamWinTypes* stream) { EXPECT_TRUE(curve.SaveToStream(stream)); });
}

inline bool LoadCurve(TTimeToValue& curve, const TCurveBytes& bytes) {
  return ReadCurveBytes(bytes, [&](TOrvStreamWinTypes* stream) { return curve.LoadFromStream(stream); });
}

// A key's stored fields as text, for comparing curves.
inline std::string Describe(const TTimeToValue& curve) {
  std::string out;
  for (int i = 0; i < curve.GetCount(); ++i) {
    const TTimeValue* key = curve.GetKey(i);
    out += std::string(key->ClassName()) + "(" + std::to_string(key->Time) + "," + std::to_string(key->EdgeType);
    // The three tests are separate and not an else chain, because a rectangle key is also a point
    // key. It passes the last two and prints X and Y before its size, as in
    // TTimeRectValue(0,1,100,200,4000,4000,0,0.000000).
    if (key->InheritsFrom(ClassOf<TTimeIntegerValue>()))
      out += "," + std::to_string(static_cast<const TTimeIntegerValue*>(key)->Value);
    if (key->InheritsFrom(ClassOf<TTimeVector2DValue>())) {
      const auto* point = static_cast<const TTimeVector2DValue*>(key);
      out += "," + std::to_string(point->X) + "," + std::to_string(point->Y);
    }
    if (key->InheritsFrom(ClassOf<TTimeRectValue>())) {
      const auto* rect = static_cast<const TTimeRectValue*>(key);
      out += "," + std::to_string(rect->Width) + "," + std::to_string(rect->Height) + "," +
             std::to_string(rect->KeyFlag) + "," + std::to_string(rect->Angle);
    }
    out += ") ";
  }
  return out;
}

}  // namespace curve_test

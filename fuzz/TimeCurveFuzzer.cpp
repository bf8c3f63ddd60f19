// libFuzzer target: the bytes as a stored time curve, a stored movement path
// or a movement-path preset file. The first byte picks the form (modulo 5):
// 0 an integer curve, 1 a point curve, 2 a rectangle curve, 3 a movement
// path, 4 a preset file; the rest are the stored bytes.
//
// What was read is evaluated at a few times and asked for everything the
// players and editors ask (segments, sizes, rectangles, edges, transforms).
// Then it must write, the written bytes must read back complete and the
// same, and writing that again must give the same bytes.
//
// With BRISVUE_WRITE_SEEDS=<folder> the binary writes its seeds (made by
// the curves' own writers) into that folder and exits:
//   BRISVUE_WRITE_SEEDS=fuzz/seeds/TimeCurveFuzzer build/hcurvefuzz/fuzz/TimeCurveFuzzer

#include "fuzz/FuzzFault.h"

#include "framework/FrameworkUnits.h"
#include "framework/OrvStreamWinTypes.h"
#include "framework/vcl/MemoryStream.h"
#include "platform/MainThread.h"
#include "slideshow/MovementPath.h"
#include "slideshow/TimeToValue.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr const char* kTarget = "TimeCurveFuzzer";
// Divisor for the first byte. A new form needs this raised, a branch in LLVMFuzzerTestOneInput and
// a seed carrying its number.
constexpr int kForms = 5;
// Keys looked at one by one at each end of a long curve.
constexpr int kKeysAtEachEnd = 12;

// A plain function, so its argument is always evaluated. Callers rely on that: the saving and
// reading back happen inside the Check calls and would vanish with a macro that can be compiled
// out.
void Check(bool ok, const char* what) {
  if (!ok) FuzzFault(kTarget, what);
}

using TBytes = std::vector<std::uint8_t>;

// Copies from the start of the memory over the full size, whatever the stream's position is, so
// the bytes outlive the stream.
TBytes BytesOf(TMemoryStream* memory) {
  const auto* data = static_cast<const std::uint8_t*>(memory->Memory());
  return TBytes(data, data + memory->GetSize());
}

// Writing leaves the position at the end, so it goes back to 0 for the reader. Empty data skips
// the write and gives an empty stream.
TOwnedObject<TMemoryStream> MemoryOf(const std::uint8_t* data, std::size_t size) {
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  if (size > 0) memory->WriteBuffer(data, std::int64_t(size));
  memory->SetPosition(0);
  return memory;
}

// Angles are compared by their bits: a NaN then equals itself, 0 and -0 differ, and no difference
// is lost to the six decimals of std::to_string.
std::uint32_t Bits(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// What a curve's file keeps of it.
std::string Describe(const TTimeToValue* curve) {
  // Class names of the curve and of each key are part of the text, so a key that comes back as
  // another class shows up even when its numbers agree.
  std::string out = std::string(curve->ClassName()) + ":";
  for (int i = 0; i < curve->GetCount(); ++i) {
    const TTimeValue* key = curve->GetKey(i);
    out += " " + std::string(key->ClassName()) + "(" + std::to_string(key->Time) + "," +
           std::to_string(key->EdgeType);
    if (key->InheritsFrom(ClassOf<TTimeIntegerValue>()))
      out += "," + std::to_string(static_cast<const TTimeIntegerValue*>(key)->Value);
    // These tests add up rather than exclude each other. A rectangle key is a point key too, so it
    // passes here for X and Y and again below for its size, flag and angle.
    if (key->InheritsFrom(ClassOf<TTimeVector2DValue>())) {
      const auto* point = static_cast<const TTimeVector2DValue*>(key);
      out += "," + std::to_string(point->X) + "," + std::to_string(point->Y);
    }
    if (key->InheritsFrom(ClassOf<TTimeRectValue>())) {
      const auto* rect = static_cast<const TTimeRectValue*>(key);
      out += "," + std::to_string(rect->Width) + "," + std::to_string(rect->Height) + "," +
             std::to_string(rect->KeyFlag) + "," + std::to_string(Bits(rect->Angle));
    }
    out += ")";
  }
  return out;
}

// The times worth evaluating: around both ends, at and between a few keys,
// and the extremes of the time axis.
std::vector<std::int32_t> Times(const TTimeToValue* curve) {
  // An empty curve is asked at these six times only.
  std::vector<std::int32_t> times = {0, -1, 1, 500, std::numeric_limits<std::int32_t>::min(),
                                     std::numeric_limits<std::int32_t>::max()};
  const int count = curve->GetCount();
  for (int i = 0; i < count; ++i) {
    // Skips the middle of a long curve. With 30 keys, i runs 0 to 11, jumps to 18 and ends at 29;
    // with 24 or fewer nothing is skipped. The jump lands above kKeysAtEachEnd, so it happens
    // once.
    if (i == kKeysAtEachEnd && count > 2 * kKeysAtEachEnd) i = count - kKeysAtEachEnd;
    // Widened to 64 bits so that the neighbours of a key at either end of the 32-bit range don't
    // overflow before the clamp. A key at 1500 gives 1499, 1500, 1501 and 1507.
    const std::int64_t time = curve->GetKey(i)->Time;
    for (std::int64_t candidate : {time - 1, time, time + 1, time + 7})
      times.push_back(static_cast<std::int32_t>(std::clamp<std::int64_t>(
          candidate, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max())));
  }
  return times;
}

// Checks what holds for a curve of whatever class. Steps that alter keys run on a clone, because
// the callers write the curve itself afterwards and compare it.
void ExerciseBase(TTimeToValue* curve) {
  for (std::int32_t t : Times(curve)) {
    // The evaluated key belongs to the caller, and the holder frees it at the end of each pass.
    TOwnedObject<TTimeValue> key = curve->Evaluate(t);
    // Tested both ways: a curve with keys must answer at every time, even far outside its keys,
    // and an empty curve must answer nil.
    Check((key != nullptr) == (curve->GetCount() > 0), "Evaluate answers nil for a curve with keys");
    if (key) {
      Check(key->Time == t, "an evaluated key has another time");
      // ExerciseRects casts evaluated keys to the rectangle class without a test of its own and
      // depends on this.
      Check(key->InheritsFrom(curve->KeyClass()), "an evaluated key does not fit its curve");
    }
    curve->GetConstantUntil(t);
    curve->GetNearestKeyDistance(t);
    curve->GetKeyAt(t);
  }
  TSegmentCursor cursor;
  int segments = 0;
  // Two keys have one gap between them but must give two segments; an empty curve must give none,
  // so FirstSegment has to answer False there.
  for (bool more = curve->FirstSegment(cursor); more; more = curve->NextSegment(cursor)) ++segments;
  Check(segments == curve->GetCount(), "a curve of n keys does not walk n segments");
  curve->GetEndTime();
  // The i + 1 bound keeps the second key of the pair in range, so curves with no key or a single
  // key compare nothing.
  for (int i = 0; i + 1 < curve->GetCount() && i < kKeysAtEachEnd; ++i) curve->KeysEqual(i, i + 1);

  TOwnedObject<TTimeToValue> copy = curve->Clone();
  Check(copy->GetCount() == curve->GetCount(), "a clone has another number of keys");
  // Scaling, sorting and evaluating follow each other on the same clone, so Evaluate also meets
  // keys whose times have just changed.
  copy->ScaleTimes(1.5);
  copy->SortKeys();
  copy->Evaluate(1000);
}

// No result is checked here; the calls only have to get through whatever keys were read.
void ExercisePoints(TTimeToVector2DValue* curve) {
  TPoint point;
  for (std::int32_t t : Times(curve)) {
    curve->GetPixelPointAt(t, 800, 600, point);
    curve->GetPointAt(t, point);
  }
  // Not guarded by a count, so key 0 is asked for on an empty curve too.
  curve->GetKeyPixelPoint(0, 1920, 1080, point);
  // Transform alters the keys, so it works on a clone and leaves the curve as it was read.
  TOwnedObject<TTimeToValue> copy = curve->Clone();
  TMatrix4x4 rotation;
  MakeEulerRotationMatrix(TVector3f{500000, 500000, 0}, rotation, 0, 0, 0.5f);
  static_cast<TTimeToVector2DValue*>(copy.get())->Transform(rotation);
  copy->Evaluate(250);
}

// Expects a curve whose keys are all rectangle keys, since each one is cast without a test.
// Exercise calls it for rectangle curves only.
void ExerciseRects(TTimeToRectValue* curve) {
  std::int32_t w, tw, h, th;
  curve->GetMaxSizes(w, tw, h, th);
  curve->GetMinSizes(w, tw, h, th);
  curve->SizeChanges();
  curve->HasAngles();
  const int count = curve->GetCount();
  for (int i = 0; i < count; ++i) {
    // The same thinning as in Times: the first and last 12 keys of a curve with more than 24.
    if (i == kKeysAtEachEnd && count > 2 * kKeysAtEachEnd) i = count - kKeysAtEachEnd;
    auto* key = static_cast<TTimeRectValue*>(curve->GetKey(i));
    TDoubleRect relative;
    curve->GetKeyRelativeRect(i, true, relative);
    curve->GetKeyRelativeRect(i, false, relative);
    curve->GetKeySize(key, w, h);
    TRect rect;
    GetTimeRectBounds(key, true, curve, rect);
    // Also called without a curve, so the bounds must come from the key alone, even when its size
    // is an inherit marker.
    GetTimeRectBounds(key, false, nullptr, rect);
    GetTimeRectPixelRect(key, 1024, 768, rect, true, curve);
    GetTimeRectPixelRect(key, 1024, 768, rect, false, curve);
    key->GetLeft();
    key->GetBottom();
  }
  for (std::int32_t t : Times(curve)) {
    TOwnedObject<TTimeValue> key = curve->Evaluate(t);
    // Nil comes from an empty curve only; ExerciseBase has checked that before.
    if (!key) continue;
    auto* rect = static_cast<TTimeRectValue*>(key.get());
    TRect pixels;
    GetTimeRectPixelRect(rect, 800, 600, pixels, true, curve);
    // The edge setters on the evaluated copy: the size never falls below
    // the floor, unless the key inherits it.
    const std::int32_t right = rect->GetRight();
    // The right edge was taken just before, because SetLeft changes the values it is worked out
    // from.
    rect->SetLeft(rect->X);
    // An inherited width is a marker and not a size, so neither the floor nor the edge test
    // applies to it.
    if (rect->Width != rsInheritPrevious) {
      Check(rect->Width >= MinRectKeySize, "SetLeft leaves a width below the floor");
      // A width at the 32-bit maximum excuses a moved edge, since no larger width could be stored
      // to keep it in place.
      Check(rect->GetRight() == right || rect->Width == std::numeric_limits<std::int32_t>::max(),
            "SetLeft moves the right edge");
    }
    rect->SetRight(rect->X - 5);
    rect->SetTop(rect->Y + 3);
    rect->SetBottom(rect->Y);
  }
}

// Forms 0 to 2 arrive here, and form 2 takes the default. The caller owns the new curve.
TOwnedObject<TTimeToValue> NewCurve(int form) {
  switch (form) {
    case 0:
      return TOwnedObject<TTimeToValue>(NewObject<TTimeToIntegerValue>());
    case 1:
      return TOwnedObject<TTimeToValue>(NewObject<TTimeToVector2DValue>());
    default:
      return TOwnedObject<TTimeToValue>(NewObject<TTimeToRectValue>());
  }
}

// Goes by the class of the curve and not by the form, because paths and presets bring curves of
// their own and have no curve form.
void Exercise(TTimeToValue* curve) {
  ExerciseBase(curve);
  if (curve->InheritsFrom(ClassOf<TTimeToVector2DValue>())) ExercisePoints(static_cast<TTimeToVector2DValue*>(curve));
  if (curve->InheritsFrom(ClassOf<TTimeToRectValue>())) ExerciseRects(static_cast<TTimeToRectValue*>(curve));
  if (auto* values = dynamic_cast<TTimeToIntegerValue*>(curve)) values->GetValueAt(750);
}

// Header-less container data, as curves sit inside their owners' data.
TBytes WriteCurve(TTimeToValue* curve, const char* failure) {
  // The memory is declared outside the inner block: the stream works on it and must be gone before
  // the bytes are copied, so that whatever it still does on closing is included.
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  {
    TOwnedObject<TOrvStreamWinTypes> stream(NewObject<TOrvStreamWinTypes>(memory.get(), omEmbedded));
    Check(curve->SaveToStream(stream.get()), failure);
  }
  return BytesOf(memory.get());
}

// Passes on the loader's answer. Callers ignore it for fuzz input and insist on True for bytes the
// program wrote itself.
bool ReadCurve(TTimeToValue* curve, const std::uint8_t* data, std::size_t size) {
  TOwnedObject<TMemoryStream> memory = MemoryOf(data, size);
  TOwnedObject<TOrvStreamWinTypes> stream(NewObject<TOrvStreamWinTypes>(memory.get(), omEmbeddedRead));
  return curve->LoadFromStream(stream.get());
}

void CheckCurve(int form, const std::uint8_t* data, std::size_t size) {
  TOwnedObject<TTimeToValue> curve = NewCurve(form);
  // The answer is dropped on purpose. Damaged input may fail halfway, and whatever the curve holds
  // then must still evaluate, write and read back.
  ReadCurve(curve.get(), data, size);
  Exercise(curve.get());

  const TBytes written = WriteCurve(curve.get(), "a curve read does not write");
  TOwnedObject<TTimeToValue> again = NewCurve(form);
  Check(ReadCurve(again.get(), written.data(), written.size()), "a written curve does not read back");
  // Both descriptions go to stderr before the fault, so the differing key can be found without
  // running the input again.
  if (Describe(curve.get()) != Describe(again.get())) {
    std::fprintf(stderr, "%s\n%s\n", Describe(curve.get()).c_str(), Describe(again.get()).c_str());
    FuzzFault(kTarget, "a written curve reads back differently");
  }
  // Compared with the first written bytes and not with the input, which may be damaged or in an
  // older layout and need not match.
  Check(WriteCurve(again.get(), "a curve read back does not write") == written,
        "a curve read back writes other bytes");
}

TBytes WritePath(TMovementPath* path, const char* failure) {
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  {
    TOwnedObject<TOrvStreamWinTypes> stream(NewObject<TOrvStreamWinTypes>(memory.get(), omEmbedded));
    Check(path->SaveToStream(stream.get()), failure);
  }
  return BytesOf(memory.get());
}

bool ReadPath(TMovementPath* path, const std::uint8_t* data, std::size_t size) {
  TOwnedObject<TMemoryStream> memory = MemoryOf(data, size);
  TOwnedObject<TOrvStreamWinTypes> stream(NewObject<TOrvStreamWinTypes>(memory.get(), omEmbeddedRead));
  return path->LoadFromStream(stream.get());
}

// The same round trip as CheckCurve. Only the curves are compared by description; anything else
// the path stores is covered by the byte comparison at the end.
void CheckPath(const std::uint8_t* data, std::size_t size) {
  TOwnedObject<TMovementPath> path(NewObject<TMovementPath>());
  ReadPath(path.get(), data, size);
  Exercise(path->Curve.get());
  const TBytes written = WritePath(path.get(), "a path read does not write");
  TOwnedObject<TMovementPath> again(NewObject<TMovementPath>());
  Check(ReadPath(again.get(), written.data(), written.size()), "a written path does not read back");
  Check(Describe(path->Curve.get()) == Describe(again->Curve.get()), "a written path reads back differently");
  Check(WritePath(again.get(), "a path read back does not write") == written, "a path read back writes other bytes");
}

// A preset is a whole container, so type and version are set before its contents, and Close comes
// before the bytes are taken.
TBytes WritePreset(TCombinedMovementPath* preset, const char* failure) {
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  {
    TOwnedObject<TOrvStreamWinTypes> container(NewObject<TOrvStreamWinTypes>(memory.get(), omCreate));
    container->SetFileType(MovementPathFileType);
    container->SetFileVersion(MovementPathFileVersion);
    Check(preset->SaveToStream(container.get()), failure);
    container->Close();
  }
  return BytesOf(memory.get());
}

bool ReadPreset(TCombinedMovementPath* preset, const std::uint8_t* data, std::size_t size) {
  // The try covers loading as well as opening, so a framework exception from either becomes False.
  // CheckPreset overlooks that for the input but faults on it for written bytes.
  try {
    TOwnedObject<TMemoryStream> memory = MemoryOf(data, size);
    TOwnedObject<TOrvStreamWinTypes> container(NewObject<TOrvStreamWinTypes>(memory.get(), omRead));
    return preset->LoadFromStream(container.get());
  } catch (const Exception&) {
    return false;  // no container at all
  }
}

std::string DescribePreset(TCombinedMovementPath* preset) {
  // The order is fixed, so a key that moved from one path to the other changes the text.
  return Describe(preset->MovementPath->Curve.get()) + "|" + Describe(preset->PanZoomPath->Curve.get());
}

void CheckPreset(const std::uint8_t* data, std::size_t size) {
  TOwnedObject<TCombinedMovementPath> preset(NewObject<TCombinedMovementPath>());
  ReadPreset(preset.get(), data, size);
  // Must hold even after a failed read, since the lines below and DescribePreset use both paths
  // without a test.
  Check(preset->MovementPath && preset->PanZoomPath, "a preset lost a path");
  Exercise(preset->MovementPath->Curve.get());
  Exercise(preset->PanZoomPath->Curve.get());
  const TBytes written = WritePreset(preset.get(), "a preset read does not write");
  TOwnedObject<TCombinedMovementPath> again(NewObject<TCombinedMovementPath>());
  Check(ReadPreset(again.get(), written.data(), written.size()), "a written preset does not read back");
  Check(DescribePreset(preset.get()) == DescribePreset(again.get()), "a written preset reads back differently");
  Check(WritePreset(again.get(), "a preset read back does not write") == written,
        "a preset read back writes other bytes");
}

// --- seeds ---

template <class TKey>
TKey* Key(std::int32_t time, std::uint8_t edge) {
  auto* key = NewObject<TKey>();
  key->Time = time;
  key->EdgeType = edge;
  return key;
}

// The key comes back as a bare pointer; the seeds hand each one straight to a curve's AddKey.
TTimeRectValue* RectKey(std::int32_t time, std::uint8_t edge, std::int32_t x, std::int32_t y, std::int32_t w,
                        std::int32_t h, float angle = 0) {
  auto* key = Key<TTimeRectValue>(time, edge);
  key->X = x;
  key->Y = y;
  key->Width = w;
  key->Height = h;
  key->Angle = angle;
  return key;
}

// Mixes smooth and hard edges, sizes of the key's own and inherited ones, a zero height, and
// angles of both signs, so that one seed reaches many branches.
void FillRects(TTimeToRectValue* curve) {
  curve->AddKey(RectKey(0, etSmooth, 500000, 500000, 1000000, 1000000));
  curve->AddKey(RectKey(1500, etSmooth, 300000, 400000, rsInheritPrevious, rsInheritPrevious, 15));
  curve->AddKey(RectKey(3000, etHard, 600000, 700000, 400000, 300000));
  curve->AddKey(RectKey(4000, etHard, 650000, 650000, rsInheritFirst, 0, -30));
  curve->AddKey(RectKey(6000, etSmooth, 500000, 500000, 800000, 600000));
}

// The form goes in front as one byte, the way LLVMFuzzerTestOneInput takes it off. Values 0 to 4
// survive its modulo unchanged.
void WriteSeed(const std::string& folder, const std::string& name, int form, const TBytes& bytes) {
  std::ofstream file(folder + "/" + name, std::ios::binary | std::ios::trunc);
  const char selector = static_cast<char>(form);
  file.write(&selector, 1);
  file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  // A file that did not open fails here too, for instance when the folder does not exist; it is
  // not created.
  Check(bool(file), "a seed cannot be written");
}

void WriteSeeds(const std::string& folder) {
  {
    TOwnedObject<TTimeToIntegerValue> curve(NewObject<TTimeToIntegerValue>());
    auto* a = Key<TTimeIntegerValue>(0, etHard);
    auto* b = Key<TTimeIntegerValue>(1000, etHard);
    b->Value = 255;
    curve->AddKey(a);
    curve->AddKey(b);
    WriteSeed(folder, "integer-hard.bin", 0, WriteCurve(curve.get(), "a seed curve does not write"));
    int values[] = {0, 200, 40, 255, 255, 10};
    // The curve is reused for the second seed, so a and b must not be touched after this.
    curve->ClearKeys();
    for (int i = 0; i < 6; ++i) {
      // The times are 0, 850, 1400, 2250, 2800 and 3650, so the gaps alternate between 850 and
      // 550. Only the fourth key is hard, and it has the same value as the fifth.
      auto* key = Key<TTimeIntegerValue>(i * 700 + (i % 2) * 150, i == 3 ? etHard : etSmooth);
      key->Value = values[i];
      curve->AddKey(key);
    }
    WriteSeed(folder, "integer-smooth.bin", 0, WriteCurve(curve.get(), "a seed curve does not write"));
  }
  {
    TOwnedObject<TTimeToVector2DValue> curve(NewObject<TTimeToVector2DValue>());
    for (int i = 0; i < 5; ++i) {
      auto* key = Key<TTimeVector2DValue>(i * 1000, i % 2 ? etHard : etSmooth);
      // The points run from 0, 900000 to 400000, 300000 in a straight line, with every second key
      // hard.
      key->X = 100000 * i;
      key->Y = 900000 - 150000 * i;
      curve->AddKey(key);
    }
    WriteSeed(folder, "points.bin", 1, WriteCurve(curve.get(), "a seed curve does not write"));
  }
  {
    TOwnedObject<TTimeToRectValue> curve(NewObject<TTimeToRectValue>());
    FillRects(curve.get());
    // Kept because two seeds share these bytes and differ only in the form byte in front.
    const TBytes rects = WriteCurve(curve.get(), "a seed curve does not write");
    WriteSeed(folder, "rects.bin", 2, rects);
    // A point curve may hold rectangle keys (they derive from its key class).
    WriteSeed(folder, "points-of-rect-keys.bin", 1, rects);

    TOwnedObject<TMovementPath> path(NewObject<TMovementPath>());
    path->Curve->Assign(curve.get());
    WriteSeed(folder, "movement-path.bin", 3, WritePath(path.get(), "a seed path does not write"));

    TOwnedObject<TCombinedMovementPath> preset(NewObject<TCombinedMovementPath>());
    preset->MovementPath->Curve->Assign(curve.get());
    preset->PanZoomPath->Curve->AddKey(RectKey(0, etHard, 500000, 500000, 1000000, 1000000));
    preset->PanZoomPath->Curve->AddKey(RectKey(5000, etHard, 400000, 450000, 500000, 500000));
    WriteSeed(folder, "preset.amp", 4, WritePreset(preset.get(), "a seed preset does not write"));
  }
  {
    // Rectangle keys of older data: the sub-chunk ends after KeyFlag.
    TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
    {
      TOwnedObject<TOrvStreamWinTypes> stream(NewObject<TOrvStreamWinTypes>(memory.get(), omEmbedded));
      // Written field by field, since the curve's own writer would not leave the angle out. The
      // key count and the class name come once, ahead of all keys.
      stream->WriteInteger(2);
      stream->WriteString("TTimeRectValue");
      for (int i = 0; i < 2; ++i) {
        stream->WriteInteger(i * 2000);
        stream->WriteByte(etHard);
        stream->WriteInteger(500000);
        stream->WriteInteger(500000 - i * 100000);
        // Begin and end must enclose exactly these three fields, as the early end of the sub-chunk
        // is what this seed is about. The second key stores 2000, the edge, 500000, 400000, and
        // then -1, -1 and 1 in here.
        stream->BeginWriteSubChunk();
        stream->WriteInteger(i == 0 ? 600000 : -1);
        stream->WriteInteger(i == 0 ? 400000 : -1);
        stream->WriteByte(1);
        stream->EndWriteSubChunk();
      }
    }
    WriteSeed(folder, "rects-without-angle.bin", 2, BytesOf(memory.get()));
  }
}

}  // namespace

// libFuzzer calls this once before the first input. The units must be set up before the seeds,
// which already create and write objects.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitMainThread();
  InitializeFramework();
  InitializeTimeToValue();
  if (const char* folder = std::getenv("BRISVUE_WRITE_SEEDS")) {
    WriteSeeds(folder);
    // Ends the process here, so a run that writes seeds never starts fuzzing.
    std::exit(0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Without a first byte there is no form to pick.
  if (size == 0) return 0;
  // Every byte value gives a form: 7 gives 2, a rectangle curve. A lone byte is valid as well and
  // leaves empty data for the reader.
  const int form = data[0] % kForms;
  ++data;
  --size;
  if (form <= 2)
    CheckCurve(form, data, size);
  else if (form == 3)
    CheckPath(data, size);
  else
    CheckPreset(data, size);
  return 0;
}

/*
 * Turns past timings into cost estimates for work of a new size. A measured value goes through
 * Record into the list of its name; a later query goes through EstimateCost or Estimate to that
 * list, which picks two measured points and lets the asked value interpolate its own cost. This
 * rests on Add keeping each list sorted by key, because Estimate takes neighbours by position.
 * Estimates are new objects, so a query leaves the recorded points unchanged.
 */
#include "slideshow/Benchmark.h"

#include "framework/vcl/InterfaceList.h"
#include "platform/Clock.h"
#include "platform/StringConv.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <system_error>

// --- TStopWatch -------------------------------------------------------------

TStopWatch::TStopWatch() {
  Start(0);
}

std::int64_t TStopWatch::ReadClock() const {
  return TickCountMs();
}

void TStopWatch::Start(std::int64_t t) {
  FOrigin = ReadClock();
  FPausedElapsed = 0;
  FOffset = t;
  FPaused = false;
}

std::int64_t TStopWatch::Pause() {
  // Pausing twice must not count the pause itself as run time.
  if (!FPaused) {
    // After Start(500) at clock 1000, a pause at 1300 stores 300 and answers 800.
    FPausedElapsed = ReadClock() - FOrigin;
    FPaused = true;
  }
  return FOffset + FPausedElapsed;
}

std::int64_t TStopWatch::GetTime() const {
  if (FPaused) return FOffset + FPausedElapsed;
  return ReadClock() - FOrigin + FOffset;
}

void TStopWatch::Resume() {
  if (!FPaused) return;
  // The run time so far moves into FOffset before FOrigin is reset, so the pause is not counted:
  // 500 plus 300 run becomes 800, and 50 ms later the watch shows 850.
  FOffset += FPausedElapsed;
  FPausedElapsed = 0;
  FOrigin = ReadClock();
  FPaused = false;
}

void TStopWatch::SetTime(std::int64_t t) {
  // FPaused is left alone: with no elapsed time stored, a paused watch shows exactly t, while a
  // running one counts on from the new origin.
  FOrigin = ReadClock();
  FPausedElapsed = 0;
  FOffset = t;
}

// --- values -----------------------------------------------------------------

int TBenchmarkValue::Compare(const TBenchmarkValue& a, const TBenchmarkValue& b) const {
  // The sign only: the difference of two 64-bit keys may not fit.
  const std::int64_t ka = a.GetKey();
  const std::int64_t kb = b.GetKey();
  return ka < kb ? -1 : (ka > kb ? 1 : 0);
}

void TBenchmarkValue::Assign(const TBenchmarkValue& source) {
  Cost = source.Cost;
}

std::int64_t TBenchmarkValue::GetKey() const {
  return 0;
}

std::unique_ptr<TBenchmarkValue> TBenchmarkValue::Interpolate(const TBenchmarkValue& a,
                                                              const TBenchmarkValue& b) const {
  // Copying first gives the result this value's class and key; only Cost is replaced below.
  auto result = Copy();
  const long double ka = static_cast<long double>(a.GetKey());
  const long double kb = static_cast<long double>(b.GetKey());
  const long double ca = static_cast<long double>(a.Cost);
  const long double cb = static_cast<long double>(b.Cost);
  // Equal keys would divide by zero further down, so b's cost is used, raised to 0 if negative.
  if (ka == kb) {
    result->Cost = b.Cost < 0 ? 0 : b.Cost;
    return result;
  }
  // Points (100, 10) and (200, 30) give key 300 a cost of 30 + 100 * 20 / 100 = 50; key 10 gives
  // -8, which becomes 0.
  const long double k = static_cast<long double>(GetKey());
  // Halves to even, as everywhere in the program's rounding.
  const long double cost = std::nearbyint(cb + (k - kb) * (cb - ca) / (kb - ka));
  // Both ends are caught before the cast, since converting a floating value outside the int64
  // range is undefined.
  if (!(cost > 0))
    result->Cost = 0;
  else if (cost >= static_cast<long double>(std::numeric_limits<std::int64_t>::max()))
    result->Cost = std::numeric_limits<std::int64_t>::max();
  else
    result->Cost = static_cast<std::int64_t>(cost);
  return result;
}

std::unique_ptr<TBenchmarkValue> TBenchmarkValue::Copy() const {
  // The object is made from the runtime class and filled by the virtual Assign, so a descendant
  // that adds fields must override Assign or its copies lose them.
  std::unique_ptr<TBenchmarkValue> result(static_cast<TBenchmarkValue*>(ClassType()->Create()));
  result->Assign(*this);
  return result;
}

void TIntegerBenchmarkValue::Assign(const TBenchmarkValue& source) {
  TBenchmarkValue::Assign(source);
  if (source.InheritsFrom(ClassOf<TIntegerBenchmarkValue>()))
    Key = static_cast<const TIntegerBenchmarkValue&>(source).Key;
}

TFileSizeBenchmarkValue::TFileSizeBenchmarkValue(const std::string& fileName) {
  std::error_code error;
  const auto size = std::filesystem::file_size(fileName, error);
  if (!error && size <= static_cast<std::uintmax_t>(std::numeric_limits<std::int64_t>::max()))
    Key = static_cast<std::int64_t>(size);
}

TPicSizeBenchmarkValue::TPicSizeBenchmarkValue(std::int32_t width, std::int32_t height) {
  // Widened before multiplying: 50000 x 50000 is 2500000000, more than an int32 holds.
  Key = static_cast<std::int64_t>(width) * height;
}

std::unique_ptr<TBenchmarkValue> CreateIntegerBenchmarkValue(std::int64_t n) {
  return std::make_unique<TIntegerBenchmarkValue>(n);
}

std::unique_ptr<TBenchmarkValue> CreateFileSizeBenchmarkValue(const std::string& fileName) {
  return std::make_unique<TFileSizeBenchmarkValue>(fileName);
}

std::unique_ptr<TBenchmarkValue> CreatePicSizeBenchmarkValue(std::int32_t width, std::int32_t height) {
  return std::make_unique<TPicSizeBenchmarkValue>(width, height);
}

// --- TBenchmarkValueList ----------------------------------------------------

void TBenchmarkValueList::Add(std::unique_ptr<TBenchmarkValue> value) {
  if (!value) return;
  std::size_t index = 0;
  while (index < FValues.size()) {
    const int order = value->Compare(*FValues[index], *value);
    if (order == 0) {
      FValues[index]->Cost = value->Cost;
      return;
    }
    // The first larger key marks the insertion point: 20 added to 10 and 30 goes in at index 1.
    if (order > 0) break;
    ++index;
  }
  FValues.insert(FValues.begin() + static_cast<std::ptrdiff_t>(index), std::move(value));
}

std::unique_ptr<TBenchmarkValue> TBenchmarkValueList::Estimate(const TBenchmarkValue& v) const {
  const std::size_t count = FValues.size();
  if (count == 0) return nullptr;
  // Beyond the largest key the line through the last two points is extended; a single point gives
  // no slope.
  if (v.Compare(v, *FValues.back()) > 0) {
    if (count < 2) return nullptr;
    return v.Interpolate(*FValues[count - 2], *FValues[count - 1]);
  }
  for (std::size_t i = 0; i < count; ++i) {
    const int order = v.Compare(*FValues[i], v);
    if (order == 0) {
      auto exact = v.Copy();
      exact->Cost = FValues[i]->Cost;
      return exact;
    }
    // The first larger key closes the interval: with keys 10, 20 and 40, asking for 30 uses 20 and
    // 40. Below the smallest key the first two points are extended downwards.
    if (order > 0) {
      if (i > 0) return v.Interpolate(*FValues[i - 1], *FValues[i]);
      if (count < 2) return nullptr;
      return v.Interpolate(*FValues[0], *FValues[1]);
    }
  }
  return nullptr;
}

const TBenchmarkValue& TBenchmarkValueList::Get(std::int32_t index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= FValues.size())
    throw EListError("Listenindex überschreitet das Maximum (" + std::to_string(index) + ")");
  return *FValues[static_cast<std::size_t>(index)];
}

// --- TBenchmark -------------------------------------------------------------

void TBenchmark::Record(std::string_view name, std::unique_ptr<TBenchmarkValue> value) {
  if (!value) return;
  TBenchmarkValueList* list = FindList(name);
  if (list == nullptr) {
    // The name is stored upper-cased because FindList compares it exactly with an upper-cased key.
    FLists.push_back(std::make_unique<TBenchmarkValueList>(UpperCase(name)));
    list = FLists.back().get();
  }
  list->Add(std::move(value));
}

TBenchmarkValueList* TBenchmark::FindList(std::string_view name) const {
  const std::string key = UpperCase(name);
  for (const auto& list : FLists)
    if (list->Name == key) return list.get();
  return nullptr;
}

std::unique_ptr<TBenchmarkValue> TBenchmark::Estimate(std::string_view name, const TBenchmarkValue& value) const {
  const TBenchmarkValueList* list = FindList(name);
  return list ? list->Estimate(value) : nullptr;
}

std::int64_t TBenchmark::EstimateCost(std::string_view name, std::unique_ptr<TBenchmarkValue> value,
                                      std::int64_t defaultCost) const {
  if (!value) return defaultCost;
  auto estimate = Estimate(name, *value);
  return estimate ? estimate->Cost : defaultCost;
}

TBenchmarkValueList& TBenchmark::GetList(std::int32_t index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= FLists.size())
    throw EListError("Listenindex überschreitet das Maximum (" + std::to_string(index) + ")");
  return *FLists[static_cast<std::size_t>(index)];
}

std::int32_t ClampCost(std::int64_t value) {
  // Clamped while still 64 bits wide, so 3000000000 becomes 2147483647 instead of wrapping.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, 0, std::numeric_limits<std::int32_t>::max()));
}

#pragma once
// Measured preparation costs and the millisecond stop watch that measures them.
//
// The player budgets the preparation of objects against the time left before
// the next frame. A TBenchmark keeps, per cost name, the measured costs of
// work of known size (pixels, bytes, a count) and estimates the cost of new
// work by linear inter- or extrapolation between the measured points.
//
//   TStopWatch watch;                              // runs from 0
//   ... do the work ...
//   auto value = CreatePicSizeBenchmarkValue(w, h);
//   value->Cost = watch.GetTime();
//   benchmark.Record("Scale", std::move(value));
//   ...
//   cost = benchmark.EstimateCost("Scale", CreatePicSizeBenchmarkValue(w2, h2), 500);
//
// Times are 64-bit milliseconds on the program's replaceable clock
// (platform/Clock.h), so they neither wrap nor overflow. Main thread only.

#include "framework/vcl/Object.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// A millisecond clock that can be paused, resumed and set.
class TStopWatch : public TObject {
  BV_CLASS(TStopWatch, TObject)
public:
  // Starts at 0 on ReadClock. A subclass with a clock of its own calls
  // Start(0) in its own constructor: the base constructor cannot reach it.
  TStopWatch();

  // Runs from t on, not paused.
  virtual void Start(std::int64_t t);
  // Stops the watch and answers the time it shows.
  virtual std::int64_t Pause();
  // The time shown: the paused value while paused, else it runs.
  virtual std::int64_t GetTime() const;
  // Continues from the paused value.
  virtual void Resume();
  // Shows t from now on; a paused watch stays paused at t.
  virtual void SetTime(std::int64_t t);

  bool GetPaused() const { return FPaused; }

protected:
  // The clock source: the program's tick count. The player's watches read
  // the player's clock instead.
  virtual std::int64_t ReadClock() const;

private:
  std::int64_t FOffset = 0;         // time at the last start, set or resume
  bool FPaused = false;
  std::int64_t FOrigin = 0;         // clock reading at the last start, set or resume
  std::int64_t FPausedElapsed = 0;  // time run between FOrigin and the pause
};

// One measured (or estimated) cost, keyed by the size of the work.
class TBenchmarkValue : public TObject {
  BV_CLASS(TBenchmarkValue, TObject)
public:
  TBenchmarkValue() = default;

  // Negative, 0 or positive as a's key is below, equal to or above b's.
  virtual int Compare(const TBenchmarkValue& a, const TBenchmarkValue& b) const;
  // Copies the cost (descendants also their key).
  virtual void Assign(const TBenchmarkValue& source);
  // 0 in the base.
  virtual std::int64_t GetKey() const;
  // A new value of this class with this value's key, costing what the line
  // through a and b gives at that key (keys of a and b differ), never below 0.
  virtual std::unique_ptr<TBenchmarkValue> Interpolate(const TBenchmarkValue& a, const TBenchmarkValue& b) const;

  // A new value of the same class with the same key and cost.
  std::unique_ptr<TBenchmarkValue> Copy() const;

  std::int64_t Cost = 0;  // milliseconds
};

class TIntegerBenchmarkValue : public TBenchmarkValue {
  BV_CLASS(TIntegerBenchmarkValue, TBenchmarkValue)
public:
  TIntegerBenchmarkValue() = default;
  explicit TIntegerBenchmarkValue(std::int64_t key) : Key(key) {}

  void Assign(const TBenchmarkValue& source) override;
  std::int64_t GetKey() const override { return Key; }

  std::int64_t Key = 0;
};

// Keyed by the size of a file in bytes, taken when the value is made.
class TFileSizeBenchmarkValue : public TIntegerBenchmarkValue {
  BV_CLASS(TFileSizeBenchmarkValue, TIntegerBenchmarkValue)
public:
  TFileSizeBenchmarkValue() = default;
  // Key 0 when the file's size cannot be read.
  explicit TFileSizeBenchmarkValue(const std::string& fileName);
};

// Keyed by the pixel count width × height of a picture.
class TPicSizeBenchmarkValue : public TIntegerBenchmarkValue {
  BV_CLASS(TPicSizeBenchmarkValue, TIntegerBenchmarkValue)
public:
  TPicSizeBenchmarkValue() = default;
  TPicSizeBenchmarkValue(std::int32_t width, std::int32_t height);
};

std::unique_ptr<TBenchmarkValue> CreateIntegerBenchmarkValue(std::int64_t n);
// An estimated cost as a preparation step's weight: 0 up to the int32 maximum.
std::int32_t ClampCost(std::int64_t value);
std::unique_ptr<TBenchmarkValue> CreateFileSizeBenchmarkValue(const std::string& fileName);
std::unique_ptr<TBenchmarkValue> CreatePicSizeBenchmarkValue(std::int32_t width, std::int32_t height);

// The measurements of one cost name: ascending keys, each key once.
class TBenchmarkValueList : public TObject {
  BV_CLASS(TBenchmarkValueList, TObject)
public:
  explicit TBenchmarkValueList(std::string name = {}) : Name(std::move(name)) {}

  // Takes the value; an equal key already held takes its cost instead.
  void Add(std::unique_ptr<TBenchmarkValue> value);
  // A new value like v carrying the estimated cost, or nullptr when the
  // measurements do not allow one (fewer than two, and no equal key).
  std::unique_ptr<TBenchmarkValue> Estimate(const TBenchmarkValue& v) const;

  std::int32_t Count() const { return static_cast<std::int32_t>(FValues.size()); }
  const TBenchmarkValue& Get(std::int32_t index) const;

  std::string Name;  // upper-cased cost name

private:
  std::vector<std::unique_ptr<TBenchmarkValue>> FValues;
};

// The player's table of measured costs, one list per cost name; names are
// compared after upper-casing.
class TBenchmark : public TObject {
  BV_CLASS(TBenchmark, TObject)
public:
  TBenchmark() = default;

  // Takes the value (its Cost set to the measured time); nullptr is ignored.
  virtual void Record(std::string_view name, std::unique_ptr<TBenchmarkValue> value);
  // nullptr when nothing was recorded under the name.
  virtual TBenchmarkValueList* FindList(std::string_view name) const;
  // A new value like the asked one carrying the estimated cost, or nullptr.
  virtual std::unique_ptr<TBenchmarkValue> Estimate(std::string_view name, const TBenchmarkValue& value) const;
  // The estimated cost, or defaultCost when none can be made; the value is
  // consumed either way.
  virtual std::int64_t EstimateCost(std::string_view name, std::unique_ptr<TBenchmarkValue> value,
                                    std::int64_t defaultCost) const;

  std::int32_t ListCount() const { return static_cast<std::int32_t>(FLists.size()); }
  TBenchmarkValueList& GetList(std::int32_t index) const;

private:
  std::vector<std::unique_ptr<TBenchmarkValueList>> FLists;
};

#pragma once
// Progress of long work as a stack of nested levels: the outermost level counts
// the big steps, each inner level the small steps of the current step above it.

#include "framework/vcl/Interface.h"
#include "framework/vcl/NotifyEvent.h"

#include <cstdint>
#include <functional>
#include <string>

// Days (with fractions), as a date-time value.
using TDateTime = double;

// arg is passed through from the setter that changed Min or Max.
using TOnMinMaxChangedEvent = std::function<void(TObject* sender, std::int32_t arg)>;

struct ISingleProgress1 : IInterface {
  BV_GUID(ISingleProgress1, "{7F9707F3-9DD9-4ECE-9E74-CAFC41C5C988}")
};

// One level.
struct ISingleProgress : ISingleProgress1 {
  BV_GUID(ISingleProgress, "{EE94308E-DC97-4502-9A78-9CE71EAEE334}")
  virtual std::int32_t GetRefCount() = 0;
  // Sets the sub-caption, then moves the position by delta.
  virtual void StepBy(const std::string& subCaption, std::int32_t delta) = 0;
  // Each setter raises its event only when the value changes.
  virtual void SetPosition(std::int32_t value) = 0;
  // One OnPositionChanged for both (none when neither changes).
  virtual void SetPositionAndSubCaption(std::int32_t value, const std::string& text) = 0;
  virtual std::int32_t GetPosition() = 0;
  // "Caption SubCaption", with " (verbleibende Zeit: hh:mm:ss)" when the
  // remaining time is shown and known.
  virtual std::string GetText() = 0;
  virtual void SetSubCaption(const std::string& text) = 0;
  virtual std::int32_t GetMin() = 0;
  virtual void SetMin(std::int32_t value, std::int32_t arg) = 0;
  virtual std::int32_t GetMax() = 0;
  virtual void SetMax(std::int32_t value, std::int32_t arg) = 0;
  virtual void* GetData() = 0;
  virtual void SetData(void* value) = 0;
  virtual void SetCaption(const std::string& text) = 0;
  virtual std::string GetCaption() = 0;
  // (Position - Min) / (Max - Min) * 100; 0 for an empty range.
  virtual float GetPercent() = 0;
  virtual void SetOnPositionChanged(TNotifyEvent handler) = 0;
  virtual void SetOnMinMaxChanged(TOnMinMaxChangedEvent handler) = 0;
  virtual void SetOnCaptionChanged(TNotifyEvent handler) = 0;
  virtual TNotifyEvent GetOnPositionChanged() = 0;
  virtual TOnMinMaxChangedEvent GetOnMinMaxChanged() = 0;
  virtual TNotifyEvent GetOnCaptionChanged() = 0;
  // Estimated days still to go, -1 while the position is at Min.
  virtual TDateTime GetRemainingTime() = 0;
  virtual bool GetShowRemainingTime() = 0;
  virtual void SetShowRemainingTime(bool value) = 0;
  // The estimate starts again from now.
  virtual void ResetStartTime() = 0;
};

struct IProgress1 : IInterface {
  BV_GUID(IProgress1, "{4857D2C4-7858-4C44-B65E-D057FB562F15}")
};

// The stack of levels.
struct IProgress : IProgress1 {
  BV_GUID(IProgress, "{9C22DCCC-F17E-4816-8332-01B2F60DC83F}")
  // Adds an innermost level; the progress keeps it until RemoveLevel.
  virtual IPtr<ISingleProgress> AddLevel(std::int32_t min, std::int32_t max, const std::string& caption,
                                         void* data) = 0;
  // Takes the level out; it dies with its last reference. A level of another
  // progress, or one already removed, is left alone.
  virtual void RemoveLevel(ISingleProgress* level) = 0;
  virtual TNotifyEvent GetOnCancel() = 0;
  // The levels combined into 0..1, each inner level one step of the level above.
  virtual double GetOverallFraction() = 0;
  // Raises OnCancel, then sets Cancelled.
  virtual void Cancel() = 0;
  virtual bool GetCancelled() = 0;
  virtual void SetCancelled(bool value) = 0;
  virtual void SetOnCancel(TNotifyEvent handler) = 0;
  // The outermost level's estimate; -1 without levels.
  virtual TDateTime GetRemainingTime() = 0;
};

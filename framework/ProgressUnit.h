#pragma once
// Progress levels and the component that stacks them.
//
// TSingleProgress is one level: a range, a position, a caption and a
// sub-caption, and an estimate of the time still to go. TProgress holds the
// levels (outermost first), combines them into one fraction, forwards every
// change of a level to its own events, and carries a cancel request from the
// user interface to the work.

#include "framework/InterfaceImp.h"
#include "framework/ProgressInt.h"
#include "framework/vcl/Component.h"

#include <vector>

class TSingleProgress;

struct IGetTSingleProgress : IInterface {
  BV_GUID(IGetTSingleProgress, "{93B50A96-5736-4BE3-9A61-47CC9D5C52B3}")
  virtual TSingleProgress* GetTSingleProgress() = 0;
};

// Owned by whoever made it (a TProgress once added to it) unless handed over
// to reference counting.
class TSingleProgress : public TSwitchableReference, public ISingleProgress, public IGetTSingleProgress {
  BV_CLASS(TSingleProgress, TSwitchableReference)
  BV_INTERFACES(TSwitchableReference, ISingleProgress, Via<ISingleProgress1, ISingleProgress>, IGetTSingleProgress)
public:
  TSingleProgress(std::int32_t min, std::int32_t max, const std::string& caption);

  std::int32_t GetRefCount() override { return TSwitchableReference::GetRefCount(); }
  void StepBy(const std::string& subCaption, std::int32_t delta) override;
  // Moves the position to Max.
  virtual void Finish();
  void SetPosition(std::int32_t value) override;
  void SetPositionAndSubCaption(std::int32_t value, const std::string& text) override;
  std::int32_t GetPosition() override { return FPosition; }
  std::string GetText() override;
  void SetSubCaption(const std::string& text) override;
  std::string GetSubCaption() const { return FSubCaption; }
  std::int32_t GetMin() override { return FMin; }
  void SetMin(std::int32_t value, std::int32_t arg) override;
  std::int32_t GetMax() override { return FMax; }
  void SetMax(std::int32_t value, std::int32_t arg) override;
  void* GetData() override { return FData; }
  void SetData(void* value) override { FData = value; }
  void SetCaption(const std::string& text) override;
  std::string GetCaption() override { return FCaption; }
  float GetPercent() override;
  void SetOnPositionChanged(TNotifyEvent handler) override { OnPositionChanged = std::move(handler); }
  void SetOnMinMaxChanged(TOnMinMaxChangedEvent handler) override { OnMinMaxChanged = std::move(handler); }
  void SetOnCaptionChanged(TNotifyEvent handler) override { OnCaptionChanged = std::move(handler); }
  TNotifyEvent GetOnPositionChanged() override { return OnPositionChanged; }
  TOnMinMaxChangedEvent GetOnMinMaxChanged() override { return OnMinMaxChanged; }
  TNotifyEvent GetOnCaptionChanged() override { return OnCaptionChanged; }
  TDateTime GetRemainingTime() override;
  bool GetShowRemainingTime() override { return FShowRemainingTime; }
  void SetShowRemainingTime(bool value) override { FShowRemainingTime = value; }
  void ResetStartTime() override;
  // A moment on the program's steady clock (platform/Clock.h) in days: only
  // the time passed since it means anything.
  TDateTime GetStartTime() const { return FStartTime; }

  TSingleProgress* GetTSingleProgress() override { return this; }

  // The position changed (and with it perhaps the sub-caption).
  TNotifyEvent OnPositionChanged;
  TOnMinMaxChangedEvent OnMinMaxChanged;
  // The caption or the sub-caption changed.
  TNotifyEvent OnCaptionChanged;

private:
  std::int32_t FPosition = 0;
  std::int32_t FMin;
  std::int32_t FMax;
  std::string FSubCaption;
  std::string FCaption;
  void* FData = nullptr;
  TDateTime FStartTime;
  bool FShowRemainingTime = false;
};

class TProgress;

struct IGetTProgress : IInterface {
  BV_GUID(IGetTProgress, "{21EDB424-4CE6-4500-9A56-4F4A3221A17C}")
  virtual TProgress* GetTProgress() = 0;
};

using TOnProgressNotifyEvent = std::function<void(TObject* sender, TSingleProgress* progress)>;

// A component: whoever made it frees it (ProgressImp.h has the counted form).
// It keeps its levels until they are removed; levels still referenced through
// ISingleProgress when it dies live on until their last reference goes.
class TProgress : public TComponent, public IProgress, public IGetTProgress {
  BV_CLASS(TProgress, TComponent)
  BV_INTERFACES(TComponent, IProgress, Via<IProgress1, IProgress>, IGetTProgress)
public:
  TProgress();
  ~TProgress() override;

  // Pumps the message loop (see ProcessMessages), then raises OnProgress.
  virtual void DoProgress(TSingleProgress* level);
  virtual void DoMinMaxChanged(TSingleProgress* level);
  virtual void DoCaptionChanged(TSingleProgress* level);
  // Makes a level and adds it as the innermost one.
  virtual TSingleProgress* AddLevel(std::int32_t min, std::int32_t max, const std::string& caption);
  // Adds level as the innermost one and takes it into ownership (a counted
  // level is taken back into ownership). A level already here stays where it is.
  virtual TSingleProgress* AddLevelObject(TSingleProgress* level);
  // With freeIt the level dies now, or, while ISingleProgress references to it
  // remain, with the last of them; without, the caller owns it again. A level
  // that is not here is left alone.
  virtual void RemoveLevel(TSingleProgress* level, bool freeIt);
  virtual void RemoveAndFreeLevel(TSingleProgress*& level);
  // Searched from the innermost level outwards; -1 when absent.
  int IndexOfLevel(TSingleProgress* level) const;
  int GetLevelCount() const { return static_cast<int>(FLevels.size()); }
  // Outermost first; nil outside the range.
  TSingleProgress* GetLevel(int index) const;

  // IProgress
  IPtr<ISingleProgress> AddLevel(std::int32_t min, std::int32_t max, const std::string& caption,
                                 void* data) override;
  void RemoveLevel(ISingleProgress* level) override;
  TNotifyEvent GetOnCancel() override { return OnCancel; }
  double GetOverallFraction() override;
  void Cancel() override;
  bool GetCancelled() override { return FCancelled; }
  void SetCancelled(bool value) override { FCancelled = value; }
  void SetOnCancel(TNotifyEvent handler) override { OnCancel = std::move(handler); }
  TDateTime GetRemainingTime() override;

  TProgress* GetTProgress() override { return this; }

  // When set, a change of position pumps the program's message loop
  // (platform/ProcessMessages.h), at most once per MinProcessMessagesDelay
  // milliseconds. Meant for work in the main thread only.
  bool GetProcessMessages() const { return FProcessMessages; }
  void SetProcessMessages(bool value) { FProcessMessages = value; }
  std::uint32_t GetMinProcessMessagesDelay() const { return FMinProcessMessagesDelay; }
  void SetMinProcessMessagesDelay(std::uint32_t value) { FMinProcessMessagesDelay = value; }

  TOnProgressNotifyEvent OnProgress;
  TOnProgressNotifyEvent OnMinMaxChanged;
  TOnProgressNotifyEvent OnCaptionChanged;
  TOnProgressNotifyEvent OnProgressAdded;
  // Before a level is removed.
  TOnProgressNotifyEvent OnProgressDelete;
  // After a level was removed.
  TNotifyEvent OnProgressDeleted;
  // For holders to raise when the work is done; the component never does.
  TNotifyEvent OnFinished;
  TNotifyEvent OnCancel;

private:
  void Connect(TSingleProgress* level);
  static void Disconnect(TSingleProgress* level);

  std::vector<TSingleProgress*> FLevels;
  bool FProcessMessages = false;
  std::uint32_t FMinProcessMessagesDelay = 500;
  std::uint32_t FLastProcessMessages;
  bool FCancelled = false;
};

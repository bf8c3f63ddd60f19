#pragma once
// The notify hints the interface factory hands out: a new TNotifyHint per
// request, whose Show opens a TSimpleHintArrowWindow at its position.

#include "browser/widgets/NotifyHintInt.h"
#include "framework/CreateableObject.h"

#include <QPointer>

class QWidget;
class TSimpleHintArrowWindow;

class TBaseNotifyHint : public TCreateableObject, public INotifyHint, public INotifyHintChangeNotifier {
  BV_CLASS(TBaseNotifyHint, TCreateableObject)
  BV_INTERFACES(TCreateableObject, INotifyHint, INotifyHintChangeNotifier)
public:
  TBaseNotifyHint();

  TPoint GetPosition() override { return FPosition; }
  std::uint8_t GetExtraFlag1() override { return FExtraFlag1; }
  std::int32_t GetDisplayTime() override { return FDisplayTime; }
  std::string GetText() override { return FText; }
  std::string GetExtraText1() override { return FExtraText1; }
  IPtr<IInterface> GetExtraData() override { return FExtraData; }
  std::string GetExtraText2() override { return FExtraText2; }
  std::uint8_t GetExtraFlag2() override { return FExtraFlag2; }
  void SetPosition(TPoint value) override { FPosition = value; }
  void SetExtraFlag1(std::uint8_t value) override { FExtraFlag1 = value; }
  void SetDisplayTime(std::int32_t value) override { FDisplayTime = value; }
  void SetText(const std::string& value) override { FText = value; }
  void SetExtraText1(const std::string& value) override { FExtraText1 = value; }
  void SetExtraData(IInterface* value) override { FExtraData = value; }
  void SetExtraText2(const std::string& value) override { FExtraText2 = value; }
  void SetExtraFlag2(std::uint8_t value) override { FExtraFlag2 = value; }
  void Show() override = 0;
  void Hide() override {}

  IPtr<IChangeNotifier> GetChangeNotifier() override { return FChangeNotifier; }

protected:
  TPoint FPosition;
  std::uint8_t FExtraFlag1 = 0;
  std::int32_t FDisplayTime = 5000;
  std::string FText;
  std::string FExtraText1;
  IPtr<IInterface> FExtraData;
  std::string FExtraText2;
  std::uint8_t FExtraFlag2 = 0;
  IPtr<IChangeNotifier> FChangeNotifier;
};

class TNotifyHint : public TBaseNotifyHint {
  BV_CLASS(TNotifyHint, TBaseNotifyHint)
public:
  // Main thread only. Each call opens a window of its own, which frees itself
  // when its display time is up.
  void Show() override;

  // The window of the last Show while it is open; nil afterwards.
  TSimpleHintArrowWindow* GetHintWindow() const;

private:
  QPointer<TSimpleHintArrowWindow> FWindow;
};

// Makes a new TNotifyHint on every call.
class TINotifyHintCreator : public TInterfaceImp, public ICreator {
  BV_CLASS(TINotifyHintCreator, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, ICreator)
public:
  IPtr<IInterface> CreateInterface() override;
};

// The window that owns the balloons: the main window, which sets itself once
// it exists (and nil before it goes). Without one the balloons are windows of
// their own.
void SetNotifyHintOwner(QWidget* owner);
QWidget* GetNotifyHintOwner();

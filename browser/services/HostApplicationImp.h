#pragma once
// The application object offered to plug-ins as IHostApplication. Getters
// and setters map to the QApplication / QGuiApplication property of the
// same meaning; a property without one keeps the value set. Every
// activation of the program is passed on to the activation notifier.
// Main thread only.

#include "framework/HostApplicationInt.h"
#include "framework/InterfaceImp.h"

#include <QMetaObject>

#include <functional>

class THostApplication : public TInterfaceImp, public IHostApplicationLegacy {
  BV_CLASS(THostApplication, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, IHostApplicationLegacy, Via<IHostApplication, IHostApplicationLegacy>)
public:
  // Subscribes to the application's state; without a QGuiApplication
  // nothing is ever activated.
  THostApplication();
  ~THostApplication() override;

  // Runs at each activation before the notifier is told; unset in this
  // program, a hook for the application's own events.
  std::function<void()> OnActivate;

  // What the activation signal calls; public so that it can be driven
  // without a window system.
  void ApplicationActivated();

  std::uintptr_t GetActiveFormHandle() override;
  std::uintptr_t GetHandle() override;
  void Minimize() override;
  void NormalizeTopMosts() override {}
  void NormalizeAllTopMosts() override {}
  std::int32_t GetActionUpdateDelay() override { return FActionUpdateDelay; }
  bool GetActive() override;
  bool GetAutoDragDocking() override { return FAutoDragDocking; }
  std::string GetBiDiKeyboard() override { return FBiDiKeyboard; }
  std::int32_t GetBiDiMode() override;
  std::string GetHint() override { return FHint; }
  TColor GetHintColor() override;
  std::int32_t GetHintHidePause() override { return FHintHidePause; }
  std::int32_t GetHintPause() override { return FHintPause; }
  bool GetHintShortCuts() override { return FHintShortCuts; }
  std::int32_t GetHintShortPause() override { return FHintShortPause; }
  void GetIcon(TIcon* Icon) override;
  QWidget* GetMainForm() override;
  std::string GetNonBiDiKeyboard() override { return FNonBiDiKeyboard; }
  bool GetShowHint() override { return FShowHint; }
  bool GetShowMainForm() override { return FShowMainForm; }
  bool GetTerminated() override;
  std::string GetTitle() override;
  bool GetUpdateFormatSettings() override { return FUpdateFormatSettings; }
  bool GetUpdateMetricSettings() override { return FUpdateMetricSettings; }
  IPtr<IChangeNotifier> GetActivateNotifier() override { return FActivateNotifier; }
  void SetActionUpdateDelay(std::int32_t Value) override { FActionUpdateDelay = Value; }
  void SetAutoDragDocking(bool Value) override { FAutoDragDocking = Value; }
  void SetBiDiKeyboard(const std::string& Value) override { FBiDiKeyboard = Value; }
  void SetBiDiMode(std::int32_t Value) override;
  void SetHint(const std::string& Value) override { FHint = Value; }
  void SetHintColor(TColor Value) override;
  void SetHintHidePause(std::int32_t Value) override { FHintHidePause = Value; }
  void SetHintPause(std::int32_t Value) override { FHintPause = Value; }
  void SetHintShortCuts(bool Value) override { FHintShortCuts = Value; }
  void SetHintShortPause(std::int32_t Value) override { FHintShortPause = Value; }
  void SetIcon(TIcon* Icon) override;
  void SetNonBiDiKeyboard(const std::string& Value) override { FNonBiDiKeyboard = Value; }
  void SetShowHint(bool Value) override { FShowHint = Value; }
  void SetShowMainForm(bool Value) override { FShowMainForm = Value; }
  void SetTitle(const std::string& Value) override;
  void SetUpdateFormatSettings(bool Value) override { FUpdateFormatSettings = Value; }
  void SetUpdateMetricSettings(bool Value) override { FUpdateMetricSettings = Value; }

private:
  IPtr<IChangeNotifier> FActivateNotifier;
  QMetaObject::Connection FStateConnection;
  QMetaObject::Connection FQuitConnection;
  bool FQuitRequested = false;
  // The class library's defaults for the properties kept here.
  std::int32_t FActionUpdateDelay = 0;
  bool FAutoDragDocking = true;
  std::string FBiDiKeyboard;
  std::string FNonBiDiKeyboard;
  std::int32_t FBiDiMode = 0;
  std::string FHint;
  std::int32_t FHintHidePause = 2500;
  std::int32_t FHintPause = 500;
  bool FHintShortCuts = true;
  std::int32_t FHintShortPause = 50;
  bool FShowHint = true;
  bool FShowMainForm = true;
  bool FUpdateFormatSettings = true;
  bool FUpdateMetricSettings = true;
};

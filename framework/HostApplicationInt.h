#pragma once
// The program's application object as plug-in libraries see it: the
// properties of the user interface's application (title, icon, tool-tip
// colour, layout direction, ...) and a notifier told of every activation.
//
// Window handles are native window ids (0 when there is none). A property
// the toolkit has no meaning for keeps the value last set.

#include "framework/ChangeNotifierInt.h"
#include "framework/vcl/Interface.h"
#include "framework/vcl/Types.h"

#include <cstdint>
#include <string>

class QWidget;
class TIcon;

struct IHostApplication : IInterface {
  BV_GUID(IHostApplication, "{6133F961-FEA7-434E-B141-6ABC1B1232E4}")
  // The active top-level window's id, 0 when none is active.
  virtual std::uintptr_t GetActiveFormHandle() = 0;
  // The main window's id, 0 before it exists.
  virtual std::uintptr_t GetHandle() = 0;
  // Minimizes every visible top-level window.
  virtual void Minimize() = 0;
  virtual void NormalizeTopMosts() = 0;
  virtual void NormalizeAllTopMosts() = 0;
  virtual std::int32_t GetActionUpdateDelay() = 0;
  // True while one of the program's windows has the focus.
  virtual bool GetActive() = 0;
  virtual bool GetAutoDragDocking() = 0;
  virtual std::string GetBiDiKeyboard() = 0;
  // 0 left to right, 1 right to left, 2 and 3 the right-to-left variants.
  virtual std::int32_t GetBiDiMode() = 0;
  virtual std::string GetHint() = 0;
  virtual TColor GetHintColor() = 0;
  virtual std::int32_t GetHintHidePause() = 0;
  virtual std::int32_t GetHintPause() = 0;
  virtual bool GetHintShortCuts() = 0;
  virtual std::int32_t GetHintShortPause() = 0;
  // Copies the application's window icon into Icon (empty when none).
  virtual void GetIcon(TIcon* Icon) = 0;
  // The main window, nil before it exists.
  virtual QWidget* GetMainForm() = 0;
  virtual std::string GetNonBiDiKeyboard() = 0;
  virtual bool GetShowHint() = 0;
  virtual bool GetShowMainForm() = 0;
  // True once the program has been asked to quit.
  virtual bool GetTerminated() = 0;
  virtual std::string GetTitle() = 0;
  virtual bool GetUpdateFormatSettings() = 0;
  virtual bool GetUpdateMetricSettings() = 0;
  // Notified with code 0 and the host application as sender at every
  // activation of the program.
  virtual IPtr<IChangeNotifier> GetActivateNotifier() = 0;
  virtual void SetActionUpdateDelay(std::int32_t Value) = 0;
  virtual void SetAutoDragDocking(bool Value) = 0;
  virtual void SetBiDiKeyboard(const std::string& Value) = 0;
  virtual void SetBiDiMode(std::int32_t Value) = 0;
  virtual void SetHint(const std::string& Value) = 0;
  virtual void SetHintColor(TColor Value) = 0;
  virtual void SetHintHidePause(std::int32_t Value) = 0;
  virtual void SetHintPause(std::int32_t Value) = 0;
  virtual void SetHintShortCuts(bool Value) = 0;
  virtual void SetHintShortPause(std::int32_t Value) = 0;
  // A nil or empty icon clears the window icon.
  virtual void SetIcon(TIcon* Icon) = 0;
  virtual void SetNonBiDiKeyboard(const std::string& Value) = 0;
  virtual void SetShowHint(bool Value) = 0;
  virtual void SetShowMainForm(bool Value) = 0;
  virtual void SetTitle(const std::string& Value) = 0;
  virtual void SetUpdateFormatSettings(bool Value) = 0;
  virtual void SetUpdateMetricSettings(bool Value) = 0;
};

// The older identity of the same operations, which earlier plug-ins ask for.
struct IHostApplicationLegacy : IHostApplication {
  BV_GUID(IHostApplicationLegacy, "{FCF05A14-56FC-4FA2-B944-98F58A113CB2}")
};

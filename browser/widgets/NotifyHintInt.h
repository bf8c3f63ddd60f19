#pragma once
// A notify hint: a small balloon that points at a spot on the screen, shows a
// short text and closes by itself after a while. The interface factory makes
// a new one for every request.

#include "framework/ChangeNotifierInt.h"
#include "framework/vcl/Interface.h"
#include "framework/vcl/Types.h"

#include <cstdint>
#include <string>

struct INotifyHint : IInterface {
  BV_GUID(INotifyHint, "{E858610A-1C75-43F5-9D60-F96C53EA2C44}")
  // The spot the balloon's arrow points at, in screen coordinates.
  virtual TPoint GetPosition() = 0;
  virtual std::uint8_t GetExtraFlag1() = 0;
  // How long the balloon stays, in milliseconds.
  virtual std::int32_t GetDisplayTime() = 0;
  // The text the balloon shows.
  virtual std::string GetText() = 0;
  // The extra fields are kept for the caller and never shown.
  virtual std::string GetExtraText1() = 0;
  virtual IPtr<IInterface> GetExtraData() = 0;
  virtual std::string GetExtraText2() = 0;
  virtual std::uint8_t GetExtraFlag2() = 0;
  virtual void SetPosition(TPoint value) = 0;
  virtual void SetExtraFlag1(std::uint8_t value) = 0;
  virtual void SetDisplayTime(std::int32_t value) = 0;
  virtual void SetText(const std::string& value) = 0;
  virtual void SetExtraText1(const std::string& value) = 0;
  virtual void SetExtraData(IInterface* value) = 0;
  virtual void SetExtraText2(const std::string& value) = 0;
  virtual void SetExtraFlag2(std::uint8_t value) = 0;
  // Opens a balloon with the current position, text and display time.
  virtual void Show() = 0;
  // Does nothing: the balloon closes on its own.
  virtual void Hide() = 0;
};

// An object that hands out its change notifier.
struct INotifyHintChangeNotifier : IInterface {
  BV_GUID(INotifyHintChangeNotifier, "{22544774-51EF-48EE-93AB-CACFA22ED184}")
  virtual IPtr<IChangeNotifier> GetChangeNotifier() = 0;
};

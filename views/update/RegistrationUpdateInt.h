#pragma once
// The program's update service: menu entries for the update and plug-in
// pages, the automatic check and the notice when a newer version exists.

#include "framework/vcl/Interface.h"

#include <functional>
#include <string>

using TUpdateAvailableEvent = std::function<void(IInterface* sender)>;

struct IRegistrationUpdate : IInterface {
  BV_GUID(IRegistrationUpdate, "{D00EA82B-D3EE-449E-B302-F343CA22A06E}")
  // Registers the two menu-item plug-in classes; clears the Start flags.
  virtual void RegisterMenuItems() = 0;
  // forced: check even when not due or switched off; showNow: ask the user
  // about the update page at once, without a request.
  virtual void Start(bool forced, bool showNow) = 0;
  // A check whose answer is dropped: the object goes at once.
  virtual void CheckNow() = 0;
  virtual std::string GetUpdatePageAddress() = 0;
  virtual std::string GetVersionCheckAddress() = 0;
  virtual TUpdateAvailableEvent GetOnUpdateAvailable() = 0;
  virtual void SetOnUpdateAvailable(TUpdateAvailableEvent event) = 0;
};

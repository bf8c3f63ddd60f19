#pragma once
// The text of an object, as text and as wide text (both UTF-8 in memory),
// and the caption an object offers when it has no text of its own.

#include "framework/vcl/Interface.h"

#include <string>

struct IText : IInterface {
  BV_GUID(IText, "{E1FE679D-2B17-4D3D-AEDC-E2DDD8E9B39E}")
  virtual std::string GetText() = 0;
  virtual void SetText(const std::string& value) = 0;
};

struct IWideText : IInterface {
  BV_GUID(IWideText, "{7B6C67F2-46EC-4C94-98D7-D5138138FA0A}")
  virtual std::string GetWideText() = 0;
  virtual void SetWideText(const std::string& value) = 0;
};

struct IDefaultCaption : IInterface {
  BV_GUID(IDefaultCaption, "{B3065794-FE00-4038-83C4-79252EFD50D1}")
  virtual std::string GetDefaultCaption() = 0;
};

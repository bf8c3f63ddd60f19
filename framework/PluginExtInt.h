#pragma once
// Optional extra information about an entry of the plug-in factory. Nothing
// implements or asks it; registrations pass nil and the factory only keeps it.

#include "framework/vcl/Interface.h"

struct IPluginExtInfo : IInterface {
  BV_GUID(IPluginExtInfo, "{504CAA17-EEB0-4239-AAC0-988FDF6A4044}")
};

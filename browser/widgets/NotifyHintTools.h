#pragma once
// The one call that shows a notify hint.

#include "browser/widgets/NotifyHintInt.h"

#include <cstdint>
#include <string>

// Gets a new notify hint from the interface factory (raising the factory's
// error when none is registered), sets it up, shows it and hands it to the
// caller in hint. Main thread only.
void ShowNotifyHint(TPoint position, const std::string& extraText1, const std::string& text, IPtr<INotifyHint>& hint,
                    std::uint8_t extraFlag2, std::int32_t displayTime);

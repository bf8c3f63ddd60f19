#pragma once
// The plain event: "something happened to sender".

#include <functional>

class TObject;

using TNotifyEvent = std::function<void(TObject* sender)>;

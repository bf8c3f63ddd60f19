#pragma once
// A list of subscribers that are told of a change: each handler receives the
// sender, a change code and the value it subscribed with.

#include "framework/vcl/Interface.h"

#include <cstdint>

// A subscriber's handler: a method of an object (or a function with a data
// pointer). Two handlers are the same subscriber when both the code and the
// object match, as with an object method.
struct TChangeHandler {
  using Thunk = void (*)(void* data, IInterface* sender, std::intptr_t code, std::intptr_t userValue);

  Thunk Code = nullptr;
  void* Data = nullptr;

  // TChangeHandler::Of<&TFoo::Changed>(foo) for
  // void TFoo::Changed(IInterface* sender, std::intptr_t code, std::intptr_t userValue).
  template <auto Method, class C>
  static TChangeHandler Of(C* object) {
    return {&MethodThunk<C, Method>, object};
  }
  // A plain function void f(void* data, IInterface*, std::intptr_t code, std::intptr_t userValue).
  static TChangeHandler OfFunction(Thunk function, void* data = nullptr) { return {function, data}; }

  void operator()(IInterface* sender, std::intptr_t code, std::intptr_t userValue) const {
    Code(Data, sender, code, userValue);
  }
  explicit operator bool() const { return Code != nullptr; }
  friend bool operator==(const TChangeHandler&, const TChangeHandler&) = default;

private:
  template <class C, auto Method>
  static void MethodThunk(void* data, IInterface* sender, std::intptr_t code, std::intptr_t userValue) {
    (static_cast<C*>(data)->*Method)(sender, code, userValue);
  }
};

struct IChangeNotifier : IInterface {
  BV_GUID(IChangeNotifier, "{5E15835D-DD00-4C77-B65E-7FCA6E98C2F7}")
  // A handler already subscribed only receives the new user value.
  virtual void Subscribe(TChangeHandler handler, std::intptr_t userValue) = 0;
  virtual void Unsubscribe(TChangeHandler handler) = 0;
  virtual void Clear() = 0;
  // Calls every handler in subscription order; a nil sender is replaced by the notifier.
  // The code is pointer-sized: some senders pass an address as the code.
  virtual void Notify(std::intptr_t code, IInterface* sender) = 0;
};

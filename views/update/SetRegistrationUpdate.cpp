#include "views/update/SetRegistrationUpdate.h"

namespace {
IPtr<IRegistrationUpdate>& RegistrationUpdateHolder() {
  static IPtr<IRegistrationUpdate> holder;
  return holder;
}
}  // namespace

IPtr<IRegistrationUpdate> GetRegistrationUpdate() { return RegistrationUpdateHolder(); }

void AssignRegistrationUpdate(IRegistrationUpdate* service) {
  // The old service goes after the holder changed, so it finds itself gone.
  IPtr<IRegistrationUpdate> old(service);
  RegistrationUpdateHolder().swap(old);
}

#pragma once
// The per-module list of procedures run once, in order, after start-up, when
// the factories and the language are in place.

#include "framework/ChangeNotifierInt.h"
#include "framework/vcl/Interface.h"

#include <functional>

using TAfterInitializationProc = std::function<void()>;

struct IAfterInitialization : IInterface {
  BV_GUID(IAfterInitialization, "{8AA76329-21EE-4A45-A854-42644B7033BD}")
  // Runs every entry in order, then notifies once (code 0, no sender); with
  // clear the list is dropped and a later Add starts a new one. A list that
  // never received an entry does nothing at all. An exception of an entry
  // stops the run and reaches the caller.
  virtual void Execute(bool clear) = 0;
  virtual void Add(TAfterInitializationProc proc) = 0;
  virtual IPtr<IChangeNotifier> GetChangeNotifier() = 0;
};

// This module's list, made on first call; a plug-in library exports its own
// under the same name.
IPtr<IAfterInitialization> GetAfterInitialization();

// Registers at once when this module's interface factory is assigned, else
// queues the registration in the after-initialization list.
void RegisterNowOrAfterInitialization(const TAfterInitializationProc& registration);

void FinalizeAfterInitialization();

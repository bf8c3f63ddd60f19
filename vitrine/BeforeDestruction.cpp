/*
 * Keeps one shared list that is made on first request and made anew when requested after being
 * finalized.
 */
#include "vitrine/BeforeDestruction.h"

#include "framework/AfterInitializationImp.h"

namespace {
IPtr<IAfterInitialization> beforeDestruction;
}

IPtr<IAfterInitialization> GetBeforeDestruction() {
  if (!beforeDestruction) beforeDestruction = IPtr<IAfterInitialization>(NewObject<TAfterInitialization>());
  return beforeDestruction;
}

void FinalizeBeforeDestruction() { beforeDestruction = nullptr; }

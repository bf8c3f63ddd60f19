/*
 * Makes a counted progress and returns it as a plain interface.
 */
#include "framework/ProgressImp.h"

IPtr<IInterface> TIProgressCreator::CreateInterface() {
  IPtr<IProgress> progress(NewObject<TProgressImp>());
  return Query<IInterface>(progress);
}

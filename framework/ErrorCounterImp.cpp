/*
 * Makes a counted error counter and hands it out as IInterface.
 */
#include "framework/ErrorCounterImp.h"

IPtr<IInterface> TIErrorCounterCreator::CreateInterface() {
  IPtr<IErrorCounter> counter(NewObject<TErrorCounterImp>());
  return Query<IInterface>(counter);
}

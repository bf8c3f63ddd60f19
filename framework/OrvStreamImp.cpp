/*
 * Hands out a new container stream, still without data, as IInterface.
 */
#include "framework/OrvStreamImp.h"

IPtr<IInterface> TIOrvStreamCreator::CreateInterface() {
  return Query<IInterface>(static_cast<IOrvStream*>(NewObject<TOrvStreamImp>()));
}

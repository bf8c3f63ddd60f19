#include "framework/ErrorCounterInt.h"

TError::~TError() {
  TObject* data = Data;
  Data = nullptr;
  if (data == nullptr) return;
  // A destructor cannot raise: an object that refuses to be freed (still
  // referenced elsewhere) stays with its other holders.
  try {
    data->Free();
  } catch (const Exception&) {
  }
}

#include "views/ViewStateManager.h"

#include "framework/OrvStream.h"

#include <exception>

TViewStateManager::TViewStateManager() = default;

TViewStateManager::~TViewStateManager() { Clear(); }

void TViewStateManager::LoadFromStream(TOrvStream* stream) {
  try {
    const std::int32_t count = stream->GetInteger();
    if (count < 0) throw EOrvError(orvWrongFormat);
    // The count is not trusted for a reservation: every entry is read
    // within the block's bounds, so a false count ends in an error.
    for (std::int32_t i = 0; i < count; ++i) {
      TViewState state;
      state.ClassName = stream->GetString();
      const std::int32_t length = stream->BeginReadSubChunk();
      state.Data.resize(static_cast<std::size_t>(length));
      if (length > 0) stream->ReadBuffer(state.Data.data(), length);
      stream->EndReadSubChunk();
      FStates.push_back(std::move(state));
    }
  } catch (const std::exception&) {
    Clear();
  }
}

void TViewStateManager::ApplyStates() {
  // No view restores a stored state yet.
}

void TViewStateManager::Clear() { FStates.clear(); }

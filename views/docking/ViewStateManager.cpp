#include "views/docking/ViewStateManager.h"

#include "framework/OrvStreamWinTypes.h"
#include "framework/vcl/MemoryStream.h"
#include "framework/vcl/OwnedObject.h"
#include "views/docking/ViewManager.h"
#include "views/docking/ViewStateInt.h"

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
  if (FViewManager == nullptr) return;
  // A copy: a view may clear the manager while it reads its state.
  const std::vector<TViewState> states = FStates;
  for (const TViewState& state : states) {
    TView* view = FViewManager->FindView(state.ClassName);
    IPtr<IViewState> viewState;
    if (view == nullptr || !Supports(view, viewState)) continue;
    try {
      TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
      memory->WriteBuffer(state.Data.data(), static_cast<std::int64_t>(state.Data.size()));
      memory->SetPosition(0);
      TOwnedObject<TOrvStreamWinTypes> stream(NewObject<TOrvStreamWinTypes>(memory.get(), omEmbeddedRead));
      viewState->LoadViewState(stream.get());
    } catch (const std::exception&) {
      // A state the view cannot read costs only that view its state.
    }
  }
}

void TViewStateManager::Clear() { FStates.clear(); }

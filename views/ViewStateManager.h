#pragma once
// Keeps the per-view state blocks a slideshow document carries, by view
// class name, until they are handed to the views of the view manager. The
// views do not restore states yet, so ApplyStates hands nothing over; the
// states are read and kept all the same, so a document's blocks are consumed
// whole.
//
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

class TOrvStream;
class TViewManager;

class TViewStateManager {
public:
  TViewStateManager();
  ~TViewStateManager();
  TViewStateManager(const TViewStateManager&) = delete;
  TViewStateManager& operator=(const TViewStateManager&) = delete;

  void SetViewManager(TViewManager* manager) { FViewManager = manager; }
  TViewManager* GetViewManager() const { return FViewManager; }
  // Reads a view-state block (count, then per state the view class name and
  // the state bytes as one sub-chunk) from where the stream stands and adds
  // its states. Never reads past the stream's current chunk; a damaged block
  // leaves no states at all.
  void LoadFromStream(TOrvStream* stream);
  // Hands the states to the views.
  void ApplyStates();
  // Forgets every state.
  void Clear();

  struct TViewState {
    std::string ClassName;
    std::string Data;
  };
  const std::vector<TViewState>& States() const { return FStates; }

private:
  TViewManager* FViewManager = nullptr;
  std::vector<TViewState> FStates;
};

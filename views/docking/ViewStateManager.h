#pragma once
// Keeps the per-view state blocks a slideshow document carries, by view
// class name, until they are handed to the views of the view manager (views
// that restore a state implement IViewState). The blocks are kept as bytes;
// each view reads its own through a fresh embedded container stream.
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
  // Hands each state, in order, to the manager's first view of its class
  // that implements IViewState; states of classes without such a view are
  // skipped. A view that fails on its state keeps what it has, and the
  // remaining views still get theirs. Nothing happens without a manager.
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

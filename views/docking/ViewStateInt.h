#pragma once
// A tree view whose state (expanded and selected nodes and the like) travels
// with the slideshow document: the document keeps one state block per view
// class, and the view-state manager hands each block to the first open view
// of that class. The states are written and read by the view itself; the
// stream holds only that view's block.
//
// Views are components: the interface does not count references.

#include "views/info/SlideShowControlInterfaces.h"

class TOrvStream;

struct IViewState : ISlideShowTreeControl {
  BV_GUID(IViewState, "{1064B0F4-77A9-4EEC-B3AC-081E525D98E5}")
  // Writes the view's state into stream, an embedded container stream.
  virtual void SaveViewState(TOrvStream* stream) = 0;
  // Restores the state that SaveViewState wrote; the stream stands at the
  // start of the block. Raises on damaged data.
  virtual void LoadViewState(TOrvStream* stream) = 0;
};

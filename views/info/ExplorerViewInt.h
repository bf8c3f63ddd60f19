#pragma once
// The folder-tree view as the browser application sees it: the browser asks
// every view for this interface when its current folder changed or the
// folders should be read again.

#include "framework/vcl/Interface.h"

struct IExplorerView : IInterface {
  BV_GUID(IExplorerView, "{2C8E7029-A4D4-4F81-8040-25A4569B836D}")
  // Moves the tree to the browser's current folder (it asks the browser).
  virtual void ShowCurrentFolder() = 0;
  // Reads the tree's folders again, keeping what is expanded and selected.
  virtual void RefreshTree() = 0;
};

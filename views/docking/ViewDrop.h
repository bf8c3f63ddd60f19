#pragma once
// A drop onto a view: beside a view held by a sub-view, into that sub-view;
// on the centre of any other view, both views become the tabs of a new
// tabbed join view that takes the target's place.

#include "views/docking/ViewDockSite.h"

class TView;

// Drops drag onto target (the dock target). Answers whether anything was
// docked.
bool DropOntoView(TView* target, TViewDragDock& drag);

#pragma once
// One helper at a time for one metafile. A drawing can take the helper
// gigabytes (an EMF of 400,000 rectangles: 1.4 GB), and one file is often
// asked for twice at once: its thumbnail and the "Vorschau" view start
// together when it is selected. So a drawing of the same bytes at the same
// size that runs already is waited for and its result shared; a drawing of
// the same bytes at another size waits until the running one has ended and
// then has a helper of its own. Each drawing runs on a thread of its own;
// those who asked for it wait. One whose work stops (CurrentWorkStop) stops
// waiting at once and leaves the drawing to the others; when every one of
// them has stopped, the helper is killed before the last one returns.
//
// Safe on any thread.

#include "framework/vcl/BmpCodec.h"
#include "framework/vcl/MetafileHelperProcess.h"

#include <memory>

struct TMetafileSource;

struct TMetafileDrawingResult {
  TMetafileHelperOutcome Outcome = TMetafileHelperOutcome::Failed;
  // The whole drawing arrived (Answered), 24 bits over white.
  bool Complete = false;
  TBmpImage Image;
};

// source drawn fitted into width × height (MetafileDrawingSize), or at
// exactly that size (exact).
TMetafileDrawingResult DrawMetafileShared(const std::shared_ptr<const TMetafileSource>& source, int width, int height,
                                          bool exact);

// Drawings asked for and not yet answered, of all metafiles: those waiting
// for a drawing and those waiting for their file's other drawing to end.
int MetafileDrawingsAskedFor();

/*
 * Turns the requested box into a drawing's Width and Height, by one of two sizing rules.
 */
#include "framework/metafile/MetafileDrawing.h"

#include "framework/vcl/MetafileDrawingSize.h"

void SizeForRequest(const TMetafileRequest& request, TMetafileDrawing& drawing) {
  // Fitting reads OwnWidth and OwnHeight, so the caller sets them first; an exact size ignores
  // them.
  if (request.Exact)
    MetafileExactSize(request.BoxWidth, request.BoxHeight, drawing.Width, drawing.Height);
  else
    MetafileDrawingSize(drawing.OwnWidth, drawing.OwnHeight, request.BoxWidth, request.BoxHeight, drawing.Width,
                        drawing.Height);
}

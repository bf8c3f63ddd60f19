/*
 * Draws one picture over the whole of another by briefly changing the source's own draw settings,
 * which are read first and put back afterwards.
 */
#include "pictures/ShrunkBitmap.h"

#include "pictures/Bitmap32.h"
#include "pictures/Bitmap32Imp.h"

void DrawShrunkCopy(TBitmap32* source, TBitmap32* target) {
  if (source == nullptr || target == nullptr || source->Empty() || target->Empty()) return;
  const TDrawMode mode = source->DrawMode();
  const std::uint32_t alpha = source->MasterAlpha();
  const std::int32_t resampler = GetResamplerIndex(source);
  target->Clear(0);
  // Opaque mode with full master alpha keeps the source's settings from blending the copy with the
  // cleared target.
  source->SetDrawMode(dmOpaque);
  source->SetMasterAlpha(255);
  SetBitmap32Resampler(source, 2);  // linear
  target->Draw(target->BoundsRect(), source->BoundsRect(), source);
  SetBitmap32Resampler(source, resampler);
  source->SetMasterAlpha(alpha);
  source->SetDrawMode(mode);
}

// The slideshow catalog: painting one cell (thumbnail, states, shadow,
// caption, focus frames) and the disabled overlay on the buttons.
#include "browser/catalog/SlideShowCatalog.h"

#include "framework/Bitmap32Types.h"
#include "framework/FileNameInt.h"
#include "framework/FilenameTools.h"
#include "framework/RectTools.h"
#include "pictures/Bitmap32Imp.h"
#include "pictures/BitmapTools.h"
#include "pictures/SystemColors.h"
#include "pictures/ThumbnailHelper.h"
#include "platform/StringConv.h"
#include "slideshow/SlideShowObject.h"
#include "slideshow/TextInterfaces.h"

#include <cstdlib>

namespace {

// FetchThumbnail's states.
constexpr std::int32_t tsReady = 0;
// The object can have a thumbnail but has none yet; the cell shows "lade..." over its class icon.
constexpr std::int32_t tsLoading = 1;
// There is nothing to wait for: no object, an object that cannot have a thumbnail, or a cell
// without inner space. A class icon drawn in this state carries no mark.
constexpr std::int32_t tsNone = 2;
// The object reports a thumbnail, yet no bitmap came back for it.
constexpr std::int32_t tsError = 3;

// Rectangles are half-open, so ones that merely touch do not meet: a cell ending at x = 100 and a
// paint area starting at x = 100 share no pixel.
bool SlideShowCellMeets(const TRect& a, const TRect& b) {
  return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

TRect Inflated(const TRect& r, std::int32_t d) { return Rect(r.Left - d, r.Top - d, r.Right + d, r.Bottom + d); }

// One-pixel frame just inside rect whose pixels alternate between black
// (alpha 120) and white (alpha 200), blended on.
void DrawDottedFrame(TBitmap32* bitmap, const TRect& rect) {
  // The right and bottom edges below are inclusive, so an empty rectangle must leave before they
  // are computed.
  if (IsEmptyRect(rect)) return;
  const TColor32 dark = SetAlpha(clBlack32, 120);
  const TColor32 light = SetAlpha(0xFFFFFFFF, 200);
  // One counter runs clockwise through all four sides, so the alternation does not restart at a
  // corner. A 3 x 3 frame gets 3 + 2 + 2 + 1 = 8 dots, and the last light one meets the first dark
  // one.
  std::int32_t step = 0;
  auto dot = [&](std::int32_t x, std::int32_t y) { bitmap->SetPixelTS(x, y, (step++ & 1) == 0 ? dark : light); };
  const std::int32_t right = rect.Right - 1;
  const std::int32_t bottom = rect.Bottom - 1;
  for (std::int32_t x = rect.Left; x <= right; ++x) dot(x, rect.Top);
  for (std::int32_t y = rect.Top + 1; y <= bottom; ++y) dot(right, y);
  // In a frame one pixel high the bottom row is the top row; drawing it again would blend the same
  // pixels twice. The check before the left side does the same for a frame one pixel wide.
  if (bottom > rect.Top)
    for (std::int32_t x = right - 1; x >= rect.Left; --x) dot(x, bottom);
  if (right > rect.Left)
    for (std::int32_t y = bottom - 1; y > rect.Top; --y) dot(rect.Left, y);
}

// The font belongs to the bitmap, so its colour is put back afterwards: PaintNode reads that
// colour later for the caption of a drag image.
void TextoutIn(TBitmap32* bitmap, std::int32_t x, std::int32_t y, const std::u16string& text, TColor color) {
  const TColor old = bitmap->Font().Color;
  bitmap->Font().Color = ColorToRGB(color);
  bitmap->Textout(x, y, text);
  bitmap->Font().Color = old;
}

void TextoutRect(TBitmap32* bitmap, TRect rect, std::uint32_t flags, const std::u16string& text, TColor color) {
  const TColor old = bitmap->Font().Color;
  bitmap->Font().Color = ColorToRGB(color);
  bitmap->Textout(rect, flags, text);
  bitmap->Font().Color = old;
}

}  // namespace

// A reason exists only where FetchThumbnail would report tsError rather than tsLoading:
// HasThumbnail() is true but the helper holds no data. Every other case, a nil object included,
// gives an empty string.
std::string ThumbnailFailureText(TSlideShowObject* obj) {
  IPtr<IThumbnail> thumbnail = obj != nullptr ? Query<IThumbnail>(obj) : nullptr;
  if (!thumbnail || !thumbnail->CanHaveThumbnail() || !thumbnail->HasThumbnail()) return {};
  TThumbnailHelper* data = thumbnail->GetThumbnailData();
  return data != nullptr && !data->HasData() ? data->GetFailure() : std::string();
}

// The out parameter is cleared first, so a non-nil bitmap on return always goes with tsReady, and
// PaintNode can test the picture alone to decide on the class icon.
std::int32_t TSlideShowCatalog::FetchThumbnail(TSlideShowObject* obj, std::int32_t width, std::int32_t height,
                                               IPtr<IBitmap32>& bitmap) {
  bitmap = nullptr;
  std::int32_t state = tsNone;
  if (obj == nullptr) return state;
  IPtr<IThumbnail> thumbnail = Query<IThumbnail>(obj);
  // A size of 0 or less would ask for the thumbnail at its own full size.
  if (thumbnail && thumbnail->CanHaveThumbnail() && width > 0 && height > 0) {
    thumbnail->GetThumbnailInterface(width, height, bitmap);
    if (bitmap) {
      state = tsReady;
      // The tag records which state of the thumbnail this bitmap shows. PaintNode compares it with
      // GetThumbnailLastUsed() when the bitmap comes back from the cache.
      bitmap->SetTag(static_cast<std::int32_t>(thumbnail->GetThumbnailLastUsed()));
    } else {
      state = thumbnail->HasThumbnail() ? tsError : tsLoading;
    }
  }
  return state;
}

// Paints in layers from back to front, so the order of the steps matters: highlight, picture,
// state marks, shadow, caption, outline, focus frame and finally the buttons. The picture
// rectangle found in step 8 positions nearly everything after it.
void TSlideShowCatalog::PaintNode(TBitmap32* bitmap, TVirtualTreeDataNode* node, const TRect& paintRect,
                                  const TRect& nodeRect) {
  if (bitmap == nullptr || node == nullptr || !SlideShowCellMeets(paintRect, nodeRect)) return;
  // 1. The group frames.
  TCustomCatalog::PaintNode(bitmap, node, paintRect, nodeRect);

  auto* catalogNode = dynamic_cast<TSlideShowCatalogNode*>(node);
  TSlideShowObject* obj = catalogNode != nullptr ? catalogNode->Object : nullptr;
  const bool selected = IsSelected(node);
  const bool focusShown = node == FocusedNode() && hasFocus();

  // 2. Caption.
  std::string caption;
  // The file name without its path comes first; the object's text is used only when that is empty.
  // An empty caption also changes the layout, as no room is then kept under the picture.
  if (FShowFilenames && obj != nullptr) {
    if (IPtr<IFilename> file = Query<IFilename>(obj)) caption = ExtractFileName(file->GetFileName());
    if (caption.empty())
      if (IPtr<IText> text = Query<IText>(obj)) caption = text->GetText();
  }
  const bool hasCaption = !caption.empty();

  const std::int32_t innerWidth = nodeRect.Width() - 2 * FBorder;
  const std::int32_t innerHeight = nodeRect.Height() - 2 * FBorder;

  // 3.-5. The cached picture, else a fresh one.
  IPtr<IBitmap32> picture;
  bool fromCache = false;
  std::int32_t state = tsNone;
  TStretchFilter filter = FThumbnailStretchFilter;
  IPtr<IImageList> cache = Query<IImageList>(FThumbnailCache.get());
  std::string key;
  if (obj != nullptr) {
    // Whether there is a caption is part of the key because it changes the height left for the
    // picture, and so the size the cached copy was scaled to.
    key = CacheKey(obj, hasCaption).toStdString();
    if (cache) cache->GetBitmapByName(key, picture);
    if (picture) {
      IPtr<IThumbnail> thumbnail = Query<IThumbnail>(obj);
      // A cached picture counts only if it is at least as new as the thumbnail and the thumbnail
      // still exists. The tag is cast back to unsigned, as it was stored from an unsigned value.
      // Objects without IThumbnail have nothing to compare, so their cached picture stays valid.
      const bool current =
          !thumbnail || (static_cast<std::uint32_t>(picture->GetTag()) >= thumbnail->GetThumbnailLastUsed() &&
                         thumbnail->HasThumbnail());
      if (current) {
        fromCache = true;
        state = tsReady;
      } else {
        picture = nullptr;
      }
    }
    if (!picture) {
      state = FetchThumbnail(obj, innerWidth, innerHeight, picture);
      if (!picture) {
        // While loading, after an error or without a thumbnail the class icon stands in, scaled
        // with the Mitchell filter instead of the catalog's own setting.
        if (IPtr<ISlideShowObject> shown = Query<ISlideShowObject>(obj)) shown->GetBigIconBitmap(picture);
        filter = sfMitchell;
      }
    }
  }

  // 6. Picture size.
  std::int32_t pictureWidth = NodeWidth() - 2 * FBorder;
  std::int32_t pictureHeight = NodeHeight() - 2 * FBorder;
  // While loading or after an error the icon's own size is ignored, and the picture area takes the
  // proportions of the whole cell.
  if (picture && (state == tsReady || state == tsNone)) {
    pictureWidth = picture->GetWidth();
    pictureHeight = picture->GetHeight();
  }
  // 7. Available area.
  const std::int32_t availableWidth = innerWidth;
  std::int32_t availableHeight = innerHeight;
  // Keeps room for one caption line. A font height can be negative, hence the absolute value: with
  // a height of -13, 17 pixels go, and 100 become 83.
  if (hasCaption) availableHeight -= std::abs(bitmap->Font().Height()) + 4;

  // A cell of the border alone (or a picture without pixels) has no
  // picture rectangle: there is nothing to fit and nothing to scale.
  if (availableWidth > 0 && availableHeight > 0 && pictureWidth > 0 && pictureHeight > 0) {
    // 8. Picture rectangle.
    TRect fitted;
    FitRectInto(Rect(0, 0, pictureWidth, pictureHeight), Rect(0, 0, availableWidth, availableHeight), false, fitted);
    // Centres the fitted picture in the area left: 80 pixels wide in 100 available, with a border
    // of 10, it starts 10 + 10 = 20 pixels from the cell's left edge.
    const std::int32_t left = nodeRect.Left + FBorder + (availableWidth - fitted.Width()) / 2;
    const std::int32_t top = nodeRect.Top + FBorder + (availableHeight - fitted.Height()) / 2;
    const TRect pictureRect = Rect(left, top, left + fitted.Width(), top + fitted.Height());

    // 9. Highlight behind a selected picture.
    if (selected) bitmap->FillRectS(Inflated(pictureRect, 3), ColorToColor32(clHighlight));

    // 10. The picture.
    if (picture) {
      picture->SetResampler(static_cast<std::int32_t>(filter));
      // Only a fresh picture is scaled. It is resized before it goes into the cache, so a later
      // hit already has the display size and skips this step.
      if (!fromCache) {
        ResizeBitmap32(picture.get(), fitted.Width(), fitted.Height());
        if (cache && !key.empty()) cache->Add(picture.get(), key);
      }
      TBitmap32* source = Bitmap32Of(picture.get());
      if (source != nullptr) {
        // Blended, so that class icons keep their transparency; a selected
        // picture lets the highlight show through.
        source->SetDrawMode(dmBlend);
        source->SetMasterAlpha(selected ? 180 : 255);
        source->DrawTo(bitmap, pictureRect);
      }
    }

    // 11. The states.
    if (state == tsLoading) {
      const std::u16string loading = u"lade...";
      // Black first, then white one pixel up and to the left: the text gets a shadow and stays
      // readable on light and dark icons.
      TextoutIn(bitmap, pictureRect.Left + 4, pictureRect.Top + 3, loading, clBlack);
      TextoutIn(bitmap, pictureRect.Left + 3, pictureRect.Top + 2, loading, clWhite);
    } else if (state == tsError) {
      const TColor32 ink = ColorToColor32(clWindowText);
      bitmap->LineS(pictureRect.Left, pictureRect.Top, pictureRect.Right - 1, pictureRect.Bottom - 1, ink, true);
      bitmap->LineS(pictureRect.Right - 1, pictureRect.Top, pictureRect.Left, pictureRect.Bottom - 1, ink, true);
      const std::u16string error = u"Fehler";
      const std::uint32_t flags = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
      // The eight neighbouring positions, one pixel away. Drawing the word at each in the window
      // colour gives a halo that separates the final text from the crossing lines beneath it.
      static constexpr std::int32_t offsets[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0},
                                                     {1, 1},   {0, 1},  {-1, 1}, {-1, 0}};
      for (const auto& offset : offsets) {
        TRect shifted = pictureRect;
        shifted.Left += offset[0];
        shifted.Right += offset[0];
        shifted.Top += offset[1];
        shifted.Bottom += offset[1];
        TextoutRect(bitmap, shifted, flags, error, clWindow);
      }
      TextoutRect(bitmap, pictureRect, flags, error, clWindowText);
    }

    // 12. Shadow.
    PaintShadow(bitmap, Inflated(pictureRect, 1));

    // 13. Caption.
    if (hasCaption) {
      const std::u16string text = Utf8ToUtf16(caption);
      TRect captionRect;
      captionRect.Left = nodeRect.Left + FBorder;
      captionRect.Right = nodeRect.Right - FBorder - 1;
      // Seven pixels clear the focus frame: with the picture's bottom at 80, the frame's last row
      // is 83 and the caption's highlight, one pixel larger than the text, starts at 86.
      captionRect.Top = pictureRect.Bottom + 7;
      // A caption that would reach past the cell is cut at the cell's lower edge, so it does not
      // run into the next row.
      captionRect.Bottom = std::min(captionRect.Top + bitmap->TextHeight(text), nodeRect.Bottom);
      // DT_NOPREFIX keeps an "&" in a file name as a character; DT_END_ELLIPSIS shortens names
      // wider than the cell.
      const std::uint32_t flags = DT_CENTER | DT_END_ELLIPSIS | DT_NOPREFIX;
      TColor textColor = clBtnText;
      if (selected) {
        bitmap->FillRectS(Inflated(captionRect, 1), ColorToColor32(clHighlight));
        if (focusShown) DrawDottedFrame(bitmap, Inflated(captionRect, 1));
        textColor = clHighlightText;
      }
      // The drag image has no background of its own to draw text onto.
      if (DrawingDragImage())
        DrawAlphaText(bitmap, captionRect, caption, ColorToColor32(bitmap->Font().Color), flags);
      else
        TextoutRect(bitmap, captionRect, flags, text, textColor);
    }

    // 14. Outline.
    bitmap->FrameRectTS(Inflated(pictureRect, 1), selected ? SetAlpha(0xFFFFFFFF, 120) : SetAlpha(clBlack32, 200));
    // 15. Focus.
    if (focusShown) DrawDottedFrame(bitmap, Inflated(pictureRect, 4));
  }

  // 16. Buttons.
  PaintButtons(bitmap, node, paintRect, nodeRect);
}

// Lays the disabled picture over the buttons of an inactive object. The inherited buttons are
// painted first, and their result is returned on every path, so the overlay does not affect the
// caller.
std::int32_t TSlideShowCatalog::PaintButtons(TBitmap32* bitmap, TVirtualTreeDataNode* node, const TRect& paintRect,
                                             const TRect& nodeRect) {
  const std::int32_t result = TCustomCatalog::PaintButtons(bitmap, node, paintRect, nodeRect);
  auto* catalogNode = dynamic_cast<TSlideShowCatalogNode*>(node);
  if (bitmap == nullptr || catalogNode == nullptr || catalogNode->Object == nullptr || !FDisabledPicture) return result;
  IPtr<IActivatable> activatable = Query<IActivatable>(catalogNode->Object);
  // An object without IActivatable cannot be switched off and is treated as active.
  if (!activatable || activatable->GetActive()) return result;
  TRect buttons;
  GetButtonsRect(node, nodeRect, buttons);
  if (TBitmap32* overlay = Bitmap32Of(FDisabledPicture.get())) {
    overlay->SetDrawMode(dmBlend);
    bitmap->Draw(buttons.Left, buttons.Top, overlay);
  }
  return result;
}

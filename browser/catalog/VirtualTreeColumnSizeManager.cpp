/*
 * Keeps a tree view's column widths in step with the width of its viewport. Sizes are read from
 * the header into a list of items, each a share of the viewport, a fixed width or the filler that
 * takes the rest, and the list can be saved and loaded. A viewport resize posts a message whose
 * handler writes the items back to the header; a column resized from elsewhere updates the items
 * instead. FApplying separates these two directions, and FCapturePending delays the first reading
 * until the viewport has a width. Items are used only while their number equals the header's
 * column count.
 */
#include "browser/catalog/VirtualTreeColumnSizeManager.h"

#include "framework/OrvStream.h"
#include "framework/ui/MessageEvents.h"
#include "framework/vcl/OwnedObject.h"
#include "platform/Exception.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>
#include <QTreeView>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

// Truncates toward zero, clamped to the int32 range first (a stored Value may
// be huge).
std::int64_t TruncClamped(double value) {
  // NaN passes through std::clamp unchanged, and converting it to an integer is undefined.
  if (std::isnan(value)) return 0;
  constexpr double lo = std::numeric_limits<std::int32_t>::min();
  constexpr double hi = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int64_t>(std::clamp(value, lo, hi));
}

// A width the header takes: not above its maximum section size (the header
// adds the widths up in int).
int SectionWidth(QHeaderView* header, std::int64_t width) {
  return static_cast<int>(std::clamp<std::int64_t>(width, 0, header->maximumSectionSize()));
}

}  // namespace

// TColumnSizeList

TColumnSizeItem* TColumnSizeList::AddItem() {
  // The unique_ptr frees the item if Add throws; after that the list answers for it and the caller
  // only borrows the pointer.
  std::unique_ptr<TColumnSizeItem> item(NewObject<TColumnSizeItem>());
  Add(item.get());
  return item.release();
}

// The count comes first, then Value, MinWidth, Spare and Mode of each item. LoadFromOrvStream
// reads in exactly this order, so both must change together.
void TColumnSizeList::SaveToOrvStream(TOrvStream* stream) {
  stream->WriteInteger(GetCount());
  for (int i = 0; i < GetCount(); ++i) {
    TColumnSizeItem* item = Items(i);
    stream->WriteDouble(item->Value);
    stream->WriteInteger(item->MinWidth);
    stream->WriteInteger(item->Spare);
    stream->WriteByte(item->Mode);
  }
}

// The old items go first, so a failed load leaves an empty list. ApplyColumns then finds no
// matching column count and leaves the header's widths alone.
bool TColumnSizeList::LoadFromOrvStream(TOrvStream* stream) {
  Clear();
  struct TRead {
    double Value;
    std::int32_t MinWidth, Spare;
    std::uint8_t Mode;
  };
  std::vector<TRead> read;
  try {
    std::int32_t count = stream->GetInteger();
    if (count < 0) return false;
    stream->CheckRemaining(count * StoredItemSize);
    read.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
      TRead r;
      r.Value = stream->GetDouble();
      r.MinWidth = stream->GetInteger();
      r.Spare = stream->GetInteger();
      r.Mode = stream->GetByte();
      // One infinite or NaN Value rejects the whole list, as no width can be worked out from it.
      if (!std::isfinite(r.Value)) return false;
      read.push_back(r);
    }
  } catch (const Exception&) {
    return false;
  }
  // Only a whole list is taken: a half-read one could match the column count.
  for (const TRead& r : read) {
    TColumnSizeItem* item = AddItem();
    item->Value = r.Value;
    item->MinWidth = r.MinWidth;
    item->Spare = r.Spare;
    item->Mode = r.Mode;
  }
  return true;
}

void TColumnSizeList::SaveToStream(TStream* stream) {
  TOwnedObject<TOrvStream> wrapper(NewObject<TOrvStream>(stream, omEmbedded));
  SaveToOrvStream(wrapper.get());
}

bool TColumnSizeList::LoadFromStream(TStream* stream) {
  TOwnedObject<TOrvStream> wrapper(NewObject<TOrvStream>(stream, omEmbeddedRead));
  return LoadFromOrvStream(wrapper.get());
}

// TVirtualTreeColumnSizeManager

TVirtualTreeColumnSizeManager::TVirtualTreeColumnSizeManager(QWidget* owner) : QWidget(owner) { setVisible(false); }

TVirtualTreeColumnSizeManager::~TVirtualTreeColumnSizeManager() { Unhook(); }

// Every link to the old tree is cut here, including a capture still waiting for its width. The
// items stay as they are.
void TVirtualTreeColumnSizeManager::Unhook() {
  if (FViewport) FViewport->removeEventFilter(this);
  QObject::disconnect(FSectionResized);
  FViewport = nullptr;
  FVirtualTree = nullptr;
  FCapturePending = false;
}

// Attaching a tree captures its present widths and so replaces the items: stored sizes have to be
// loaded after this call. A nil tree only detaches.
void TVirtualTreeColumnSizeManager::SetVirtualTree(QTreeView* tree) {
  Unhook();
  FVirtualTree = tree;
  if (!tree) return;
  FViewport = tree->viewport();
  FViewport->installEventFilter(this);
  QHeaderView* header = tree->header();
  // Qt would otherwise widen the last section by itself and work against the filler column.
  header->setStretchLastSection(false);
  FSectionResized =
      QObject::connect(header, &QHeaderView::sectionResized, this,
                       [this, header](int logicalIndex, int, int) { ColumnResized(header, logicalIndex); });
  CaptureColumns();
}

int TVirtualTreeColumnSizeManager::ClientWidth() const { return FViewport ? FViewport->width() : 0; }

bool TVirtualTreeColumnSizeManager::eventFilter(QObject* watched, QEvent* event) {
  // The resize is only observed; the event still goes on to the viewport.
  if (watched == FViewport && event->type() == QEvent::Resize) TreeResized();
  return QWidget::eventFilter(watched, event);
}

void TVirtualTreeColumnSizeManager::TreeResized() {
  // Resizing sections can itself change the viewport, for example when a scroll bar appears; such
  // a resize must not start another round.
  if (!FApplying) {
    if (FCapturePending && ClientWidth() > 0) CaptureColumns();
    // Posted rather than applied at once, so that a burst of resizes ends in one pass over the
    // columns.
    PostMessageEvent(this, ApplyMessage);
  }
  if (OnVirtualTreeResize) OnVirtualTreeResize(FVirtualTree);
}

bool TVirtualTreeColumnSizeManager::event(QEvent* event) {
  if (event->type() == MessageEventType(ApplyMessage)) {
    // Drops the messages still queued: five resizes in a row post five, and the first one handled
    // does the work for all, using the width valid by then.
    QCoreApplication::removePostedEvents(this, MessageEventType(ApplyMessage));
    ApplyColumns();
    return true;
  }
  return QWidget::event(event);
}

void TVirtualTreeColumnSizeManager::ColumnResized(QHeaderView* header, int column) {
  // The header also reports the widths ApplyColumns sets. Learning from those would overwrite the
  // stored shares with rounded and clamped values.
  if (!FApplying) RecaptureColumns();
  if (OnColumnResize) OnColumnResize(header, column);
}

void TVirtualTreeColumnSizeManager::SaveToOrvStream(TOrvStream* stream) { FItems.SaveToOrvStream(stream); }

void TVirtualTreeColumnSizeManager::SaveToStream(TStream* stream) { FItems.SaveToStream(stream); }

bool TVirtualTreeColumnSizeManager::LoadFromOrvStream(TOrvStream* stream) {
  // Loaded sizes replace a capture still waiting for the tree's first width.
  FCapturePending = false;
  return FItems.LoadFromOrvStream(stream);
}

void TVirtualTreeColumnSizeManager::SaveToSubChunk(TOrvStream* stream) {
  stream->BeginWriteSubChunk();
  SaveToOrvStream(stream);
  stream->EndWriteSubChunk();
}

// The sub-chunk is closed on every path, also when loading throws, so that Begin and End stay
// paired for whatever is read next.
bool TVirtualTreeColumnSizeManager::LoadFromSubChunk(TOrvStream* stream) {
  stream->BeginReadSubChunk();
  bool loaded = false;
  try {
    loaded = LoadFromOrvStream(stream);
  } catch (...) {
    stream->EndReadSubChunk();
    throw;
  }
  stream->EndReadSubChunk();
  return loaded;
}

bool TVirtualTreeColumnSizeManager::LoadFromStream(TStream* stream) {
  FCapturePending = false;
  return FItems.LoadFromStream(stream);
}

void TVirtualTreeColumnSizeManager::CaptureColumns() {
  if (!FVirtualTree) return;
  const int client = ClientWidth();
  // Without a width no share can be computed; TreeResized repeats the capture at the first resize
  // that brings one.
  if (client <= 0) {
    FCapturePending = true;
    return;
  }
  FCapturePending = false;
  QHeaderView* header = FVirtualTree->header();
  FItems.Clear();
  for (int i = 0; i < header->count(); ++i) {
    TColumnSizeItem* item = FItems.AddItem();
    // A hidden section reports no width; it gets the width a new section has.
    const int width = header->isSectionHidden(i) ? header->defaultSectionSize() : header->sectionSize(i);
    // A column of 150 pixels in a viewport of 600 is stored as 0.25.
    item->Value = static_cast<double>(width) / client;
    item->Mode = i == FAutoSizeIndex ? csmFiller : csmProportional;
    item->MinWidth = header->minimumSectionSize();
  }
}

// Unlike CaptureColumns, this keeps each item's mode and updates only its numbers. All visible
// columns are read again, not just the one that was resized.
void TVirtualTreeColumnSizeManager::RecaptureColumns() {
  if (!FVirtualTree) return;
  QHeaderView* header = FVirtualTree->header();
  const int client = ClientWidth();
  if (client <= 0 || FItems.GetCount() != header->count()) return;
  for (int i = 0; i < header->count(); ++i) {
    // The header narrows a section to 0 px before it marks it hidden, and
    // reports that as a resize: no width is learnt from 0 px.
    const int width = header->sectionSize(i);
    if (header->isSectionHidden(i) || width == 0) continue;
    TColumnSizeItem* item = FItems.Items(i);
    switch (item->Mode) {
      case csmFixed:
        item->Value = width;
        break;
      case csmProportional:
        item->Value = static_cast<double>(width) / client;
        break;
      case csmFiller:
        item->Value = static_cast<double>(width) / client;
        // The width given to the filler also becomes its lower limit: once set to 200 pixels, it
        // does not shrink below that when the viewport gets narrower.
        item->MinWidth = width;
        break;
      default:
        break;
    }
  }
}

void TVirtualTreeColumnSizeManager::ApplyColumns() {
  if (FApplying || !FVirtualTree) return;
  QHeaderView* header = FVirtualTree->header();
  const int client = ClientWidth();
  if (client <= 0 || FItems.GetCount() != header->count()) return;
  // resizeSection emits sectionResized while it runs, so the flag must be set before the first
  // call.
  FApplying = true;
  try {
    const std::int64_t ownMinimum = header->minimumSectionSize();
    int filler = -1;
    for (int i = 0; i < header->count(); ++i) {
      if (header->isSectionHidden(i)) continue;
      TColumnSizeItem* item = FItems.Items(i);
      switch (item->Mode) {
        case csmFixed:
          header->resizeSection(i, SectionWidth(header, std::max({TruncClamped(item->Value), ownMinimum,
                                                          static_cast<std::int64_t>(item->MinWidth)})));
          break;
        case csmProportional:
          // A share of 0.25 gives 200 pixels in a viewport of 800. A share too small for the
          // header's or the item's minimum is raised to the larger of the two.
          header->resizeSection(i, SectionWidth(header, std::max({TruncClamped(client * item->Value), ownMinimum,
                                                          static_cast<std::int64_t>(item->MinWidth)})));
          break;
        case csmFiller:
          // The filler waits until the other widths are final. If several visible items have this
          // mode, the last one fills; the others keep their width and count in the sum.
          filler = i;
          break;
        default:
          break;
      }
    }
    if (filler >= 0) {
      std::int64_t sum = 0;
      // The widths are read back from the header, so the sum includes what clamping made of them.
      for (int i = 0; i < header->count(); ++i)
        if (i != filler && !header->isSectionHidden(i)) sum += header->sectionSize(i);
      // With 800 pixels and 500 taken, the filler gets 300. With 750 taken and a MinWidth of 100
      // it gets 100, and the columns together are wider than the viewport.
      header->resizeSection(
          filler, SectionWidth(header, std::max<std::int64_t>(client - sum, FItems.Items(filler)->MinWidth)));
    }
  } catch (...) {
    // Left set, the flag would stop all later applying and learning of widths.
    FApplying = false;
    throw;
  }
  FApplying = false;
}

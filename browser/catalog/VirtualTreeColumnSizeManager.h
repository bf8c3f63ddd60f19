#pragma once
// Keeps the column widths of a tree view in proportion to the view's width.
//
// The manager is a hidden widget placed next to a QTreeView. It learns the
// columns' proportions when it gets the tree and again whenever the user
// drags a column border, and applies them when the tree's viewport is
// resized; one column (the filler) may take whatever width the other visible
// columns leave. A burst of resizes is applied once: each resize posts an
// apply message, and the first one delivered removes the rest.
//
// "Client width" is the viewport's width. While it is 0 (a tree not laid out
// yet) nothing is captured or applied: no proportion can be taken of 0 px. A
// capture asked for then is made at the first resize to a width above 0.

#include "framework/vcl/Object.h"
#include "framework/vcl/ObjectList.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>

class QHeaderView;
class QTreeView;
class TOrvStream;
class TStream;

enum TColumnSizeMode : std::uint8_t {
  csmFixed = 0,         // Value is the width in pixels
  csmProportional = 1,  // Value is width / client width
  csmFiller = 2,        // takes what the other visible columns leave
};

class TColumnSizeItem : public TObject {
  BV_CLASS(TColumnSizeItem, TObject)
public:
  double Value = 0.25;
  std::int32_t MinWidth = 10;
  std::int32_t Spare = 0;
  // Any byte is kept; modes other than the three above leave the column's
  // width alone.
  std::uint8_t Mode = csmProportional;
};

// The items, one per column in column order; owns them.
//
// Stored form: int32 count, then per item the double Value, int32 MinWidth,
// int32 Spare and the Mode byte (17 bytes).
class TColumnSizeList : public TObjectList {
  BV_CLASS(TColumnSizeList, TObjectList)
public:
  static constexpr std::int64_t StoredItemSize = 17;

  TColumnSizeItem* Items(int index) { return static_cast<TColumnSizeItem*>(Get(index)); }
  // A new item with the defaults, appended.
  TColumnSizeItem* AddItem();

  void SaveToOrvStream(TOrvStream* stream);
  // Clears the list, then reads. False for a failed read (short data, a
  // count larger than the bytes left, a Value that is not a finite number);
  // the list is empty then.
  bool LoadFromOrvStream(TOrvStream* stream);
  // The same on a plain stream, through a header-less container stream.
  void SaveToStream(TStream* stream);
  bool LoadFromStream(TStream* stream);
};

class TVirtualTreeColumnSizeManager : public QWidget, public TObject {
  BV_CLASS(TVirtualTreeColumnSizeManager, TObject)
public:
  // The posted message that applies the columns.
  static constexpr int ApplyMessage = 1025;

  explicit TVirtualTreeColumnSizeManager(QWidget* owner = nullptr);
  ~TVirtualTreeColumnSizeManager() override;

  QTreeView* VirtualTree() const { return FVirtualTree; }
  // Watches the tree's viewport size and its header's section resizes (the
  // previous tree is let go), then captures the columns. The header's own
  // stretching of its last section is switched off: it would fight the
  // filler, and every stretch would look like a user's resize.
  void SetVirtualTree(QTreeView* tree);

  // The column that fills the remaining width; -1 (the default) for none.
  // Read when capturing.
  int AutoSizeIndex() const { return FAutoSizeIndex; }
  void SetAutoSizeIndex(int index) { FAutoSizeIndex = index; }

  TColumnSizeList* Items() { return &FItems; }
  bool Applying() const { return FApplying; }

  // After every resize of a section, also one made while applying.
  std::function<void(QHeaderView* header, int column)> OnColumnResize;
  // After every resize of the tree's viewport.
  std::function<void(QTreeView* tree)> OnVirtualTreeResize;

  virtual void TreeResized();
  virtual void ColumnResized(QHeaderView* header, int column);
  virtual void SaveToOrvStream(TOrvStream* stream);
  virtual void SaveToStream(TStream* stream);
  virtual bool LoadFromOrvStream(TOrvStream* stream);
  virtual bool LoadFromStream(TStream* stream);
  // The sizes as one sub-chunk of a view's state, as the views store them.
  void SaveToSubChunk(TOrvStream* stream);
  // Reads that sub-chunk; raises the stream's errors after closing it.
  bool LoadFromSubChunk(TOrvStream* stream);
  // One item per column: proportional, the auto-size column the filler, the
  // header's minimum section size as MinWidth.
  virtual void CaptureColumns();
  // Takes the current widths into the items (only when there is one item
  // per column). Hidden columns keep their items: a hidden section reports
  // no width.
  virtual void RecaptureColumns();
  // Sets the visible columns' widths from the items (only when there is one
  // item per column).
  virtual void ApplyColumns();

protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void Unhook();
  // The viewport's width; 0 without a tree.
  int ClientWidth() const;

  QPointer<QTreeView> FVirtualTree;
  QPointer<QWidget> FViewport;
  QMetaObject::Connection FSectionResized;
  TColumnSizeList FItems;
  int FAutoSizeIndex = -1;
  bool FApplying = false;
  bool FCapturePending = false;
};

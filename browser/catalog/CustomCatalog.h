#pragma once
// The thumbnail grid on top of the tree-data control.
//
// Every shown node takes one cell of NodeWidth x NodeHeight pixels; cells run
// left to right, wrap into rows and the grid is centred horizontally.
// Expanded nodes show their children inline right after themselves, so an
// opened folder is a run of cells drawn inside a frame (style 1: skin
// pictures; style 0: shaded octagons). A node's place among the shown nodes
// (its "position") is cached per node and forgotten from the first changed
// node on, so layout stays cheap for large catalogs.
//
// Descendants draw the cell content after PaintNode has drawn the frame.
// Main thread only.

#include "browser/catalog/VirtualTreeData.h"

#include <array>
#include <cstdint>

class TBitmap32;

class TCatalogNode : public TVirtualTreeDataNode {
  BV_CLASS(TCatalogNode, TVirtualTreeDataNode)
public:
  TCatalogNode() = default;

  // Cached position among the shown nodes; -1 = not computed.
  std::int32_t VisibleIndex = -1;

  // The position from the previous sibling (or the parent), uncached.
  virtual std::int32_t ComputeVisibleIndex();
  // The cached position, computed when unknown. -1 for the root.
  virtual std::int32_t GetVisibleIndex();
};

// Frame pieces of style 1, numbered as the skin names are listed
// (CatalogFramePieceName); 0 means no piece.
inline constexpr std::int32_t CatalogFramePieceCount = 12;
// "CatalogTopLeft_Inner" ... "CatalogBottomRight_Outer" for 1 ... 12; "" else.
const char* CatalogFramePieceName(std::int32_t piece);
// The twelve shadow pieces, "CatalogShadow_TopLeft" first.
inline constexpr std::int32_t CatalogShadowPieceCount = 12;
const char* CatalogShadowPieceName(std::int32_t index);

class TCustomCatalog : public TVirtualTreeData {
  BV_CLASS(TCustomCatalog, TVirtualTreeData)
public:
  explicit TCustomCatalog(QWidget* owner = nullptr);
  ~TCustomCatalog() override;

  // --- published properties ---
  std::int32_t NodeWidth() const { return FNodeWidth; }
  // Store max(1, value) and lay the grid out anew at once (steps of
  // RecalcLayout without calling it, so a descendant's deferred RecalcLayout
  // may set the sizes itself).
  void SetNodeWidth(std::int32_t value);
  std::int32_t NodeHeight() const { return FNodeHeight; }
  void SetNodeHeight(std::int32_t value);

  // --- layout as last computed ---
  std::int32_t Columns() const { return FColumns; }
  std::int32_t RowsPerPage() const { return FRowsPerPage; }
  std::int32_t LeftMargin() const { return FLeftMargin; }
  std::int32_t RightMargin() const { return FRightMargin; }
  // 1: skin frames around opened groups (the default); 0: shaded octagons.
  std::int32_t FrameStyle() const { return FFrameStyle; }
  void SetFrameStyle(std::int32_t value);
  bool Clearing() const { return FClearing; }

  // --- added virtuals ---
  // The class of new nodes; a descendant of TCatalogNode.
  virtual const TClass* GetNodeClass();
  // Forgets the cached position of fromNode and of every node after it in
  // GetNext order.
  virtual void ResetVisibleIndexes(TVirtualTreeDataNode* fromNode);
  // Runs after the layout fields were computed; empty here.
  virtual void LayoutHook();
  // Style 0: the shaded octagon of the cell.
  virtual void PaintGroupBackground(TBitmap32* bitmap, TVirtualTreeDataNode* node, const TRect& paintRect,
                                    const TRect& nodeRect);
  // Style 1: the frame layers of every opened group the cell belongs to.
  virtual void PaintGroupFrames(TBitmap32* bitmap, TVirtualTreeDataNode* node, const TRect& paintRect,
                                const TRect& nodeRect);
  // Computes columns, rows per page and margins from the client size. The
  // arguments are a cell size the base ignores (descendants use them).
  virtual void RecalcLayout(std::int32_t width, std::int32_t height);
  // The shown node at a position; nil when none is there.
  virtual TVirtualTreeDataNode* GetNodeByVisibleIndex(std::int32_t position);

  // --- non-virtual ---
  std::int32_t GetShownCount();
  std::int32_t GetRowCount();
  // The node's position among the shown nodes (cached per catalog node);
  // -1 for nil and the root.
  std::int32_t VisibleIndexOf(TVirtualTreeDataNode* node);
  // A drop shadow around rect from the twelve shadow pieces, all outside
  // rect. Nothing without the skin image list.
  void PaintShadow(TBitmap32* bitmap, const TRect& rect);

  // --- overrides of the tree-data control ---
  void StructureChanged() override;
  void Expand(TVirtualTreeDataNode* node) override;
  void Collapse(TVirtualTreeDataNode* node) override;
  TVirtualTreeDataNode* GetNodeAbove(TVirtualTreeDataNode* node) override;
  TVirtualTreeDataNode* GetNodeBelow(TVirtualTreeDataNode* node) override;
  TVirtualTreeDataNode* GetNodeLeft(TVirtualTreeDataNode* node) override;
  TVirtualTreeDataNode* GetNodeRight(TVirtualTreeDataNode* node) override;
  TVirtualTreeDataNode* GetNodePageUp(TVirtualTreeDataNode* node) override;
  TVirtualTreeDataNode* GetNodePageDown(TVirtualTreeDataNode* node) override;
  TVirtualTreeDataNode* GetFirstVisibleNode(TVirtualTreeDataNode* node) override;
  TVirtualTreeDataNode* GetLastVisibleNode(TVirtualTreeDataNode* node) override;
  void AddChild(TVirtualTreeDataNode* parent, TVirtualTreeDataNode* node, bool init) override;
  void InsertBefore(TVirtualTreeDataNode* node, TVirtualTreeDataNode* before) override;
  void DeleteNode(TVirtualTreeDataNode* node, bool freeIt) override;
  void Clear() override;
  TRect GetNodeRect(TVirtualTreeDataNode* node) override;
  TVirtualTreeDataNode* GetNodeAt(std::int32_t x, std::int32_t y) override;
  TVirtualTreeDataNode* GetNodeAtPoint(std::int32_t x, std::int32_t y, bool clientCoordinates, std::int32_t& left,
                                       std::int32_t& top) override;
  TPoint GetNodeOrigin(TPoint point) override;
  void PaintNode(TBitmap32* bitmap, TVirtualTreeDataNode* node, const TRect& paintRect,
                 const TRect& nodeRect) override;
  void PaintDropMark(TBitmap32* bitmap, TVirtualTreeDataNode* node, TRect& markRect,
                     TVirtualTreeDataAttachMode mode) override;
  // Public for callers that hit-test (content coordinates).
  std::int32_t GetHitPart(std::int32_t x, std::int32_t y, TVirtualTreeDataNode* node) override;
  TVirtualTreeDataAttachMode GetAttachMode(TVirtualTreeDataNode* node, TPoint point, const TRect& rect) override;
  TVirtualTreeDataNode* GetNodeAtViewOrigin(const TRect& viewRect) override;

protected:
  TVirtualTreeDataNode* CreateNode(TVirtualTreeDataNode* parent) override;
  void BuildVisibleNodeCache() override;
  std::int32_t ComputeContentHeight() override;
  std::int32_t ComputeContentWidth() override;
  // The base catalog offers nothing to drag.
  void PrepareDragData(QMimeData* data) override;
  // Lays out for the new client size, then lets the base keep the offsets
  // inside the content.
  void Resize() override;

private:
  // Steps 1-5 of the layout (fields only).
  void ComputeLayoutFields();
  void LoadSkinPictures();
  // Lays out for the current client size and tells the base (steps 1-6).
  void ApplyLayout();
  // One frame piece (0: none) drawn in the layer colour over a 9-px strip
  // or corner of a cell; without the piece the place is filled plainly.
  void DrawFramePiece(TBitmap32* bitmap, std::int32_t piece, const TRect& place, std::uint32_t layerColor);

  std::int32_t FNodeWidth = 80;
  std::int32_t FNodeHeight = 60;
  std::int32_t FColumns = 1;
  std::int32_t FRowsPerPage = 1;
  std::int32_t FLeftMargin = 0;
  std::int32_t FRightMargin = 0;
  std::int32_t FFrameStyle = 1;
  bool FClearing = false;
  // A node initialised while the cache is built may ask for the cache again.
  bool FBuildingCache = false;
  // The skin pictures as loaded into the skin image list (index 0 unused);
  // nil without the list.
  std::array<IPtr<IBitmap32>, CatalogFramePieceCount + 1> FFramePieces;
  std::array<IPtr<IBitmap32>, CatalogFramePieceCount + 1> FFrameMasks;
  std::array<IPtr<IBitmap32>, CatalogShadowPieceCount> FShadowPieces;
};

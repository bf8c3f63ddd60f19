#pragma once
// A control that shows items as tiles in a grid under headings. Each group is
// a catalog with a heading row; its tiles (catalog nodes) fill rows of fixed
// height below it, one tile per column. Column 0 is a narrow column for the
// expand buttons; tile columns are CellWidth wide, as many as fit.
//
// The rows and their hit tests are plain arithmetic on the catalogs
// (TileRowsFor, CatalogNodeIndex, ColumnsFor), reachable without painting.
// Events are std::function members; a row is its index among the visible
// rows, a column its index (0 the main column). Main thread only.

#include "framework/vcl/Object.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QPainter;
class TCatalogTree;
class TInternalCatalog;

enum TCatalogAppearance : std::uint8_t { caDefault, caCaption, caDivider, caInvisible, caLabel, caIndividual };

// One tile.
class TWizardCatalogNode {
public:
  explicit TWizardCatalogNode(TInternalCatalog* catalog) : Catalog(catalog) {}
  ~TWizardCatalogNode();
  TWizardCatalogNode(const TWizardCatalogNode&) = delete;
  TWizardCatalogNode& operator=(const TWizardCatalogNode&) = delete;

  TInternalCatalog* Catalog;
  std::string Caption;
  std::string HintText;
  // Freed with the node when OwnsData is set.
  TObject* Data = nullptr;
  bool OwnsData = false;
  bool ShowHint = true;
};

// One group of tiles under a heading.
class TInternalCatalog {
public:
  TInternalCatalog() = default;
  virtual ~TInternalCatalog();
  TInternalCatalog(const TInternalCatalog&) = delete;
  TInternalCatalog& operator=(const TInternalCatalog&) = delete;

  // A new node at the end of the list.
  virtual TWizardCatalogNode* AddNode();
  int NodeCount() const { return static_cast<int>(Nodes.size()); }
  TWizardCatalogNode* Node(int index) const {
    return index >= 0 && index < NodeCount() ? Nodes[static_cast<std::size_t>(index)].get() : nullptr;
  }

  std::vector<std::unique_ptr<TWizardCatalogNode>> Nodes;
  std::string Caption;
  TObject* Data = nullptr;
  bool OwnsData = false;
  TCatalogAppearance Appearance = caDefault;
  // A collapsible caDefault heading shows an expand button.
  bool Collapsible = true;
  bool HasChildCatalogs = false;
  bool Expanded = true;
  TInternalCatalog* Parent = nullptr;
};

class TCatalogTree : public QAbstractScrollArea {
public:
  // Sender, painter, node, rectangle, row, column, custom draw.
  using TDrawCatalogNodeNotifyEvent =
      std::function<void(TCatalogTree*, QPainter&, TWizardCatalogNode*, const QRect&, int, int, bool&)>;
  // As above with the text flags (DrawTextFlags) before custom draw.
  using TDrawCatalogNodeTextNotifyEvent = std::function<void(TCatalogTree*, QPainter&, TWizardCatalogNode*,
                                                             const QRect&, int, int, std::uint32_t, bool&)>;
  using TGetNodeTextHeight =
      std::function<void(TCatalogTree*, QPainter&, TWizardCatalogNode*, const QRect&, int, int, int&)>;
  using TOnGetHintData = std::function<void(TWizardCatalogNode*, QRect&, int, int)>;

  // The text flags of a caption: centred, word-wrapped, end ellipsis.
  static constexpr std::uint32_t CaptionTextFlags = 0x8011;
  static constexpr int MainColumnWidth = 16;

  explicit TCatalogTree(QWidget* parent = nullptr);
  ~TCatalogTree() override;

  // --- the arithmetic of the grid ---
  static int ColumnsFor(int clientWidth, int mainColumnWidth, int cellWidth);
  static int TileRowsFor(int nodeCount, int columns);
  // The node of a tile row (its number within the catalog) and column >= 1.
  static int CatalogNodeIndex(int tileRow, int columns, int column) { return tileRow * columns + (column - 1); }

  // --- catalogs and rows ---
  // At the top level (parent nil) or below parent, which then has child catalogs.
  TInternalCatalog* AddCatalog(TInternalCatalog* parent = nullptr);
  // Frees every catalog and its nodes.
  void Clear();
  // Lays the rows out anew for the current number of columns.
  void UpdateCatalogRows();
  int RowCount() const { return static_cast<int>(FRows.size()); }
  int ColumnsPerRow() const { return FColumnsPerRow; }
  bool IsCatalog(int row) const;
  TInternalCatalog* GetCatalog(int row) const;
  TWizardCatalogNode* GetCatalogNode(int row, int column) const;
  // The heading row of a catalog; -1 when it has none (hidden or unknown).
  int HeadingRow(const TInternalCatalog* catalog) const;
  std::string GetNodeText(int row, int column) const;
  int RowTop(int row) const;
  int RowHeight(int row) const;
  // The row at a client (viewport) y, -1 for none.
  int RowAt(int y) const;
  TWizardCatalogNode* GetCatalogNodeAt(const QPoint& point, int* row = nullptr, int* column = nullptr) const;
  // The column-1 tile of the first row that is not a heading.
  TWizardCatalogNode* GetFirstCatalogNode() const;

  // --- focus ---
  int FocusedRow() const { return FFocusedRow; }
  int FocusedColumn() const { return FFocusedColumn; }
  bool IsFocusedSelected() const { return FSelected; }
  TWizardCatalogNode* GetFocusedCatalogNode() const;
  // Moves the focus to the cell, or on in the direction of travel (-1 up,
  // +1 down, 0 none) to the next row with a tile in that column. False, and
  // nothing changes, when there is none.
  bool SetFocusedCell(int row, int column, int direction = 0);
  void ClearFocus();
  void FocusNode(const TWizardCatalogNode* node);
  bool IsExpandable(const TInternalCatalog* catalog) const;
  void SetExpanded(TInternalCatalog* catalog, bool expanded);

  // --- drawing ---
  virtual void DrawCatalogNode(QPainter& painter, TWizardCatalogNode* node, const QRect& rect, int row, int column);
  virtual void DrawCatalogNodeThumbnail(QPainter& painter, TWizardCatalogNode* node, const QRect& rect, int row,
                                        int column);
  virtual int GetNodeTextHeight(QPainter& painter, TWizardCatalogNode* node, const QRect& rect, int row, int column);
  // The size of the hint's content (text plus 8 pixels each way); paints it
  // into rect unless measureOnly. Empty for a node without hint.
  virtual QSize DrawHintContent(QPainter* painter, TWizardCatalogNode* node, const QRect& rect, bool measureOnly);
  // The hint window's rectangle for a tile in viewport coordinates; empty without hint.
  QRect HintRect(TWizardCatalogNode* node, int row, int column);
  // Shows the hint of the tile under the point (viewport coordinates).
  bool ShowHintAt(const QPoint& point);
  void HideHint();
  QWidget* HintWindow() const { return FHintWindow; }
  QRect CellRect(int row, int column) const;

  // --- properties ---
  int GetCellWidth() const { return FCellWidth; }
  void SetCellWidth(int value);
  int GetCellHeight() const { return FCellHeight; }
  void SetCellHeight(int value);
  int GetNodePadding() const { return FNodePadding; }
  void SetNodePadding(int value);
  int GetMaxHintWidth() const { return FMaxHintWidth; }
  void SetMaxHintWidth(int value) { FMaxHintWidth = value; }
  int GetCaptionLines() const { return FCaptionLines; }
  void SetCaptionLines(int value);
  TCatalogAppearance GetCatalogAppearance() const { return FCatalogAppearance; }
  void SetCatalogAppearance(TCatalogAppearance value);
  bool GetHideEmptyCatalogs() const { return FHideEmptyCatalogs; }
  void SetHideEmptyCatalogs(bool value);
  const QImage& GetBackground() const { return FBackground; }
  void SetBackground(const QImage& value);
  bool GetParentBackground() const { return FParentBackground; }
  void SetParentBackground(bool value);
  // The heading row's height.
  int HeadingHeight() const;

  TDrawCatalogNodeNotifyEvent OnDrawCatalogNode;
  TDrawCatalogNodeNotifyEvent OnDrawCatalogNodeThumbnail;
  TDrawCatalogNodeTextNotifyEvent OnDrawCatalogNodeText;
  TGetNodeTextHeight OnGetNodeTextHeight;
  TOnGetHintData OnGetHintData;
  std::function<void(TCatalogTree*)> OnResize;
  // A double click on a tile.
  std::function<void(TCatalogTree*)> OnDblClick;
  // The focus moved to another cell.
  std::function<void(TCatalogTree*)> OnFocusChanged;

  // Draws a text into rect with DrawText-like flags (1 centred, 0x10 word
  // wrap, 0x8000 end ellipsis): the lines that fit, the last one elided.
  static void DrawFlaggedText(QPainter& painter, const QRect& rect, const QString& text, std::uint32_t flags);
  // The rectangle a text needs under the same flags, at most rect's width.
  static QRect FlaggedTextBounds(const QFont& font, const QRect& rect, const QString& text, std::uint32_t flags);
  // The lines DrawFlaggedText draws.
  static std::vector<QString> FlaggedTextLines(const QFont& font, const QRect& rect, const QString& text,
                                               std::uint32_t flags);
  // The rectangle of a tile's caption (viewport coordinates), as drawn.
  QRect NodeTextRect(int row, int column);
  // The narrowest cell width from minimum up to maximum at which every
  // caption shows whole (no word cut, no ellipsis) with room to spare beside
  // each of its lines, so that the captions of tiles side by side stand
  // apart; maximum when none is. Set fonts are wider on some desktops than
  // the widths a design assumed.
  int CellWidthFittingCaptions(int minimum, int maximum, int room = 0);

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void customEvent(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

private:
  struct TRow {
    TInternalCatalog* Catalog;
    int TileRow;  // -1: the heading
  };

  TCatalogAppearance AppearanceOf(const TInternalCatalog* catalog) const;
  bool HeadingVisible(const TInternalCatalog* catalog) const;
  bool CanFocus(int row, int column) const;
  void AddRowsOf(TInternalCatalog* catalog);
  void UpdateColumns();
  void UpdateScrollBar();
  void ScrollToRow(int row);
  void DrawHeading(QPainter& painter, TInternalCatalog* catalog, const QRect& rect);
  void FillBackground(QPainter& painter, const QRect& rect);
  void ChangeFocus(int row, int column);
  QRect TextRectOfCell(const QRect& cell, int textHeight) const;
  QRect MeasuredTextRectOfCell(TWizardCatalogNode* node, const QRect& cell, int row, int column);
  bool CaptionFits(TWizardCatalogNode* node, int cellWidth, int room);

  std::vector<std::unique_ptr<TInternalCatalog>> FCatalogs;  // in order of adding
  std::vector<TRow> FRows;
  int FColumnsPerRow = -1;
  bool FResizing = false;
  int FFocusedRow = -1;
  int FFocusedColumn = -1;
  bool FSelected = false;
  int FCellWidth = 120;
  int FCellHeight = 80;
  int FNodePadding = 0;
  int FMaxHintWidth = 300;
  int FCaptionLines = 2;
  TCatalogAppearance FCatalogAppearance = caDefault;
  bool FHideEmptyCatalogs = false;
  QImage FBackground;
  bool FParentBackground = false;
  QPointer<QWidget> FHintWindow;
};

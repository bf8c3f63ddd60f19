/*
 * Shows catalogs of captioned tiles as one scrolling list, with a heading row for each catalog
 * shown and the tiles laid out in columns below it. Catalogs own their nodes, and FRows is a flat
 * list derived from them, so row numbers hold only until UpdateCatalogRows builds it again.
 * Painting, hit testing, focus and scrolling all walk FRows. A change of width goes through
 * UpdateColumns, which recounts the columns, rebuilds the rows and finds the focused tile again.
 * Hint windows keep bare node pointers, so they are hidden before nodes are destroyed.
 */
#include "views/wizards/CatalogTree.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
#include <QToolTip>

#include <algorithm>

namespace {

// The column goes back to 1 once the focus arrived on a heading.
const QEvent::Type CatalogFocusHeadingEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// The values match the Win32 DrawText flags of the same names. CatalogTextLines tests the word
// break and ellipsis bits, while the centring bit matters only where the finished lines are
// placed.
constexpr std::uint32_t DT_CENTER_FLAG = 0x1;
constexpr std::uint32_t DT_WORDBREAK_FLAG = 0x10;
constexpr std::uint32_t DT_END_ELLIPSIS_FLAG = 0x8000;

// A popup showing the hint of one node. It holds the tree and the node without owning them, so the
// tree hides it before the node goes away.
class TCatalogHintWindow : public QWidget {
public:
  TCatalogHintWindow(TCatalogTree* tree, TWizardCatalogNode* node)
      : QWidget(tree, Qt::ToolTip | Qt::FramelessWindowHint), FTree(tree), FNode(node) {
    // The popup must not take the activation or the keyboard focus, since the tree draws its
    // highlighted caption only while it has the focus itself.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::NoFocus);
  }
  TWizardCatalogNode* Node() const { return FNode; }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QPalette colours = QToolTip::palette();
    painter.fillRect(rect(), colours.color(QPalette::ToolTipBase));
    painter.setPen(colours.color(QPalette::ToolTipText));
    // An outline drawn with a one pixel pen reaches one pixel past the rectangle's size, so it is
    // drawn one smaller to keep the right and bottom edges visible.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    FTree->DrawHintContent(&painter, FNode, rect(), false);
  }

private:
  TCatalogTree* FTree;
  TWizardCatalogNode* FNode;
};

// The lines of a text laid out at a width (a single line without word wrap).
std::vector<QTextLine> LayOutCatalogText(QTextLayout& layout, int width, bool wrap) {
  // The returned lines refer to the layout's own data, so the layout has to outlive them.
  QTextOption option;
  option.setWrapMode(wrap ? QTextOption::WordWrap : QTextOption::NoWrap);
  layout.setTextOption(option);
  std::vector<QTextLine> lines;
  layout.beginLayout();
  // createLine gives an invalid line once the text is used up. The width has to be set before the
  // next line is asked for, because it decides where that next line starts.
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    lines.push_back(line);
  }
  layout.endLayout();
  return lines;
}

}  // namespace

TWizardCatalogNode::~TWizardCatalogNode() {
  // Without OwnsData the object behind Data belongs to someone else and is left alone.
  if (OwnsData) delete Data;
}

TInternalCatalog::~TInternalCatalog() {
  // The nodes go first, while the catalog they point back to and its Data still exist.
  Nodes.clear();
  if (OwnsData) delete Data;
}

TWizardCatalogNode* TInternalCatalog::AddNode() {
  // The node lives on the heap, so the returned pointer stays good when more nodes are added. The
  // catalog has no link to the tree: new tiles show up only after the tree's next
  // UpdateCatalogRows.
  Nodes.push_back(std::make_unique<TWizardCatalogNode>(this));
  return Nodes.back().get();
}

// ---------------------------------------------------------------------------

TCatalogTree::TCatalogTree(QWidget* parent) : QAbstractScrollArea(parent) {
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setMouseTracking(true);
  setAttribute(Qt::WA_Hover);
}

TCatalogTree::~TCatalogTree() {
  // The hint window refers to a node, so it is taken down before the catalogs free their nodes.
  HideHint();
  FRows.clear();
  FCatalogs.clear();
}

int TCatalogTree::ColumnsFor(int clientWidth, int mainColumnWidth, int cellWidth) {
  // A width of zero or less would break the division. The result is at least 1, even in a view
  // narrower than one tile. With 500 for the client, 20 for the main column and 150 for a cell,
  // 480 / 150 gives 3 columns.
  if (cellWidth <= 0) return 1;
  return std::max(1, (clientWidth - mainColumnWidth) / cellWidth);
}

int TCatalogTree::TileRowsFor(int nodeCount, int columns) {
  if (columns <= 0 || nodeCount <= 0) return 0;
  // Rounds up, so a partly filled last row counts: 7 nodes in 3 columns give 2 + 1 = 3 rows.
  return nodeCount / columns + (nodeCount % columns != 0 ? 1 : 0);
}

TInternalCatalog* TCatalogTree::AddCatalog(TInternalCatalog* parent) {
  // All catalogs, nested ones too, are owned by the flat list FCatalogs. Nesting exists only
  // through Parent, and HasChildCatalogs spares the visibility tests a search of that list.
  auto catalog = std::make_unique<TInternalCatalog>();
  catalog->Parent = parent;
  if (parent) parent->HasChildCatalogs = true;
  FCatalogs.push_back(std::move(catalog));
  UpdateCatalogRows();
  return FCatalogs.back().get();
}

void TCatalogTree::Clear() {
  // Hint, rows and focus all refer to catalogs or nodes, so they are dropped together with them.
  // OnFocusChanged is not called here.
  HideHint();
  FRows.clear();
  FCatalogs.clear();
  FFocusedRow = -1;
  FFocusedColumn = -1;
  FSelected = false;
  UpdateScrollBar();
  viewport()->update();
}

TCatalogAppearance TCatalogTree::AppearanceOf(const TInternalCatalog* catalog) const {
  // caIndividual on the tree hands the choice to each catalog; any other value overrides what the
  // catalogs have set.
  return FCatalogAppearance == caIndividual ? catalog->Appearance : FCatalogAppearance;
}

bool TCatalogTree::HeadingVisible(const TInternalCatalog* catalog) const {
  return !FHideEmptyCatalogs || catalog->NodeCount() > 0 || catalog->HasChildCatalogs;
}

bool TCatalogTree::IsExpandable(const TInternalCatalog* catalog) const {
  // Only the default appearance draws a button to fold a catalog, and folding needs something to
  // hide: nodes or child catalogs. A null catalog gives false, so callers may pass GetCatalog's
  // result directly.
  return catalog && AppearanceOf(catalog) == caDefault && catalog->Collapsible &&
         (catalog->NodeCount() > 0 || catalog->HasChildCatalogs);
}

void TCatalogTree::AddRowsOf(TInternalCatalog* catalog) {
  // A hidden heading hides nothing else, because such a catalog has neither nodes nor children.
  if (!HeadingVisible(catalog)) return;
  // TileRow -1 marks a heading; tile rows count from 0 within their catalog. An expanded catalog
  // with 7 nodes in 3 columns adds -1, 0, 1 and 2, followed by the rows of its child catalogs in
  // the order they were added.
  FRows.push_back({catalog, -1});
  if (!catalog->Expanded) return;
  // FColumnsPerRow can be -1 while a new count is pending, hence the lower bound of 1 here and
  // wherever rows are turned into nodes.
  const int tileRows = TileRowsFor(catalog->NodeCount(), std::max(1, FColumnsPerRow));
  for (int i = 0; i < tileRows; ++i) FRows.push_back({catalog, i});
  for (const auto& child : FCatalogs)
    if (child->Parent == catalog) AddRowsOf(child.get());
}

void TCatalogTree::UpdateCatalogRows() {
  // The focused tile or heading is noted as a pointer before the rows are cleared, since its row
  // number means nothing in the new list.
  const TWizardCatalogNode* focused = GetFocusedCatalogNode();
  const TInternalCatalog* focusedHeading = FFocusedRow >= 0 && IsCatalog(FFocusedRow) ? GetCatalog(FFocusedRow) : nullptr;
  // A catalog without a fold button could not be opened again by the user, so it is forced open.
  for (const auto& catalog : FCatalogs)
    if (AppearanceOf(catalog.get()) != caDefault || !catalog->Collapsible) catalog->Expanded = true;
  FRows.clear();
  for (const auto& catalog : FCatalogs)
    if (!catalog->Parent) AddRowsOf(catalog.get());
  // The focus stays on its tile or heading where that is still shown.
  const bool selected = FSelected;
  FFocusedRow = -1;
  FFocusedColumn = -1;
  FSelected = false;
  if (focused) {
    // The focus was just reset to -1, so ChangeFocus takes this as a change and calls
    // OnFocusChanged even when the same tile gets the focus back. It also sets FSelected, which is
    // why the earlier value is put back afterwards.
    FocusNode(focused);
    FSelected = selected && FFocusedRow >= 0;
  } else if (focusedHeading) {
    const int row = HeadingRow(focusedHeading);
    if (row >= 0) {
      // A heading gets its focus back by plain assignment, without scrolling and without
      // OnFocusChanged.
      FFocusedRow = row;
      FFocusedColumn = 1;
      FSelected = selected;
    }
  }
  UpdateScrollBar();
  viewport()->update();
}

bool TCatalogTree::IsCatalog(int row) const {
  return row >= 0 && row < RowCount() && FRows[static_cast<std::size_t>(row)].TileRow < 0;
}

TInternalCatalog* TCatalogTree::GetCatalog(int row) const {
  return IsCatalog(row) ? FRows[static_cast<std::size_t>(row)].Catalog : nullptr;
}

TWizardCatalogNode* TCatalogTree::GetCatalogNode(int row, int column) const {
  // Column 0 is the main column left of the tiles, so tile columns run from 1 to FColumnsPerRow.
  // Headings and places outside the grid give null.
  if (row < 0 || row >= RowCount() || column < 1 || column > std::max(1, FColumnsPerRow)) return nullptr;
  const TRow& r = FRows[static_cast<std::size_t>(row)];
  if (r.TileRow < 0) return nullptr;
  return r.Catalog->Node(CatalogNodeIndex(r.TileRow, std::max(1, FColumnsPerRow), column));
}

int TCatalogTree::HeadingRow(const TInternalCatalog* catalog) const {
  // The catalog's tile rows carry the same pointer, so TileRow has to be tested as well. The
  // result is -1 when the heading is not shown, for instance below a collapsed parent.
  for (int i = 0; i < RowCount(); ++i)
    if (FRows[static_cast<std::size_t>(i)].Catalog == catalog && FRows[static_cast<std::size_t>(i)].TileRow < 0)
      return i;
  return -1;
}

std::string TCatalogTree::GetNodeText(int row, int column) const {
  // A heading has its caption in column 0 only; its other columns are empty.
  if (IsCatalog(row)) return column == 0 ? GetCatalog(row)->Caption : std::string();
  TWizardCatalogNode* node = GetCatalogNode(row, column);
  return node ? node->Caption : std::string();
}

int TCatalogTree::HeadingHeight() const { return std::max(18, fontMetrics().height() + 4); }

int TCatalogTree::RowHeight(int row) const { return IsCatalog(row) ? HeadingHeight() : FCellHeight; }

int TCatalogTree::RowTop(int row) const {
  // Headings and tiles differ in height, so the heights above are summed. Passing RowCount() gives
  // the height of the whole content, which UpdateScrollBar relies on.
  int top = 0;
  for (int i = 0; i < row && i < RowCount(); ++i) top += RowHeight(i);
  return top;
}

int TCatalogTree::RowAt(int y) const {
  // y is a viewport coordinate, so the rows start above 0 by the scrolled distance. A point below
  // the last row gives -1.
  int top = -verticalScrollBar()->value();
  for (int i = 0; i < RowCount(); ++i) {
    const int height = RowHeight(i);
    if (y >= top && y < top + height) return i;
    top += height;
  }
  return -1;
}

QRect TCatalogTree::CellRect(int row, int column) const {
  // The result is in viewport coordinates and may lie partly or wholly outside the visible area.
  // Column 1 starts right after the main column.
  const int top = RowTop(row) - verticalScrollBar()->value();
  if (column <= 0) return QRect(0, top, MainColumnWidth, RowHeight(row));
  return QRect(MainColumnWidth + (column - 1) * FCellWidth, top, FCellWidth, RowHeight(row));
}

TWizardCatalogNode* TCatalogTree::GetCatalogNodeAt(const QPoint& point, int* rowOut, int* columnOut) const {
  const int row = RowAt(point.y());
  if (row < 0 || IsCatalog(row)) return nullptr;
  // The columns' widths are added until the sum reaches x.
  int column = -1;
  int right = MainColumnWidth;
  if (point.x() < right) {
    // Column 0, like the -1 kept when x lies right of the last column, makes GetCatalogNode return
    // null. The output values are written only when a tile was hit, so callers set their own
    // defaults.
    column = 0;
  } else {
    for (int c = 1; c <= std::max(1, FColumnsPerRow); ++c) {
      right += FCellWidth;
      if (point.x() < right) {
        column = c;
        break;
      }
    }
  }
  TWizardCatalogNode* node = GetCatalogNode(row, column);
  if (node) {
    if (rowOut) *rowOut = row;
    if (columnOut) *columnOut = column;
  }
  return node;
}

TWizardCatalogNode* TCatalogTree::GetFirstCatalogNode() const {
  for (int i = 0; i < RowCount(); ++i)
    if (!IsCatalog(i)) return GetCatalogNode(i, 1);
  return nullptr;
}

TWizardCatalogNode* TCatalogTree::GetFocusedCatalogNode() const { return GetCatalogNode(FFocusedRow, FFocusedColumn); }

bool TCatalogTree::CanFocus(int row, int column) const {
  if (row < 0 || row >= RowCount()) return false;
  // A heading can be focused only when it can be folded and has tiles of its own; one with nothing
  // but child catalogs is passed over.
  if (IsCatalog(row)) return IsExpandable(GetCatalog(row)) && GetCatalog(row)->NodeCount() > 0;
  return GetCatalogNode(row, column) != nullptr;
}

// Looks for a cell that can take the focus, going on by direction until one is found. Direction 0
// tries just the given cell. With nothing found the focus stays where it was and the result is
// false.
bool TCatalogTree::SetFocusedCell(int row, int column, int direction) {
  if (row < 0 || row >= RowCount()) return false;
  // A move from a heading asks for the first column.
  if (FFocusedRow >= 0 && IsCatalog(FFocusedRow) && direction != 0) column = 1;
  int target = row;
  // Moving down in column 3 passes a tile row that holds only 2 tiles and goes on to the rows
  // below it.
  while (!CanFocus(target, column)) {
    if (direction == 0) return false;
    target += direction;
    if (target < 0 || target >= RowCount()) return false;
  }
  ChangeFocus(target, column);
  // The heading keeps the requested column until customEvent handles this event and sets it to 1.
  // The event queue takes ownership of the event.
  if (IsCatalog(target)) QCoreApplication::postEvent(this, new QEvent(CatalogFocusHeadingEvent));
  return true;
}

void TCatalogTree::ChangeFocus(int row, int column) {
  // Selecting the same cell again also counts as a change when it was not selected before.
  const bool changed = row != FFocusedRow || column != FFocusedColumn || !FSelected;
  FFocusedRow = row;
  FFocusedColumn = column;
  FSelected = row >= 0;
  if (row >= 0) ScrollToRow(row);
  viewport()->update();
  if (changed && OnFocusChanged) OnFocusChanged(this);
}

void TCatalogTree::ClearFocus() {
  FFocusedRow = -1;
  FFocusedColumn = -1;
  FSelected = false;
  viewport()->update();
}

void TCatalogTree::FocusNode(const TWizardCatalogNode* node) {
  if (!node) return;
  // Turns the node's place in its catalog into a cell: index 7 in 3 columns is the third tile row
  // (7 / 3 = 2) and column 7 % 3 + 1 = 2. Nothing happens when the node's catalog is collapsed or
  // its heading is not shown, so callers must not count on the focus having moved.
  const TInternalCatalog* catalog = node->Catalog;
  const auto found = std::find_if(catalog->Nodes.begin(), catalog->Nodes.end(),
                                  [node](const auto& item) { return item.get() == node; });
  if (found == catalog->Nodes.end()) return;
  const int index = static_cast<int>(found - catalog->Nodes.begin());
  const int columns = std::max(1, FColumnsPerRow);
  const int heading = HeadingRow(catalog);
  if (heading < 0 || !catalog->Expanded) return;
  ChangeFocus(heading + 1 + index / columns, index % columns + 1);
}

void TCatalogTree::SetExpanded(TInternalCatalog* catalog, bool expanded) {
  if (!catalog || catalog->Expanded == expanded) return;
  // Only collapsing has a condition; expanding is let through for any catalog.
  if (!expanded && !IsExpandable(catalog)) return;
  // A focused tile of a collapsing catalog gives the focus to its heading.
  const TWizardCatalogNode* focused = GetFocusedCatalogNode();
  catalog->Expanded = expanded;
  if (focused && focused->Catalog == catalog && !expanded) {
    FFocusedRow = -1;
    FFocusedColumn = -1;
    UpdateCatalogRows();
    // Has to follow the rebuild, as HeadingRow searches the new rows.
    ChangeFocus(HeadingRow(catalog), 1);
  } else {
    UpdateCatalogRows();
  }
}

void TCatalogTree::UpdateColumns() {
  // The rebuild sets the scroll bar's range, which can show or hide the bar, resize the viewport
  // and lead back here through resizeEvent. The flag stops that nested call.
  if (FResizing) return;
  FResizing = true;
  const int columns = ColumnsFor(viewport()->width(), MainColumnWidth, FCellWidth);
  if (columns != FColumnsPerRow) {
    // The tile is looked up while the old column count still matches the rows. The focus is then
    // cleared, since with the new count the old row and column would point UpdateCatalogRows to
    // another tile. Going from 3 to 2 columns moves index 4 from the second tile row, column 2, to
    // the third, column 1.
    TWizardCatalogNode* focused = GetFocusedCatalogNode();
    FColumnsPerRow = columns;
    FFocusedRow = -1;
    FFocusedColumn = -1;
    FSelected = false;
    UpdateCatalogRows();
    if (focused) {
      FocusNode(focused);
    } else {
      // With no tile to keep in view, the list starts again at the top.
      verticalScrollBar()->setValue(0);
    }
  }
  FResizing = false;
}

void TCatalogTree::UpdateScrollBar() {
  const int total = RowTop(RowCount());
  verticalScrollBar()->setPageStep(viewport()->height());
  verticalScrollBar()->setSingleStep(std::max(1, FCellHeight / 4));
  // The range is the part that does not fit: 900 pixels of rows in a viewport of 300 can scroll by
  // 0 to 600. Content that fits gives 0.
  verticalScrollBar()->setRange(0, std::max(0, total - viewport()->height()));
}

void TCatalogTree::ScrollToRow(int row) {
  // Scrolls no further than needed: a row above the view is aligned with its top, one below with
  // its bottom, and a row fully in view moves nothing.
  const int top = RowTop(row);
  const int bottom = top + RowHeight(row);
  QScrollBar* bar = verticalScrollBar();
  if (top < bar->value())
    bar->setValue(top);
  else if (bottom > bar->value() + viewport()->height())
    bar->setValue(bottom - viewport()->height());
}

// --- properties ---

void TCatalogTree::SetCellWidth(int value) {
  if (value == FCellWidth || value <= 0) return;
  FCellWidth = value;
  // ColumnsFor never returns less than 1, so -1 makes UpdateColumns see a difference and rebuild
  // even when the count comes out the same.
  FColumnsPerRow = -1;
  UpdateColumns();
}

void TCatalogTree::SetCellHeight(int value) {
  if (value == FCellHeight || value <= 0) return;
  FCellHeight = value;
  // The height does not affect which node is in which row, so the rows stay and only the scroll
  // range follows.
  UpdateScrollBar();
  viewport()->update();
}

void TCatalogTree::SetNodePadding(int value) {
  if (value == FNodePadding) return;
  FNodePadding = value;
  viewport()->update();
}

void TCatalogTree::SetCaptionLines(int value) {
  if (value == FCaptionLines) return;
  FCaptionLines = value;
  viewport()->update();
}

void TCatalogTree::SetCatalogAppearance(TCatalogAppearance value) {
  if (value == FCatalogAppearance) return;
  FCatalogAppearance = value;
  UpdateCatalogRows();
}

void TCatalogTree::SetHideEmptyCatalogs(bool value) {
  if (value == FHideEmptyCatalogs) return;
  FHideEmptyCatalogs = value;
  UpdateCatalogRows();
}

void TCatalogTree::SetBackground(const QImage& value) {
  FBackground = value;
  viewport()->update();
}

void TCatalogTree::SetParentBackground(bool value) {
  if (value == FParentBackground) return;
  FParentBackground = value;
  viewport()->setAutoFillBackground(!value);
  viewport()->update();
}

// --- drawing ---

namespace {
// The lines a text shows in rect under DrawText-like flags: as many as fit,
// the last one carrying the rest of the text cut with an ellipsis.
std::vector<QString> CatalogTextLines(const QFont& font, const QRect& rect, const QString& text, std::uint32_t flags) {
  const QFontMetrics metrics(font);
  QTextLayout layout(text, font);
  const std::vector<QTextLine> lines = LayOutCatalogText(layout, rect.width(), (flags & DT_WORDBREAK_FLAG) != 0);
  const int fitting = std::max(1, std::min(static_cast<int>(lines.size()), rect.height() / std::max(1, metrics.height())));
  std::vector<QString> result;
  for (int i = 0; i < fitting && i < static_cast<int>(lines.size()); ++i) {
    const QTextLine& line = lines[static_cast<std::size_t>(i)];
    // The last fitting line takes all the text from its start onwards, not just its own part, so
    // the ellipsis appears exactly when the rest is too wide. simplified() turns line breaks in
    // that rest into spaces.
    if (i == fitting - 1 && (flags & DT_END_ELLIPSIS_FLAG))
      result.push_back(metrics.elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight, rect.width()));
    else
      result.push_back(text.mid(line.textStart(), line.textLength()).trimmed());
  }
  return result;
}
}  // namespace

std::vector<QString> TCatalogTree::FlaggedTextLines(const QFont& font, const QRect& rect, const QString& text,
                                                   std::uint32_t flags) {
  return CatalogTextLines(font, rect, text, flags);
}

void TCatalogTree::DrawFlaggedText(QPainter& painter, const QRect& rect, const QString& text, std::uint32_t flags) {
  // The line breaks are already settled, so each line is drawn as a single line in its own strip
  // and the painter cannot wrap it differently.
  const int lineHeight = QFontMetrics(painter.font()).height();
  const Qt::Alignment horizontal = (flags & DT_CENTER_FLAG) ? Qt::AlignHCenter : Qt::AlignLeft;
  const std::vector<QString> lines = CatalogTextLines(painter.font(), rect, text, flags);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const QRect lineRect(rect.left(), rect.top() + static_cast<int>(i) * lineHeight, rect.width(), lineHeight);
    painter.drawText(lineRect, static_cast<int>(horizontal | Qt::AlignTop | Qt::TextSingleLine), lines[i]);
  }
}

QRect TCatalogTree::FlaggedTextBounds(const QFont& font, const QRect& rect, const QString& text, std::uint32_t flags) {
  const QFontMetrics metrics(font);
  const std::vector<QString> lines = CatalogTextLines(font, rect, text, flags);
  int width = 0;
  // Without the ellipsis flag a line can be wider than the rectangle, so its width is capped.
  // Centring a line of 40 in a rectangle 100 wide starting at 10 puts the left edge at 10 + 30 =
  // 40.
  for (const QString& line : lines) width = std::max(width, std::min(rect.width(), metrics.horizontalAdvance(line)));
  const int left = (flags & DT_CENTER_FLAG) ? rect.left() + (rect.width() - width) / 2 : rect.left();
  return QRect(left, rect.top(), width, static_cast<int>(lines.size()) * metrics.height());
}

int TCatalogTree::GetNodeTextHeight(QPainter& painter, TWizardCatalogNode* node, const QRect& rect, int row,
                                    int column) {
  // Room for FCaptionLines lines, measured on letters that reach above and below the middle of a
  // line. A handler gets this as its starting value and may replace it.
  int height = FCaptionLines * QFontMetrics(painter.font()).boundingRect(QStringLiteral("Wg")).height();
  if (OnGetNodeTextHeight) OnGetNodeTextHeight(this, painter, node, rect, row, column, height);
  return height;
}

void TCatalogTree::DrawCatalogNodeThumbnail(QPainter& painter, TWizardCatalogNode* node, const QRect& rect, int row,
                                            int column) {
  bool customDraw = false;
  if (OnDrawCatalogNodeThumbnail) OnDrawCatalogNodeThumbnail(this, painter, node, rect, row, column, customDraw);
}

void TCatalogTree::DrawCatalogNode(QPainter& painter, TWizardCatalogNode* node, const QRect& rect, int row,
                                   int column) {
  bool customDraw = false;
  if (OnDrawCatalogNode) OnDrawCatalogNode(this, painter, node, rect, row, column, customDraw);
  // A handler that sets customDraw has taken over the whole tile, so neither caption nor thumbnail
  // follows.
  if (customDraw) return;
  const int h = GetNodeTextHeight(painter, node, rect, row, column);
  const QRect textRect = TextRectOfCell(rect, h);
  bool textDrawn = false;
  if (OnDrawCatalogNodeText)
    OnDrawCatalogNodeText(this, painter, node, textRect, row, column, CaptionTextFlags, textDrawn);
  if (!textDrawn) {
    // The highlight needs the keyboard focus as well as the selection, which is why the focus
    // events repaint the viewport.
    const bool highlighted = hasFocus() && row == FFocusedRow && column == FFocusedColumn && FSelected;
    painter.setPen(palette().color(highlighted ? QPalette::HighlightedText : QPalette::WindowText));
    DrawFlaggedText(painter, textRect, QString::fromStdString(node->Caption), CaptionTextFlags);
  }
  // The picture ends on the pixel row just above the text. In a cell from 0 to 99 with a text
  // height of 30 it goes down to 69 and the text starts at 70.
  const QRect pictureRect(QPoint(rect.left() + FNodePadding, rect.top() + FNodePadding),
                          QPoint(rect.right() - FNodePadding, rect.bottom() - h));
  DrawCatalogNodeThumbnail(painter, node, pictureRect, row, column);
}

QRect TCatalogTree::TextRectOfCell(const QRect& cell, int textHeight) const {
  // QRect's bottom is its last pixel row, not the one after it, so the 1 added here gives the text
  // exactly textHeight rows.
  return QRect(QPoint(cell.left() + FNodePadding, cell.bottom() + 1 - textHeight),
               QPoint(cell.right() - FNodePadding, cell.bottom()));
}

QRect TCatalogTree::MeasuredTextRectOfCell(TWizardCatalogNode* node, const QRect& cell, int row, int column) {
  // The text's height is measured with a painter, as when drawing: a scratch
  // one with the tree's font.
  QImage scratch(1, 1, QImage::Format_ARGB32);
  QPainter painter(&scratch);
  painter.setFont(font());
  return TextRectOfCell(cell, GetNodeTextHeight(painter, node, cell, row, column));
}

QRect TCatalogTree::NodeTextRect(int row, int column) {
  TWizardCatalogNode* node = GetCatalogNode(row, column);
  if (!node) return {};
  return MeasuredTextRectOfCell(node, CellRect(row, column), row, column);
}

bool TCatalogTree::CaptionFits(TWizardCatalogNode* node, int cellWidth, int room) {
  const QString caption = QString::fromStdString(node->Caption);
  // The cell is an imagined one at the origin, so a text height handler is told row 0 and column 1
  // whatever node is being checked.
  const QRect text = MeasuredTextRectOfCell(node, QRect(0, 0, cellWidth, FCellHeight), 0, 1);
  const QFontMetrics metrics(font());
  QString shown;
  for (const QString& line : CatalogTextLines(font(), text, caption, CaptionTextFlags)) {
    if (metrics.horizontalAdvance(line) > text.width() - room) return false;
    shown += line;
  }
  // Lines are trimmed where they wrap, so spaces are left out on both sides of the comparison.
  // What remains differs only if text was cut, when an ellipsis stands in for it.
  shown.remove(QLatin1Char(' '));
  return shown == caption.simplified().remove(QLatin1Char(' '));
}

int TCatalogTree::CellWidthFittingCaptions(int minimum, int maximum, int room) {
  // Every caption is checked at the width finally chosen: a wider tile may
  // lay a caption out as one line that leaves less room than two did.
  auto allFit = [&](int width) {
    for (const std::unique_ptr<TInternalCatalog>& catalog : FCatalogs)
      for (const std::unique_ptr<TWizardCatalogNode>& node : catalog->Nodes)
        if (!CaptionFits(node.get(), width, room)) return false;
    return true;
  };
  // Widths are tried in steps of 2 and the last step may pass maximum: from 100 to 105 the widths
  // 100, 102 and 104 are tried, then 106 is cut to 105. maximum is also the answer when no smaller
  // width fits.
  int width = minimum;
  while (width < maximum && !allFit(width)) width += 2;
  return std::min(width, maximum);
}

void TCatalogTree::FillBackground(QPainter& painter, const QRect& rect) {
  if (FParentBackground && !FBackground.isNull())
    painter.drawImage(rect, FBackground, rect.translated(0, 0));
  else
    painter.fillRect(rect, palette().color(QPalette::Base));
}

void TCatalogTree::DrawHeading(QPainter& painter, TInternalCatalog* catalog, const QRect& rect) {
  // The background comes first because several appearances cover only part of the row.
  FillBackground(painter, QRect(0, rect.top(), viewport()->width(), rect.height()));
  const QString caption = QString::fromStdString(catalog->Caption);
  const QFontMetrics metrics(painter.font());
  const int indent = 0;
  switch (AppearanceOf(catalog)) {
    case caDefault: {
      const QRect panel(0, rect.top(), viewport()->width(), rect.height());
      painter.fillRect(panel, palette().color(QPalette::Button));
      painter.setPen(palette().color(QPalette::Light));
      painter.drawLine(panel.topLeft(), panel.topRight());
      painter.drawLine(panel.topLeft(), panel.bottomLeft());
      painter.setPen(palette().color(QPalette::Dark));
      painter.drawLine(panel.bottomLeft(), panel.bottomRight());
      painter.drawLine(panel.topRight(), panel.bottomRight());
      if (IsExpandable(catalog)) {
        // In a row 18 high the 9 pixel box starts (18 - 9) / 2 = 4 below its top. It covers x 3 to
        // 11, which leaves a gap before the caption at 16.
        const QRect box(indent + 3, rect.top() + (rect.height() - 9) / 2, 9, 9);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawRect(box.adjusted(0, 0, -1, -1));
        painter.drawLine(box.left() + 2, box.center().y(), box.right() - 2, box.center().y());
        // The horizontal stroke is drawn in both states; the vertical one turns the minus into a
        // plus for a collapsed catalog.
        if (!catalog->Expanded) painter.drawLine(box.center().x(), box.top() + 2, box.center().x(), box.bottom() - 2);
      }
      painter.setPen(palette().color(QPalette::ButtonText));
      const QRect text(indent + 16, rect.top() + 2, panel.width() - indent - 16, rect.height() - 2);
      painter.drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                       metrics.elidedText(caption, Qt::ElideRight, text.width()));
      break;
    }
    case caCaption: {
      QFont bold = painter.font();
      bold.setBold(true);
      painter.setFont(bold);
      const QRect text(rect.left() + 8, rect.top() + 2, viewport()->width() - 16, rect.height() - 2);
      painter.setPen(palette().color(QPalette::WindowText));
      painter.drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                       QFontMetrics(bold).elidedText(caption, Qt::ElideRight, text.width()));
      break;
    }
    case caDivider: {
      const int width = viewport()->width();
      const int middle = rect.top() + rect.height() / 2 - 1;
      const QColor grey(128, 128, 128);
      // In a viewport 400 wide the solid bar covers x 27 to 371. The fades lie at its ends, 8 to
      // 27 on the left and 372 to 391 on the right, and the bar is 2 pixels high.
      painter.fillRect(QRect(QPoint(27, middle), QPoint(width - 29, middle + 1)), grey);
      QColor clear = grey;
      clear.setAlpha(0);
      QLinearGradient left(8, 0, 28, 0);
      left.setColorAt(0, clear);
      left.setColorAt(1, grey);
      painter.fillRect(QRect(8, middle, 20, 2), left);
      QLinearGradient right(width - 8, 0, width - 28, 0);
      right.setColorAt(0, clear);
      right.setColorAt(1, grey);
      painter.fillRect(QRect(width - 28, middle, 20, 2), right);
      QFont bold = painter.font();
      bold.setBold(true);
      painter.setFont(bold);
      // The spaces widen the measured text, so the grey box filled behind the caption keeps a
      // margin at both sides.
      const QString padded = QStringLiteral("  ") + caption + QStringLiteral("  ");
      const QFontMetrics boldMetrics(bold);
      const int textWidth = boldMetrics.horizontalAdvance(padded);
      const QRect text((width - textWidth) / 2, rect.top() + (rect.height() - boldMetrics.height()) / 2, textWidth,
                       boldMetrics.height());
      painter.fillRect(text, grey);
      painter.setPen(palette().color(QPalette::WindowText));
      painter.drawText(text, Qt::AlignCenter | Qt::TextSingleLine, padded);
      break;
    }
    // Only the background filled above shows, but the row keeps its full heading height.
    case caInvisible:
    case caIndividual:
      break;
    case caLabel: {
      painter.setPen(palette().color(QPalette::WindowText));
      const QRect text(indent + 16, rect.top() + 2, viewport()->width() - indent - 16, rect.height() - 2);
      const QString shown = metrics.elidedText(caption, Qt::ElideRight, text.width());
      painter.drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);
      // The bar starts 5 pixels after the caption: one 100 wide starting at 16 puts it at 121. A
      // caption that fills the row leaves no room and gets no bar.
      const int start = text.left() + metrics.horizontalAdvance(shown) + 5;
      if (start < viewport()->width()) {
        QLinearGradient fade(start, 0, viewport()->width(), 0);
        fade.setColorAt(0, QColor(0, 0, 127, 255));
        fade.setColorAt(1, QColor(255, 255, 255, 0));
        painter.fillRect(QRect(start, rect.top() + (rect.height() - 4) / 2, viewport()->width() - start, 4), fade);
      }
      break;
    }
  }
}

void TCatalogTree::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  painter.setFont(font());
  const int height = viewport()->height();
  int top = -verticalScrollBar()->value();
  for (int row = 0; row < RowCount() && top < height; ++row) {
    const int rowHeight = RowHeight(row);
    // Rows scrolled out above are not drawn but still add their height, and the loop ends at the
    // first row below the viewport.
    if (top + rowHeight > 0) {
      const TRow& r = FRows[static_cast<std::size_t>(row)];
      if (r.TileRow < 0) {
        // Drawing a heading or tile can change the pen, font or clip. Saving and restoring keeps a
        // bold heading font from reaching the tiles after it.
        painter.save();
        if (!OnDrawCatalogNode) DrawHeading(painter, r.Catalog, QRect(0, top, viewport()->width(), rowHeight));
        painter.restore();
      } else {
        FillBackground(painter, QRect(0, top, viewport()->width(), rowHeight));
        for (int column = 1; column <= std::max(1, FColumnsPerRow); ++column) {
          TWizardCatalogNode* node = GetCatalogNode(row, column);
          // Tiles fill a row from the left, so the first empty column ends it.
          if (!node) break;
          painter.save();
          const QRect cell = CellRect(row, column);
          painter.setClipRect(cell);
          DrawCatalogNode(painter, node, cell, row, column);
          painter.restore();
        }
      }
    }
    top += rowHeight;
  }
  // The strip below the last row belongs to no row and has to be filled separately.
  if (top < height) FillBackground(painter, QRect(0, top, viewport()->width(), height - top));
}

void TCatalogTree::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  if (FParentBackground && parentWidget()) {
    QImage background(viewport()->size(), QImage::Format_ARGB32);
    background.fill(palette().color(QPalette::Window));
    QPainter painter(&background);
    // Takes a picture of the parent's window background behind the viewport. The region is moved
    // by the tree's own position because render expects the parent's coordinates.
    parentWidget()->render(&painter, QPoint(), QRegion(viewport()->geometry().translated(geometry().topLeft())),
                           QWidget::DrawWindowBackground);
    FBackground = background;
  }
  UpdateColumns();
  // UpdateColumns touches the scroll bar only when the column count changes, so a change of height
  // alone is dealt with here.
  UpdateScrollBar();
  if (OnResize) OnResize(this);
}

// --- input ---

void TCatalogTree::mousePressEvent(QMouseEvent* event) {
  // A click can fold a catalog or move the focus, which would leave the hint beside the wrong
  // tile.
  HideHint();
  setFocus(Qt::MouseFocusReason);
  const QPoint point = event->position().toPoint();
  const int row = RowAt(point.y());
  if (IsCatalog(row)) {
    // A click on a collapsible heading is a click on its button.
    TInternalCatalog* catalog = GetCatalog(row);
    if (IsExpandable(catalog)) {
      SetExpanded(catalog, !catalog->Expanded);
      // SetExpanded has rebuilt the rows, so the heading is looked up again. The catalog pointer
      // stays good, because a rebuild replaces rows and not catalogs.
      ChangeFocus(HeadingRow(catalog), 1);
    }
    return;
  }
  int column = -1;
  if (GetCatalogNodeAt(point, nullptr, &column)) ChangeFocus(row, column);
}

void TCatalogTree::mouseDoubleClickEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  // The first press of a double click has already focused the tile, so the handler can ask for the
  // focused node.
  if (GetCatalogNodeAt(point) && OnDblClick) OnDblClick(this);
}

void TCatalogTree::keyPressEvent(QKeyEvent* event) {
  HideHint();
  const int row = FFocusedRow;
  // With no focus the column is -1, which is raised to 1 to name a tile column.
  const int column = std::max(1, FFocusedColumn);
  switch (event->key()) {
    case Qt::Key_Down:
      if (row < 0)
        SetFocusedCell(0, 1, 1);
      else
        SetFocusedCell(row + 1, column, 1);
      return;
    case Qt::Key_Up:
      if (row > 0) SetFocusedCell(row - 1, column, -1);
      return;
    case Qt::Key_Right:
      // Direction 0 keeps the move within the row: past its last tile the focus stays put instead
      // of going on to the next row.
      if (row >= 0 && !IsCatalog(row)) SetFocusedCell(row, column + 1, 0);
      return;
    case Qt::Key_Left:
      if (row >= 0 && !IsCatalog(row) && column > 1) SetFocusedCell(row, column - 1, 0);
      return;
    case Qt::Key_Home:
      SetFocusedCell(0, 1, 1);
      return;
    case Qt::Key_End:
      // Searches upwards from the last row in column 1, so it reaches the first tile of the last
      // tile row.
      SetFocusedCell(RowCount() - 1, 1, -1);
      return;
    case Qt::Key_Plus:
    case Qt::Key_Minus:
    case Qt::Key_Space:
      if (IsCatalog(row)) {
        TInternalCatalog* catalog = GetCatalog(row);
        // Plus opens, minus closes and space toggles. On a tile these keys go on to the base
        // class.
        SetExpanded(catalog, event->key() == Qt::Key_Plus    ? true
                             : event->key() == Qt::Key_Minus ? false
                                                             : !catalog->Expanded);
        return;
      }
      break;
    default:
      break;
  }
  QAbstractScrollArea::keyPressEvent(event);
}

void TCatalogTree::customEvent(QEvent* event) {
  if (event->type() == CatalogFocusHeadingEvent) {
    if (IsCatalog(FFocusedRow)) FFocusedColumn = 1;
    return;
  }
  QAbstractScrollArea::customEvent(event);
}

void TCatalogTree::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  viewport()->update();
}

void TCatalogTree::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  viewport()->update();
}

// --- hints ---

QSize TCatalogTree::DrawHintContent(QPainter* painter, TWizardCatalogNode* node, const QRect& rect, bool measureOnly) {
  // Also decides whether there is a hint at all: the empty size returned here makes HintRect empty
  // and ShowHintAt show nothing.
  if (!node || !node->ShowHint || (node->Caption.empty() && node->HintText.empty())) return {};
  QFont normal = QToolTip::font();
  QFont bold = normal;
  bold.setBold(true);
  // The 8 pixels are a margin of 4 on each side, added again to the size below. Measuring and
  // drawing share this code, so the text wraps the same way in both.
  const int width = std::max(1, FMaxHintWidth - 8);
  const QString caption = QString::fromStdString(node->Caption);
  const QString hint = QString::fromStdString(node->HintText);
  const QRect limit(0, 0, width, 100000);
  const QRect captionSize = caption.isEmpty() ? QRect() : QFontMetrics(bold).boundingRect(limit, Qt::TextWordWrap, caption);
  const QRect hintSize = hint.isEmpty() ? QRect() : QFontMetrics(normal).boundingRect(limit, Qt::TextWordWrap, hint);
  const int gap = !caption.isEmpty() && !hint.isEmpty() ? 6 : 0;
  // The gap counts only when both texts are there. A caption 15 high over a hint text 30 high
  // gives 15 + 6 + 30 + 8 = 59.
  const QSize size(std::max(captionSize.width(), hintSize.width()) + 8,
                   captionSize.height() + gap + hintSize.height() + 8);
  if (!measureOnly && painter) {
    painter->setPen(QToolTip::palette().color(QPalette::ToolTipText));
    painter->setFont(bold);
    painter->drawText(QRect(rect.left() + 4, rect.top() + 4, width, captionSize.height()), Qt::TextWordWrap, caption);
    painter->setFont(normal);
    painter->drawText(QRect(rect.left() + 4, rect.top() + 4 + captionSize.height() + gap, width, hintSize.height()),
                      Qt::TextWordWrap, hint);
  }
  return size;
}

QRect TCatalogTree::HintRect(TWizardCatalogNode* node, int row, int column) {
  const QSize size = DrawHintContent(nullptr, node, QRect(), true);
  if (size.isEmpty()) return {};
  const QRect cell = CellRect(row, column);
  // Centred below the tile, in viewport coordinates. A handler may move or resize it, and an empty
  // rectangle suppresses the hint.
  QRect hint(cell.center().x() - size.width() / 2, cell.bottom() + 1, size.width(), size.height());
  if (OnGetHintData) OnGetHintData(node, hint, row, column);
  return hint;
}

bool TCatalogTree::ShowHintAt(const QPoint& point) {
  int row = -1;
  int column = -1;
  TWizardCatalogNode* node = GetCatalogNodeAt(point, &row, &column);
  auto* window = static_cast<TCatalogHintWindow*>(FHintWindow.data());
  // The pointer resting on the same tile keeps its window, so repeated tooltip events do not make
  // it flicker.
  if (window && window->Node() == node && window->isVisible()) return true;
  HideHint();
  if (!node) return false;
  const QRect hint = HintRect(node, row, column);
  if (hint.isEmpty()) return false;
  window = new TCatalogHintWindow(this, node);
  FHintWindow = window;
  window->setGeometry(QRect(viewport()->mapToGlobal(hint.topLeft()), hint.size()));
  window->show();
  return true;
}

void TCatalogTree::HideHint() {
  if (FHintWindow) {
    QWidget* window = FHintWindow;
    // The member is cleared first, so the tree no longer counts this window as current.
    // deleteLater leaves the deletion to the event loop, and hiding it at once keeps it from
    // painting a node that may be gone by then.
    FHintWindow = nullptr;
    window->hide();
    window->deleteLater();
  }
}

bool TCatalogTree::viewportEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::ToolTip:
      // An ignored tooltip event tells Qt that there is nothing to show here. Returning true keeps
      // the base class from handling it too.
      if (!ShowHintAt(static_cast<QHelpEvent*>(event)->pos())) event->ignore();
      return true;
    case QEvent::Leave:
      HideHint();
      break;
    case QEvent::MouseMove: {
      auto* window = static_cast<TCatalogHintWindow*>(FHintWindow.data());
      // Leaving the tile takes its hint down, also when moving to a heading or an empty place,
      // where the lookup gives null.
      if (window && window->Node() != GetCatalogNodeAt(static_cast<QMouseEvent*>(event)->position().toPoint()))
        HideHint();
      break;
    }
    case QEvent::Wheel:
      // Scrolling moves the tiles away from under the hint, which stays at its place on the
      // screen.
      HideHint();
      break;
    default:
      break;
  }
  return QAbstractScrollArea::viewportEvent(event);
}

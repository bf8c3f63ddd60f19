/*
 * Shows the objects of a slideshow, or of a list set in its place, as a Qt tree with columns, and
 * lets the user drag, drop and tick them. SetSlideShow and SetObjectList build the top nodes;
 * deeper ones are made when a branch is expanded. After that the tree follows the slideshow
 * through ApplyChanges, which turns change records into inserted, removed, expanded and repainted
 * nodes. Nodes keep an object's address with its serial, and the address is handed out only while
 * the serial is alive. A drop is first turned into a list and an index, then offered to one
 * handler per format.
 */
#include "views/info/SlideShowTree.h"

#include "framework/DateTimeTools.h"
#include "framework/FileNameInt.h"
#include "framework/FilenameTools.h"
#include "framework/InterfaceFactoryTools.h"
#include "framework/Localizer.h"
#include "framework/ModuleInstance.h"
#include "framework/StringListInt.h"
#include "framework/StringTools.h"
#include "framework/vcl/StringList.h"
#include "pictures/MetaDataInt.h"
#include "platform/ModuleResources.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObject.h"
#include "slideshow/SlideShowObjectClipboardFormat.h"
#include "slideshow/SlideShowObjectInterfaces.h"
#include "slideshow/SlideShowObjectList.h"
#include "slideshow/SlideShowUndoList.h"
#include "slideshow/TextInterfaces.h"
#include "slideshow/UpdateList.h"
#include "views/MainApplicationInterfaces.h"
#include "views/info/SlideShowObjectIcon.h"
#include "views/info/SlideShowTreeControlNodeInfo.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOption>
#include <QUrl>

#include <sys/stat.h>

#include <algorithm>
#include <exception>
#include <unordered_map>
#include <unordered_set>

namespace {

constexpr TResourceString SSlideShowTreeObject{"SlideShowTree.SSlideShowTreeObject", "Objekt"};
constexpr TResourceString SSlideShowTreeStartTime{"SlideShowTree.SSlideShowTreeStartTime", "Startzeit"};
constexpr TResourceString SSlideShowTreeDuration{"SlideShowTree.SSlideShowTreeDuration", "Dauer"};
constexpr TResourceString SSlideShowTreeFileSize{"SlideShowTree.SSlideShowTreeFileSize", "Dateigröße"};
constexpr TResourceString SSlideShowTreeFileDate{"SlideShowTree.SSlideShowTreeFileDate", "Dateidatum"};
constexpr TResourceString SSlideShowTreeSound{"SlideShowTree.SSlideShowTreeSound", "Sound"};
constexpr TResourceString SSlideShowTreeText{"SlideShowTree.SSlideShowTreeText", "Text"};
constexpr TResourceString SSlideShowTreeKeywords{"SlideShowTree.SSlideShowTreeKeywords", "Stichworte"};
constexpr TResourceString SSlideShowTreeExif{"SlideShowTree.SSlideShowTreeExif", "EXIF"};
constexpr TResourceString SSlideShowTreeFileName{"SlideShowTree.SSlideShowTreeFileName", "Dateiname"};
constexpr TResourceString SSlideShowTreeSlideShow{"SlideShowTree.SSlideShowTreeSlideShow", "Montra"};
constexpr TResourceString SSlideShowTreeFileNotFound{"SlideShowTree.SSlideShowTreeFileNotFound",
                                                     "Datei nicht gefunden"};
constexpr TResourceString SSlideShowTreeNoFile{"SlideShowTree.SSlideShowTreeNoFile", "Keine Datei angegeben"};

// The change code of a thumbnail-only change: nothing shown here depends on it.
constexpr std::uint16_t ccThumbnailOnly = 32;

// Indexed by column number, so the order must match the stc column constants.
const TResourceString* const SlideShowTreeHeaders[stcColumnCount] = {
    &SSlideShowTreeObject,   &SSlideShowTreeStartTime, &SSlideShowTreeDuration, &SSlideShowTreeFileSize,
    &SSlideShowTreeFileDate, &SSlideShowTreeSound,     &SSlideShowTreeText,     &SSlideShowTreeKeywords,
    &SSlideShowTreeExif,     &SSlideShowTreeFileName,  &SSlideShowTreeSlideShow};

// The check boxes (unticked, ticked, each normal then disabled) and the check
// mark, shared by every tree and kept until the program ends. QImage, not
// QPixmap: they may outlive the application object.
const QImage& SlideShowTreeCheckImage(int index) {
  // Cut once, at the first call. The strip's height is the side of each square: a strip of 64 x 16
  // gives the pictures at x = 0, 16, 32 and 48.
  static const std::vector<QImage> images = [] {
    std::vector<QImage> cut;
    const QImage strip(
        QString::fromStdString(ModuleResourcePath(HInstance(), RT_RCDATA, "VT_CHECK_SLIDESHOW")));
    const int side = strip.height();
    // Without the test for side > 0 a strip that could not be loaded, with height and width 0,
    // would keep x at 0 and never end the loop.
    for (int x = 0; side > 0 && x + side <= strip.width(); x += side) cut.push_back(strip.copy(x, 0, side, side));
    // Missing pictures are filled up with null images, so the indexes 0 to 3 are valid in any
    // case; drawPrimitive leaves a null picture's box to the base style.
    cut.resize(4);
    return cut;
  }();
  return images[static_cast<std::size_t>(index)];
}

const QImage& SlideShowTreeCheckMark() {
  static const QImage mark(QString::fromStdString(ModuleResourcePath(HInstance(), RT_RCDATA, "VT_CHECKIMAGE")));
  return mark;
}

// Draws the tree's check boxes with the program's own pictures.
class TSlideShowTreeCheckStyle : public QProxyStyle {
public:
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    if (element != PE_IndicatorItemViewItemCheck) {
      QProxyStyle::drawPrimitive(element, option, painter, widget);
      return;
    }
    const bool ticked = (option->state & State_On) != 0;
    const bool enabled = (option->state & State_Enabled) != 0;
    // Ticked adds 1 and disabled adds 2: an unticked, enabled box is picture 0, a ticked, disabled
    // one picture 3.
    const QImage& image = SlideShowTreeCheckImage((ticked ? 1 : 0) + (enabled ? 0 : 2));
    if (image.isNull()) {
      QProxyStyle::drawPrimitive(element, option, painter, widget);
      return;
    }
    const QRect target(option->rect.center() - QPoint(image.width() / 2, image.height() / 2), image.size());
    painter->drawImage(target, image);
  }
};

// A caption as one line: CR becomes a blank, LF goes.
std::string OneLine(const std::string& text) {
  std::string line;
  line.reserve(text.size());
  for (char c : text) {
    // A line break of CR and LF gives a single blank this way: "A", CR, LF, "B" becomes "A B".
    if (c == '\r')
      line += ' ';
    else if (c != '\n')
      line += c;
  }
  return line;
}

TSlideShowObjectList* ChildListOfObject(TSlideShowObject* obj) {
  IPtr<ICollection> collection;
  // No object, an object that is no collection and a collection whose list was not made yet all
  // answer nil; the callers treat the three alike, as having no children.
  if (obj == nullptr || !Supports(obj, collection)) return nullptr;
  return collection->GetChildList();
}

IPtr<IMainApplicationCommands> SlideShowTreeCommands() {
  // Empty when there is no main application or it does not offer the commands. The callers test
  // for that, so without a host the commands do nothing.
  IPtr<IMainApplication> app = TryCreateInterface<IMainApplication>();
  return app ? Query<IMainApplicationCommands>(app) : IPtr<IMainApplicationCommands>();
}

// The file an object names, found; empty when it has none or it is missing.
std::string FoundFileOf(TSlideShowObject* obj) {
  IPtr<IFilename> file = Query<IFilename>(obj);
  if (!file) return {};
  const std::string name = file->GetFileName();
  return !name.empty() && FileExistsNoDir(name) ? name : std::string();
}

}  // namespace

// --- the model ---

struct TSlideShowTreeNode {
  // Nil for the root only. A node is owned by its parent's Children, so erasing it there frees it
  // with everything below it.
  TSlideShowTreeNode* Parent = nullptr;
  std::vector<std::unique_ptr<TSlideShowTreeNode>> Children;
  // This address can outlive its object. Go through ObjectAt, which tests Serial first, instead of
  // using it directly.
  TSlideShowObject* Object = nullptr;
  TObjectSerial Serial = NoObjectSerial;
  // The node's place in Parent->Children. IndexOf builds the model index from it, so Renumber must
  // run after every insertion or removal in the middle.
  int Row = 0;
  // Set once the children were taken from the object's list. Until then HasChildren alone tells
  // whether the node gets an expand arrow.
  bool ChildrenRead = false;
  bool HasChildren = false;
};

// The node tree behind the view. Each index carries its node's address as internal pointer, so a
// node may be freed only between the matching begin and end calls, which make Qt drop its indexes.
// FBySerial owns nothing; it finds a node by serial without a walk and must lose its entry before
// the node is freed. FRoot stands for the invisible top and has neither an object nor an index.
class TSlideShowTreeModel : public QAbstractItemModel {
public:
  explicit TSlideShowTreeModel(TSlideShowTree* tree) : QAbstractItemModel(tree), FTree(tree) {}

  TSlideShowTreeNode* Root() { return &FRoot; }

  // An invalid index means the root, as Qt has it; IndexOf is the reverse and answers an invalid
  // index for the root.
  TSlideShowTreeNode* NodeAt(const QModelIndex& index) const {
    return index.isValid() ? static_cast<TSlideShowTreeNode*>(index.internalPointer())
                           : const_cast<TSlideShowTreeNode*>(&FRoot);
  }
  QModelIndex IndexOf(TSlideShowTreeNode* node, int column = 0) const {
    if (node == nullptr || node == &FRoot) return {};
    return createIndex(node->Row, column, node);
  }
  TSlideShowObject* ObjectAt(TSlideShowTreeNode* node) const {
    if (node == nullptr || node == &FRoot || node->Object == nullptr) return nullptr;
    // A node can be asked for its object after the object died and before the removal record was
    // applied; it then answers nil and its cells stay blank.
    return ObjectSerialAlive(node->Serial) ? node->Object : nullptr;
  }
  TSlideShowTreeNode* NodeOfSerial(TObjectSerial serial) const {
    auto it = FBySerial.find(serial);
    return it != FBySerial.end() ? it->second : nullptr;
  }
  // The list a node's children come from.
  TSlideShowObjectList* ChildListOf(TSlideShowTreeNode* node) const {
    if (node == &FRoot) return FTree->RootList();
    return ChildListOfObject(ObjectAt(node));
  }

  void Clear() {
    beginResetModel();
    // Takes each whole branch out of FBySerial first; otherwise a later search by serial would
    // find a freed node.
    for (auto& child : FRoot.Children) Forget(child.get());
    FRoot.Children.clear();
    // The root counts as read from here on: its nodes come from GrowRoot, and hasChildren then
    // goes by the nodes that are there.
    FRoot.ChildrenRead = true;
    endResetModel();
  }

  // Makes root nodes up to count (never fewer than there are).
  void GrowRoot(int count) {
    TSlideShowObjectList* list = FTree->RootList();
    const int have = static_cast<int>(FRoot.Children.size());
    if (list == nullptr) return;
    // The list sets the limit: with 3 nodes and 5 objects, a count of 9 becomes 5 and the rows 3
    // and 4 are added. A count of 3 or less changes nothing.
    count = std::min(count, list->GetCount());
    if (count <= have) return;
    beginInsertRows({}, have, count - 1);
    for (int i = have; i < count; ++i) FRoot.Children.push_back(MakeNode(&FRoot, i, list->Items(i)));
    endInsertRows();
  }

  // Reads the children of a node from its object's list.
  void ReadChildren(TSlideShowTreeNode* node) {
    if (node->ChildrenRead) return;
    TSlideShowObjectList* list = ChildListOf(node);
    // Set before the test for an empty list, so that canFetchMore stops offering a node that
    // turned out to have no children.
    node->ChildrenRead = true;
    if (list == nullptr || list->GetCount() == 0) {
      // The children flag follows the list.
      node->HasChildren = false;
      if (node != &FRoot) {
        const QModelIndex index = IndexOf(node);
        emit dataChanged(index, index);
      }
      return;
    }
    beginInsertRows(IndexOf(node), 0, list->GetCount() - 1);
    for (int i = 0; i < list->GetCount(); ++i) node->Children.push_back(MakeNode(node, i, list->Items(i)));
    endInsertRows();
  }

  // Forgets a node's children; they are read anew when it is next expanded.
  void ResetChildren(TSlideShowTreeNode* node) {
    // Qt must not be told of an empty range, so the remove calls run only when there are child
    // nodes.
    if (!node->Children.empty()) {
      beginRemoveRows(IndexOf(node), 0, static_cast<int>(node->Children.size()) - 1);
      for (auto& child : node->Children) Forget(child.get());
      node->Children.clear();
      endRemoveRows();
    }
    node->ChildrenRead = false;
    TSlideShowObjectList* list = ChildListOf(node);
    // Taken from the list right away: with ChildrenRead false, hasChildren goes by this flag, and
    // the arrow must stay as long as the object has children.
    node->HasChildren = list != nullptr && list->GetCount() > 0;
  }

  // A node for the object now at row of parent's list, inserted at row.
  TSlideShowTreeNode* InsertNodeAt(TSlideShowTreeNode* parent, int row) {
    TSlideShowObjectList* list = ChildListOf(parent);
    // The row must exist in the object's list and may be at most one past the last node, so the
    // nodes never get a gap: with 2 nodes the rows 0 to 2 are possible, while row 3 answers nil.
    if (list == nullptr || row < 0 || row >= list->GetCount() || row > static_cast<int>(parent->Children.size()))
      return nullptr;
    beginInsertRows(IndexOf(parent), row, row);
    auto node = MakeNode(parent, row, list->Items(row));
    TSlideShowTreeNode* made = node.get();
    parent->Children.insert(parent->Children.begin() + row, std::move(node));
    // The new node already has its row; only those behind it move. Inserting at row 1 of four
    // nodes turns the old rows 1 to 3 into 2 to 4.
    Renumber(parent, row + 1);
    parent->HasChildren = true;
    endInsertRows();
    return made;
  }

  void DeleteNode(TSlideShowTreeNode* node) {
    // Parent and row are copied first because erase frees the node. The root must not be passed,
    // as it has no parent to be erased from.
    TSlideShowTreeNode* parent = node->Parent;
    const int row = node->Row;
    beginRemoveRows(IndexOf(parent), row, row);
    Forget(node);
    parent->Children.erase(parent->Children.begin() + row);
    Renumber(parent, row);
    endRemoveRows();
  }

  void Repaint(TSlideShowTreeNode* node) {
    if (node == nullptr || node == &FRoot) return;
    emit dataChanged(IndexOf(node, 0), IndexOf(node, stcColumnCount - 1));
  }
  // Needed when an object is ticked or unticked: the rows below it take their grey text from their
  // ancestors (ShownDisabled), so they change although their own objects did not.
  void RepaintBelow(TSlideShowTreeNode* node) {
    for (auto& child : node->Children) {
      Repaint(child.get());
      RepaintBelow(child.get());
    }
  }

  // QAbstractItemModel
  QModelIndex index(int row, int column, const QModelIndex& parent) const override {
    TSlideShowTreeNode* node = NodeAt(parent);
    // Only column 0 has children, as is usual in Qt models; an index in another column has no rows
    // below it.
    if (parent.isValid() && parent.column() != 0) return {};
    if (row < 0 || row >= static_cast<int>(node->Children.size()) || column < 0 || column >= stcColumnCount)
      return {};
    return createIndex(row, column, node->Children[static_cast<std::size_t>(row)].get());
  }
  QModelIndex parent(const QModelIndex& child) const override {
    if (!child.isValid()) return {};
    // A top node's parent is the root, for which IndexOf answers the invalid index Qt expects
    // there.
    return IndexOf(NodeAt(child)->Parent);
  }
  int rowCount(const QModelIndex& parent) const override {
    if (parent.isValid() && parent.column() != 0) return 0;
    return static_cast<int>(NodeAt(parent)->Children.size());
  }
  int columnCount(const QModelIndex&) const override { return stcColumnCount; }
  bool hasChildren(const QModelIndex& parent) const override {
    if (parent.isValid() && parent.column() != 0) return false;
    TSlideShowTreeNode* node = NodeAt(parent);
    // Before the children are read the flag answers, so a closed branch shows its arrow without
    // any child node having been made.
    return node->ChildrenRead ? !node->Children.empty() : node->HasChildren;
  }
  bool canFetchMore(const QModelIndex& parent) const override {
    TSlideShowTreeNode* node = NodeAt(parent);
    // The root is never fetched, since SetSlideShow, SetObjectList and ApplyChanges make its nodes
    // through GrowRoot and InsertNodeAt.
    return parent.isValid() && !node->ChildrenRead && node->HasChildren;
  }
  void fetchMore(const QModelIndex& parent) override {
    if (parent.isValid()) ReadChildren(NodeAt(parent));
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= stcColumnCount)
      return {};
    return QString::fromStdString(LoadResString(*SlideShowTreeHeaders[section]));
  }
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    Qt::ItemFlags result = Qt::ItemIsDropEnabled;
    // The empty area has no index and still takes drops, so the drop flag is answered for it as
    // well.
    if (!index.isValid()) return result;
    result |= Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    // Boxes that may not be toggled are still drawn, because data answers their state whenever
    // check boxes are enabled; without this flag a click on them changes nothing.
    if (index.column() == 0 && FTree->GetEnabledCheckBoxes() && FTree->GetCheckBoxesToggle())
      result |= Qt::ItemIsUserCheckable;
    return result;
  }
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  QStringList mimeTypes() const override;
  Qt::DropActions supportedDropActions() const override { return Qt::CopyAction | Qt::MoveAction; }
  // The tree takes drops itself.
  bool dropMimeData(const QMimeData*, Qt::DropAction, int, int, const QModelIndex&) override { return false; }

private:
  std::unique_ptr<TSlideShowTreeNode> MakeNode(TSlideShowTreeNode* parent, int row, TSlideShowObject* obj) {
    auto node = std::make_unique<TSlideShowTreeNode>();
    node->Parent = parent;
    node->Row = row;
    node->Object = obj;
    node->Serial = obj != nullptr ? obj->GetSerial() : NoObjectSerial;
    // Looks only whether there are children and builds none, so a closed branch costs a single
    // node however much it holds.
    TSlideShowObjectList* children = ChildListOfObject(obj);
    node->HasChildren = children != nullptr && children->GetCount() > 0;
    if (node->Serial != NoObjectSerial) FBySerial[node->Serial] = node.get();
    return node;
  }
  void Forget(TSlideShowTreeNode* node) {
    for (auto& child : node->Children) Forget(child.get());
    auto it = FBySerial.find(node->Serial);
    // The entry goes only when it names this very node. If a newer node was made for the same
    // serial, it has taken the entry over and must stay findable.
    if (it != FBySerial.end() && it->second == node) FBySerial.erase(it);
  }
  static void Renumber(TSlideShowTreeNode* parent, int from) {
    for (std::size_t i = static_cast<std::size_t>(std::max(from, 0)); i < parent->Children.size(); ++i)
      parent->Children[i]->Row = static_cast<int>(i);
  }
  // Disabled itself or below a disabled object.
  bool ShownDisabled(TSlideShowTreeNode* node) const {
    for (TSlideShowTreeNode* n = node; n != nullptr && n != &FRoot; n = n->Parent) {
      TSlideShowObject* obj = ObjectAt(n);
      if (obj != nullptr && !obj->GetActive()) return true;
    }
    return false;
  }

  // The object's image, made once per class from its icon.
  QVariant ImageOf(TSlideShowObject* obj) const {
    auto it = FImages.find(obj->ClassType());
    // A null image is kept too, so a class without an icon is asked only once.
    if (it == FImages.end()) it = FImages.emplace(obj->ClassType(), SlideShowObjectIconImage(obj)).first;
    return it->second.isNull() ? QVariant() : QVariant(it->second);
  }

  TSlideShowTree* FTree;
  TSlideShowTreeNode FRoot;
  mutable std::unordered_map<const TClass*, QImage> FImages;
  std::unordered_map<TObjectSerial, TSlideShowTreeNode*> FBySerial;
};

QVariant TSlideShowTreeModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  TSlideShowTreeNode* node = NodeAt(index);
  TSlideShowObject* obj = ObjectAt(node);
  if (obj == nullptr) return {};
  const int column = index.column();
  switch (role) {
    case Qt::DisplayRole:
      return QString::fromStdString(FTree->CellText(index, column));
    case Qt::CheckStateRole:
      if (column != 0 || !FTree->GetEnabledCheckBoxes()) return {};
      return obj->GetActive() ? Qt::Checked : Qt::Unchecked;
    case Qt::DecorationRole: {
      if (column == stcObject) return ImageOf(obj);
      // In the sound, text, keywords and EXIF columns a check mark says that the object has
      // something of the kind. An object without the interface in question gets no mark.
      bool marked = false;
      if (column == stcSound) {
        IPtr<ISoundObject> sound = Query<ISoundObject>(obj);
        marked = sound && sound->HasFileName();
      } else if (column == stcText) {
        IPtr<IText> text = Query<IText>(obj);
        marked = text && !text->GetText().empty();
      } else if (column == stcKeywords) {
        IPtr<IKeywords> keywords = Query<IKeywords>(obj);
        marked = keywords && !keywords->GetKeywords().empty();
      } else if (column == stcExif) {
        IPtr<IMetaDataProvider> meta = Query<IMetaDataProvider>(obj);
        IPtr<IInterface> container;
        marked = meta && meta->GetContainer(IIDOf<IExifDataSource>(), container) && container;
      }
      if (marked) return SlideShowTreeCheckMark();
      return {};
    }
    case Qt::ForegroundRole: {
      if (!ShownDisabled(node)) return {};
      // Selected rows keep the highlighted text.
      if (FTree->selectionModel() != nullptr && FTree->selectionModel()->isSelected(index)) return {};
      return FTree->palette().brush(QPalette::Disabled, QPalette::Text);
    }
    default:
      return {};
  }
}

bool TSlideShowTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  // False tells Qt that nothing was changed. Ticks are the only edit the model takes, and only in
  // the first column.
  if (role != Qt::CheckStateRole || !index.isValid() || index.column() != 0) return false;
  if (!FTree->GetEnabledCheckBoxes() || !FTree->GetCheckBoxesToggle()) return false;
  TSlideShowTreeNode* node = NodeAt(index);
  TSlideShowObject* obj = ObjectAt(node);
  if (obj == nullptr) return false;
  const bool ticked = static_cast<Qt::CheckState>(value.toInt()) == Qt::Checked;
  // A tree that shows just an object list may have no slideshow of its own; the undo record and
  // the change then go to the object's slideshow.
  TSlideShow* show = FTree->GetSlideShow() != nullptr ? FTree->GetSlideShow() : obj->GetSlideShow();
  // Recorded before SetActive, so that the undo step holds the state from before the click.
  if (show != nullptr) show->UndoList()->RecordObjectOnce(obj, std::string(), ukModify);
  obj->SetActive(ticked);
  if (show != nullptr) {
    // The change is entered with the tree as sender. The rows are repainted below at once and need
    // not wait for ApplyChanges.
    const TPath path = obj->GetPath();
    show->AddChange(FTree, obj, &path, ccActive, ckChanged);
  }
  Repaint(node);
  RepaintBelow(node);
  return true;
}

QStringList TSlideShowTreeModel::mimeTypes() const {
  // The base view compares a drag's formats with these types before it shows its drop indicator,
  // so a format DoDragDrop is to handle has to be listed here.
  QStringList types;
  for (const TClass* format :
       {ClassOf<TSlideShowObjectRefDataFormat>(), ClassOf<TSlideShowObjectDataFormat>(),
        ClassOf<TToolBoxPresetDataFormat>()})
    for (const QString& type : MimeTypesOf(format)) types << type;
  types << QStringLiteral("text/uri-list");
  return types;
}

// --- the tree ---

TSlideShowTree::TSlideShowTree(QWidget* parent) : QTreeView(parent) {
  FModel = new TSlideShowTreeModel(this);
  setModel(FModel);
  auto* checkStyle = new TSlideShowTreeCheckStyle();
  // setStyle does not take ownership; as a child of the tree the style is freed with it.
  checkStyle->setParent(this);
  setStyle(checkStyle);
  // Without tracking, move events come only while a button is held, and the tool tip in
  // mouseMoveEvent would not follow the pointer.
  setMouseTracking(true);
  setDragEnabled(true);
  setAcceptDrops(true);
  setDropIndicatorShown(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // A view that is hidden or waits for a layout only notes the expansion;
  // the children are read at once all the same.
  QObject::connect(this, &QTreeView::expanded, this, [this](const QModelIndex& node) {
    if (FModel->canFetchMore(node)) FModel->fetchMore(node);
  });
  // Has to come after setModel: the header has no sections to size before it has a model.
  CreateColumns();
}

TSlideShowTree::~TSlideShowTree() {
  // The style goes with its children; the view must not paint with it after.
  setStyle(nullptr);
}

void TSlideShowTree::SetNumerize(bool value) {
  if (FNumerize == value) return;
  FNumerize = value;
  // The numbers are made in CellText whenever a cell is drawn, so a repaint is enough and no node
  // changes.
  viewport()->update();
}

void TSlideShowTree::SetEnabledCheckBoxes(bool value) {
  if (FEnabledCheckBoxes == value) return;
  FEnabledCheckBoxes = value;
  viewport()->update();
}

// No repaint is needed: the boxes look the same either way, and only flags and setData ask for
// this value.
void TSlideShowTree::SetCheckBoxesToggle(bool value) { FCheckBoxesToggle = value; }

TSlideShow* TSlideShowTree::GetSlideShow() const {
  // Answers nil as soon as the slideshow has died, even when nobody called SetSlideShow(nullptr);
  // the methods here therefore ask this getter rather than the field.
  return FSlideShow != nullptr && ObjectSerialAlive(FSlideShowSerial) ? FSlideShow : nullptr;
}

TSlideShowObjectList* TSlideShowTree::RootList() const {
  // A list set by SetObjectList goes before the slideshow's own objects. GetSlideShow still
  // answers the slideshow, whose change list ApplyChanges reads.
  if (FObjectList != nullptr) return FObjectList;
  TSlideShow* show = GetSlideShow();
  return show != nullptr ? show->Objects() : nullptr;
}

void TSlideShowTree::SetObjectList(TSlideShowObjectList* list) {
  // Kept as a bare address without a serial, so the list must live until another list or nil is
  // set. Nil goes back to the slideshow's objects.
  FObjectList = list;
  FModel->Clear();
  if (TSlideShowObjectList* root = RootList()) FModel->GrowRoot(root->GetCount());
}

void TSlideShowTree::SetSlideShow(TSlideShow* show) {
  FModel->Clear();
  FSlideShow = show;
  FSlideShowSerial = show != nullptr ? show->GetSerial() : NoObjectSerial;
  // This is still the list of SetObjectList if one was set; the nodes are then made anew from that
  // list, not from the new slideshow.
  TSlideShowObjectList* root = RootList();
  if (root != nullptr) FModel->GrowRoot(root->GetCount());
}

void TSlideShowTree::CreateColumns() {
  QHeaderView* head = header();
  head->setStretchLastSection(false);
  const QFontMetrics metrics(head->font());
  int minimum = 0;
  for (int column = 0; column < stcColumnCount; ++column) {
    const int width = metrics.horizontalAdvance(QString::fromStdString(LoadResString(*SlideShowTreeHeaders[column]))) + 12;
    // The minimum holds for all columns and is the widest caption with its 12 pixels of room, but
    // at most 150: captions of 60 and 200 pixels give widths of 72 and 212 and a minimum of 150.
    // The object column starts at 150 or more.
    minimum = std::max(minimum, std::min(width, 150));
    head->resizeSection(column, column == stcObject ? std::max(width, 150) : width);
  }
  head->setMinimumSectionSize(std::max(minimum, 12));
}

TSlideShowObject* TSlideShowTree::ObjectOfNode(const QModelIndex& node) {
  // An index of another model carries a foreign internal pointer, which NodeAt would take for a
  // node.
  if (!node.isValid() || node.model() != FModel) return nullptr;
  return FModel->ObjectAt(FModel->NodeAt(node));
}

QModelIndex TSlideShowTree::NodeOf(TSlideShowObject* obj) const {
  if (obj == nullptr) return {};
  // obj must be alive, as its serial is read here. For an object that may be gone use
  // NodeOfSerial, which needs no object.
  TSlideShowTreeNode* node = FModel->NodeOfSerial(obj->GetSerial());
  return node != nullptr && FModel->ObjectAt(node) == obj ? FModel->IndexOf(node) : QModelIndex();
}

QModelIndex TSlideShowTree::NodeOfSerial(TObjectSerial serial) const {
  return FModel->IndexOf(FModel->NodeOfSerial(serial));
}

void TSlideShowTree::RemoveNode(const QModelIndex& index) {
  if (!index.isValid() || index.model() != FModel) return;
  const QModelIndex node = index.sibling(index.row(), 0);
  const QModelIndex current = currentIndex();
  // The current row is moved by hand before the node goes: to the next sibling, else the one
  // before, else the parent. Removing row 2 of the rows 0 to 2 makes row 1 current; removing an
  // only child makes its parent current. NoUpdate leaves the selection as it is.
  if (current.isValid() && current.internalPointer() == node.internalPointer()) {
    QModelIndex next = node.sibling(node.row() + 1, 0);
    if (!next.isValid()) next = node.sibling(node.row() - 1, 0);
    if (!next.isValid()) next = node.parent();
    selectionModel()->setCurrentIndex(next, QItemSelectionModel::NoUpdate);
  }
  FModel->DeleteNode(FModel->NodeAt(node));
}

void TSlideShowTree::RepaintNode(const QModelIndex& node) {
  if (node.isValid() && node.model() == FModel) FModel->Repaint(FModel->NodeAt(node));
}

namespace {

// The row path of a node from the top, for ordering nodes as the tree shows them.
std::vector<int> SlideShowTreeRowPath(const QModelIndex& index) {
  std::vector<int> rows;
  // The child in row 1 of the top row 2 gives {2, 1}. Compared as vectors, {2} comes before {2, 1}
  // and that before {3}, which is the order on the screen.
  for (QModelIndex i = index; i.isValid(); i = i.parent()) rows.push_back(i.row());
  std::reverse(rows.begin(), rows.end());
  return rows;
}

}  // namespace

namespace {

std::vector<QModelIndex> SelectedNodesInTreeOrder(QItemSelectionModel* selection) {
  std::vector<QModelIndex> nodes;
  if (selection == nullptr) return nodes;
  // selectedRows does not answer in screen order, hence the sorting by row path below. The paths
  // are worked out once per node and not in every comparison.
  for (const QModelIndex& index : selection->selectedRows(0)) nodes.push_back(index);
  std::vector<std::pair<std::vector<int>, QModelIndex>> keyed;
  keyed.reserve(nodes.size());
  for (const QModelIndex& index : nodes) keyed.emplace_back(SlideShowTreeRowPath(index), index);
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  nodes.clear();
  for (auto& entry : keyed) nodes.push_back(entry.second);
  return nodes;
}

TOwnedObject<TSlideShowObjectList> NewSlideShowTreeList() {
  return TOwnedObject<TSlideShowObjectList>(NewObject<TSlideShowObjectList>(nullptr, false));
}

void AddSlideShowTreeDescendants(TSlideShowObjectList* target, TSlideShowObject* obj,
                                 std::unordered_set<TSlideShowObject*>& seen) {
  TSlideShowObjectList* children = ChildListOfObject(obj);
  if (children == nullptr) return;
  for (int i = 0; i < children->GetCount(); ++i) {
    TSlideShowObject* child = children->Items(i);
    // The walk goes on below a child that was already seen: it may have been added for its own
    // selection, without its children.
    if (seen.insert(child).second) target->Add(child);
    AddSlideShowTreeDescendants(target, child, seen);
  }
}

}  // namespace

TSlideShowObject* TSlideShowTree::GetFirstSelected() {
  // First means topmost in the tree, not first clicked. Nodes whose objects have died are passed
  // over.
  for (const QModelIndex& node : SelectedNodesInTreeOrder(selectionModel()))
    if (TSlideShowObject* obj = ObjectOfNode(node)) return obj;
  return nullptr;
}

TSlideShowObject* TSlideShowTree::GetNextSelected(TSlideShowObject* obj) {
  // obj needs a node but need not be selected. Starting with GetFirstSelected and passing each
  // result in again visits the selection from top to bottom and ends with nil; every call sorts
  // the selection anew.
  const QModelIndex after = NodeOf(obj);
  if (!after.isValid()) return nullptr;
  const std::vector<int> afterPath = SlideShowTreeRowPath(after);
  for (const QModelIndex& node : SelectedNodesInTreeOrder(selectionModel()))
    if (SlideShowTreeRowPath(node) > afterPath)
      if (TSlideShowObject* found = ObjectOfNode(node)) return found;
  return nullptr;
}

TSlideShowObject* TSlideShowTree::GetLastSelected() {
  const std::vector<QModelIndex> nodes = SelectedNodesInTreeOrder(selectionModel());
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it)
    if (TSlideShowObject* obj = ObjectOfNode(*it)) return obj;
  return nullptr;
}

TOwnedObject<TSlideShowObjectList> TSlideShowTree::GetSelectionWithChildren() {
  TOwnedObject<TSlideShowObjectList> list = NewSlideShowTreeList();
  std::unordered_set<TSlideShowObject*> seen;
  for (const QModelIndex& node : SelectedNodesInTreeOrder(selectionModel())) {
    TSlideShowObject* obj = ObjectOfNode(node);
    if (obj == nullptr) continue;
    if (seen.insert(obj).second) list->Add(obj);
    // A collapsed node stands for everything below it, at any depth. Under an expanded node the
    // children are rows of their own and count only when they are selected themselves.
    if (!isExpanded(node)) AddSlideShowTreeDescendants(list.get(), obj, seen);
  }
  return list;
}

TOwnedObject<TSlideShowObjectList> TSlideShowTree::GetTopSelectedObjects() {
  TOwnedObject<TSlideShowObjectList> list = NewSlideShowTreeList();
  QItemSelectionModel* selection = selectionModel();
  for (const QModelIndex& node : SelectedNodesInTreeOrder(selection)) {
    bool ancestorSelected = false;
    // The walk goes up to the top, so a selected grandparent counts even when the parent between
    // is not selected. With a collection, its child and a separate picture selected, the answer is
    // the collection and the picture.
    for (QModelIndex up = node.parent(); up.isValid() && !ancestorSelected; up = up.parent())
      ancestorSelected = selection->isSelected(up);
    if (ancestorSelected) continue;
    if (TSlideShowObject* obj = ObjectOfNode(node)) list->Add(obj);
  }
  return list;
}

TOwnedObject<TSlideShowObjectList> TSlideShowTree::GetSelectedObjects() {
  TOwnedObject<TSlideShowObjectList> list = NewSlideShowTreeList();
  if (selectionModel() == nullptr) return list;
  // Not sorted, unlike the methods above: the objects come in the order the selection model
  // answers them.
  for (const QModelIndex& node : selectionModel()->selectedRows(0))
    if (TSlideShowObject* obj = ObjectOfNode(node)) list->Add(obj);
  return list;
}

bool TSlideShowTree::IsSelected(TSlideShowObject* obj) {
  const QModelIndex node = NodeOf(obj);
  return node.isValid() && selectionModel() != nullptr && selectionModel()->isSelected(node);
}

TSlideShowObject* TSlideShowTree::GetFocusedObject() { return ObjectOfNode(currentIndex()); }

QModelIndex TSlideShowTree::NodeOfObject(TSlideShowObject* obj, int& missing, TPath& path) {
  // Answers the object's node when it is built. Otherwise it answers the deepest built node on the
  // way, and missing tells how many levels are still to be read. For the path {2, 0, 4} with the
  // children of node 2 unread, that node is answered with missing = 3 - 1 = 2. An invalid index
  // with missing = 0 means that there is no object or its path does not fit the nodes.
  missing = 0;
  path = TPath();
  if (obj == nullptr) return {};
  path = obj->GetPath();
  const QModelIndex known = NodeOf(obj);
  if (known.isValid()) return known;
  // Walk the path through the built nodes.
  TSlideShowTreeNode* node = FModel->Root();
  for (int level = 0; level < path.Count(); ++level) {
    if (node != FModel->Root() && !node->ChildrenRead) {
      missing = path.Count() - level;
      return FModel->IndexOf(node);
    }
    const int row = path.GetItem(level);
    if (row < 0 || row >= static_cast<int>(node->Children.size())) return {};
    node = node->Children[static_cast<std::size_t>(row)].get();
  }
  return FModel->IndexOf(node);
}

std::string TSlideShowTree::CellText(const QModelIndex& index, int column) {
  TSlideShowObject* obj = ObjectOfNode(index);
  if (obj == nullptr) return {};
  std::string text;
  // A handler can put its own text in any column; leaving it empty asks for the standard text
  // below. The handler gets the row's index in column 0, whatever cell is drawn.
  if (OnGetText) OnGetText(this, index.sibling(index.row(), 0), column, text);
  if (!text.empty()) return text;
  switch (column) {
    case stcObject:
      // Counts from 1 among the siblings, so each collection starts again with "1. ".
      if (FNumerize) text = std::to_string(index.row() + 1) + ". ";
      return text + OneLine(obj->GetDisplayName());
    case stcStartTime: {
      IPtr<IPlayable> playable = Query<IPlayable>(obj);
      if (playable) {
        const std::int32_t start = playable->GetStartTime();
        // A negative start time counts as none and leaves the cell empty.
        if (start >= 0) return FormatDurationMs(start);
      }
      return {};
    }
    case stcDuration:
      return FormatDurationMs(obj->GetDuration());
    case stcFileSize: {
      const std::string found = FoundFileOf(obj);
      if (found.empty()) return {};
      return FormatWholeNumber(GetFileSizeByFind(found), LocaleNumberSeparators());
    }
    case stcFileDate: {
      const std::string found = FoundFileOf(obj);
      struct stat info {};
      // The file can vanish between the search and this call; the cell then stays empty like that
      // of a missing file.
      if (found.empty() || ::stat(found.c_str(), &info) != 0) return {};
      return DateToStr(UnixTimeToLocalDateTime(info.st_mtim.tv_sec, static_cast<std::int32_t>(info.st_mtim.tv_nsec)));
    }
    case stcFileName: {
      IPtr<IFilename> file = Query<IFilename>(obj);
      if (!file) return {};
      // Three outcomes: the path when the file was found, the note "not found" with the first
      // stored name when there is one, and else the note that no file was given.
      const std::string found = FoundFileOf(obj);
      if (!found.empty()) return found;
      std::string stored;
      if (IPtr<IStringList> names = file->GetStoredFileNames(); names && names->GetCount() > 0)
        stored = names->Get(0);
      if (stored.empty()) return LoadResString(SSlideShowTreeNoFile);
      return LoadResString(SSlideShowTreeFileNotFound) + ": " + stored;
    }
    case stcSlideShow: {
      TSlideShow* show = obj->GetSlideShow();
      return show != nullptr ? show->GetFileName() : std::string();
    }
    default:
      return {};
  }
}

// --- changes ---

void TSlideShowTree::ApplyChanges() {
  // Works through the slideshow's records in their order and leaves the list as it is, since
  // clearing it is the host's part. Nodes are looked up by serial, because a record's object may
  // be gone. Repaints are gathered and done last, each node being dropped from that list before it
  // is freed.
  TSlideShow* show = GetSlideShow();
  TUpdateList* changes = show != nullptr ? show->Changes() : nullptr;
  if (changes == nullptr) return;
  // Nodes to repaint at the end; a node leaves before it is freed.
  std::vector<TSlideShowTreeNode*> repaint;
  const auto dropFromRepaint = [&repaint](TSlideShowTreeNode* gone) {
    // Also drops the nodes below gone, since they are freed together with it; for that each
    // entry's parents are followed upwards.
    repaint.erase(std::remove_if(repaint.begin(), repaint.end(),
                                 [gone](TSlideShowTreeNode* n) {
                                   for (TSlideShowTreeNode* up = n; up != nullptr; up = up->Parent)
                                     if (up == gone) return true;
                                   return false;
                                 }),
                  repaint.end());
  };
  const auto nodeAtPath = [this](const TPath& path, TSlideShowTreeNode*& deepest) -> TSlideShowTreeNode* {
    TSlideShowTreeNode* node = FModel->Root();
    // When the path leads further than the nodes go, the answer is nil and deepest is the last
    // node reached: for {1, 3} with no child nodes under node 1, that is node 1. A path that fails
    // at the top leaves deepest nil.
    deepest = nullptr;
    for (int level = 0; level < path.Count(); ++level) {
      const int row = path.GetItem(level);
      if (row < 0 || row >= static_cast<int>(node->Children.size())) return nullptr;
      node = node->Children[static_cast<std::size_t>(row)].get();
      deepest = node;
    }
    return node;
  };
  const auto recordNode = [this](const TUpdateRecord& record) -> TSlideShowTreeNode* {
    return FModel->NodeOfSerial(record.ObjSerial);
  };
  bool updating = false;
  for (std::int32_t r = 0; r < changes->Count(); ++r) {
    const TUpdateRecord record = changes->GetChange(r);
    switch (record.Kind) {
      case ckChanged: {
        if (record.Code == ccThumbnailOnly) break;
        if (TSlideShowTreeNode* node = recordNode(record)) repaint.push_back(node);
        break;
      }
      case ckInserted: {
        // Painting stops at the first insertion and resumes once after the loop, so a large
        // insertion is not drawn row by row.
        if (!updating) {
          updating = true;
          setUpdatesEnabled(false);
        }
        TPath path;
        // The record's own path comes first, then that of the object if it still lives. With
        // neither, the path stays empty and the record is passed over.
        if (record.Path)
          path = *record.Path;
        else if (TSlideShowObject* obj = record.LiveObject())
          path = obj->GetPath();
        const int count = path.Count();
        if (count == 0) break;
        const std::int32_t last = path.GetItem(count - 1);
        if (last < 0) break;
        // The new node is placed by a neighbour. An insertion at {2, 3} looks for the node at {2,
        // 2} and goes behind it; one at {2, 0} looks for the node now at {2, 0} and goes in front
        // of it.
        TPath previous = path;
        if (last > 0) previous.SetItem(count - 1, last - 1);
        TSlideShowTreeNode* deepest = nullptr;
        TSlideShowTreeNode* sibling = nodeAtPath(previous, deepest);
        if (sibling != nullptr) {
          TSlideShowTreeNode* parent = sibling->Parent;
          if (parent != FModel->Root() && !parent->ChildrenRead) {
            repaint.push_back(sibling);
          } else {
            FModel->InsertNodeAt(parent, last > 0 ? sibling->Row + 1 : sibling->Row);
          }
        } else if (deepest != nullptr) {
          // There is no neighbour, for instance because this is a collection's first child or the
          // branch was never opened. The deepest node found forgets its children; they are read
          // again now if it is expanded, and otherwise when it is next opened.
          dropFromRepaint(deepest);
          FModel->ResetChildren(deepest);
          FModel->Repaint(deepest);
          if (isExpanded(FModel->IndexOf(deepest))) FModel->ReadChildren(deepest);
        } else if (static_cast<int>(FModel->Root()->Children.size()) < path.GetItem(0) + 1) {
          // The first object of an empty slideshow ends up here: nothing is found for {0}, and
          // GrowRoot(1) makes its node.
          FModel->GrowRoot(path.GetItem(0) + 1);
        }
        break;
      }
      case ckRemoved: {
        TSlideShowTreeNode* node = recordNode(record);
        // An object in a branch that was never opened has no node, so there is nothing to take
        // away.
        if (node == nullptr) break;
        dropFromRepaint(node);
        RemoveNode(FModel->IndexOf(node));
        break;
      }
      case ckExpand:
      case ckCollapse: {
        TSlideShowTreeNode* node = recordNode(record);
        if (node == nullptr) break;
        setExpanded(FModel->IndexOf(node), record.Kind == ckExpand);
        if (!node->ChildrenRead) repaint.push_back(node);
        break;
      }
      default:
        break;
    }
  }
  // Switched on again before the repaints, which the view would not show otherwise.
  if (updating) setUpdatesEnabled(true);
  for (TSlideShowTreeNode* node : repaint) FModel->Repaint(node);
}

// --- commands ---

void TSlideShowTree::DeleteSelection() {
  if (IPtr<IMainApplicationCommands> commands = SlideShowTreeCommands()) commands->DeleteSelection();
}

void TSlideShowTree::CopySelection() {
  if (IPtr<IMainApplicationCommands> commands = SlideShowTreeCommands()) {
    commands->CopySelection();
    commands->CommandDone();
  }
}

void TSlideShowTree::CutSelection() {
  if (IPtr<IMainApplicationCommands> commands = SlideShowTreeCommands()) {
    commands->CutSelection();
    commands->CommandDone();
  }
}

void TSlideShowTree::PasteClipboard() {
  if (IPtr<IMainApplicationCommands> commands = SlideShowTreeCommands()) {
    commands->PasteSelection();
    commands->CommandDone();
  }
}

// --- events ---

void TSlideShowTree::keyPressEvent(QKeyEvent* event) {
  // Other modifiers, such as the one Qt sets for the number pad, are masked out, so that Del and
  // Ins there work as well.
  const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  const int key = event->key();
  if (key == Qt::Key_Delete && mods == Qt::NoModifier) {
    // When the key is not allowed, it falls through to the base view at the end.
    if (AllowDeleteKey) {
      DeleteSelection();
      event->accept();
      return;
    }
  } else if (!AllowClipboardKeys) {
    // Left to the tree.
  } else if ((key == Qt::Key_C || key == Qt::Key_Insert) && mods == Qt::ControlModifier) {
    CopySelection();
    event->accept();
    return;
  } else if ((key == Qt::Key_V && mods == Qt::ControlModifier) || (key == Qt::Key_Insert && mods == Qt::ShiftModifier)) {
    PasteClipboard();
    event->accept();
    return;
  } else if ((key == Qt::Key_X && mods == Qt::ControlModifier) || (key == Qt::Key_Delete && mods == Qt::ShiftModifier)) {
    CutSelection();
    event->accept();
    return;
  }
  QTreeView::keyPressEvent(event);
}

// Getting and losing the focus only tell the owner; the view's own focus
// handling (which would pick a current row) does not run.
void TSlideShowTree::focusInEvent(QFocusEvent*) {
  if (OnWMSetFocus) OnWMSetFocus(this);
  // The base handler, which is not called, would have asked for this repaint.
  viewport()->update();
}

void TSlideShowTree::focusOutEvent(QFocusEvent*) {
  if (OnWMKillFocus) OnWMKillFocus(this);
  viewport()->update();
}

void TSlideShowTree::mouseMoveEvent(QMouseEvent* event) {
  const QModelIndex node = indexAt(event->position().toPoint());
  TSlideShowObject* obj = ObjectOfNode(node);
  // Over the empty area the tip is cleared, or the last row's name would stay. The base call must
  // follow, as it is what starts a drag.
  setToolTip(obj != nullptr ? QString::fromStdString(OneLine(obj->GetLongDisplayName())) : QString());
  QTreeView::mouseMoveEvent(event);
}

// --- drag and drop ---

QMimeData* TSlideShowTree::CreateDragData() {
  // Only the topmost selected objects travel, as a child goes along with its collection; listing
  // it as well would move or copy it twice. Without any, nil tells startDrag that there is nothing
  // to drag.
  TOwnedObject<TSlideShowObjectList> dragged = GetTopSelectedObjects();
  if (dragged->GetCount() == 0) return nullptr;
  auto* data = new QMimeData();
  // DropEffect reads this handle and the slideshow pointer below to find out whether a drag stays
  // within the same program and slideshow.
  TOwnedObject<TApplicationHandleDataFormat> handle(NewObject<TApplicationHandleDataFormat>());
  handle->SetApplicationHandle(CurrentApplicationHandle());
  handle->SetToMimeData(data);
  TOwnedObject<TSlideShowPointerDataFormat> pointer(NewObject<TSlideShowPointerDataFormat>());
  pointer->SetSlideShowPointer(GetSlideShow());
  pointer->SetToMimeData(data);
  // References come before the full objects, and files come last: DoDragDrop tries the formats in
  // the order the data lists them, and a move should find the references first.
  TOwnedObject<TSlideShowObjectRefDataFormat> refs(NewObject<TSlideShowObjectRefDataFormat>());
  refs->SetObjectRefs(dragged.get());
  refs->SetToMimeData(data);
  TOwnedObject<TSlideShowObjectDataFormat> objects(NewObject<TSlideShowObjectDataFormat>());
  if (objects->SetObjects(dragged.get())) objects->SetToMimeData(data);
  // Every dragged node that is expanded, and every expanded node below one.
  TOwnedObject<TSlideShowTreeControlNodeInfoList> infos(NewObject<TSlideShowTreeControlNodeInfoList>());
  const std::function<void(const QModelIndex&)> addExpanded = [&](const QModelIndex& node) {
    if (!isExpanded(node)) return;
    // After a move, DoDragDrop turns each of these entries into an expand record, so the moved
    // branches open again at their new place.
    infos->Add(true, ObjectOfNode(node));
    for (int row = 0; row < FModel->rowCount(node); ++row) addExpanded(FModel->index(row, 0, node));
  };
  for (int i = 0; i < dragged->GetCount(); ++i) addExpanded(NodeOf(dragged->Items(i)));
  TOwnedObject<TSlideShowTreeControlNodeInfoDataFormat> nodeInfo(NewObject<TSlideShowTreeControlNodeInfoDataFormat>());
  if (nodeInfo->SetNodeInfoList(infos.get())) nodeInfo->SetToMimeData(data);
  // The files of every selected object that names one.
  QList<QUrl> urls;
  // Here every selected object counts and not just the topmost: a picture selected inside a
  // selected collection is offered as a file too.
  TOwnedObject<TSlideShowObjectList> selected = GetSelectedObjects();
  for (int i = 0; i < selected->GetCount(); ++i) {
    IPtr<IFilename> file = Query<IFilename>(selected->Items(i));
    if (!file) continue;
    const std::string name = file->GetFileName();
    if (!name.empty() && name[0] != '?') urls << QUrl::fromLocalFile(QString::fromStdString(name));
  }
  if (!urls.isEmpty()) data->setUrls(urls);
  return data;
}

void TSlideShowTree::startDrag(Qt::DropActions) {
  // Without a handler, dragging is allowed.
  if (OnDragAllowed && !OnDragAllowed(this)) return;
  QMimeData* data = CreateDragData();
  if (data == nullptr) return;
  auto* drag = new QDrag(this);
  drag->setMimeData(data);
  // The result is not used: a move is carried out by the receiving side through MoveObjects, so no
  // rows are to be removed here. QDrag owns the data.
  drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
}

Qt::DropAction TSlideShowTree::DropEffect(const QMimeData* data, Qt::KeyboardModifiers modifiers) {
  // Ctrl forces a copy, whatever the source.
  if (data == nullptr || (modifiers & Qt::ControlModifier) != 0) return Qt::CopyAction;
  TOwnedObject<TApplicationHandleDataFormat> handle(NewObject<TApplicationHandleDataFormat>());
  TOwnedObject<TSlideShowPointerDataFormat> pointer(NewObject<TSlideShowPointerDataFormat>());
  try {
    TSlideShow* show = GetSlideShow();
    // A move needs the same program and the same slideshow. The program is compared first, since a
    // slideshow pointer from another process would mean nothing here. Data that throws while being
    // read counts as a copy.
    if (show != nullptr && handle->GetFromMimeData(data) &&
        handle->GetApplicationHandle() == CurrentApplicationHandle() && pointer->GetFromMimeData(data) &&
        pointer->GetSlideShowPointer(show) == show)
      return Qt::MoveAction;
  } catch (const std::exception&) {
  }
  return Qt::CopyAction;
}

void TSlideShowTree::dragEnterEvent(QDragEnterEvent* event) {
  QTreeView::dragEnterEvent(event);
  // Set after the base call, which chooses an effect of its own. Any drag is accepted here;
  // whether its data can be used shows only in DoDragDrop.
  event->setDropAction(DropEffect(event->mimeData(), event->modifiers()));
  event->accept();
}

void TSlideShowTree::dragMoveEvent(QDragMoveEvent* event) {
  // The base view places the drop indicator; the effect is ours.
  QTreeView::dragMoveEvent(event);
  event->setDropAction(DropEffect(event->mimeData(), event->modifiers()));
  event->accept();
}

void TSlideShowTree::dropEvent(QDropEvent* event) {
  Qt::DropAction effect = DropEffect(event->mimeData(), event->modifiers());
  // startDrag names this tree as the drag's source, which is how a drop from itself is recognised.
  // DoDragDrop may change effect, so it is passed on to the event only afterwards.
  DoDragDrop(event->mimeData(), event->position().toPoint(), event->source() == this, effect);
  event->setDropAction(effect);
  event->accept();
  // The view's own end of a drag: the indicator goes, the state resets.
  QDragLeaveEvent leave;
  QTreeView::dragLeaveEvent(&leave);
}

TSlideShowObjectList* TSlideShowTree::ChildListForDrop(TSlideShowObject* obj) {
  IPtr<ICollection> collection;
  if (!Supports(obj, collection)) return nullptr;
  TSlideShowObjectList* list = collection->GetChildList();
  if (list == nullptr) {
    // A collection without a list gets one here, so that the drop has somewhere to go. That
    // changes the object before anything is inserted, hence the change record.
    list = collection->CreateChildList();
    if (TSlideShow* show = obj->GetSlideShow()) {
      const TPath path = obj->GetPath();
      show->AddChange(nullptr, obj, &path, ccChildList, ckChanged);
    }
  }
  return list;
}

TSlideShowTreeDropPosition TSlideShowTree::DropTargetAt(const QPoint& pos, TSlideShowObjectList*& list,
                                                        std::int32_t& index, QModelIndex& target) {
  target = indexAt(pos);
  if (target.isValid()) target = target.sibling(target.row(), 0);
  TSlideShowObject* obj = ObjectOfNode(target);
  // The empty area, and a row whose object has died, append at the top level.
  if (obj == nullptr) {
    target = QModelIndex();
    list = GetSlideShow() != nullptr ? GetSlideShow()->Objects() : nullptr;
    index = -1;
    return sdpEmpty;
  }
  // The margins the view's own drop indicator uses.
  QRect rect = visualRect(target);
  rect.setLeft(0);
  rect.setRight(viewport()->width());
  // A row is split into three zones. At a height of 22 the margin is 22 / 5.5 = 4: the top 4
  // pixels mean above, the bottom 4 below and the 14 between on the node. The limits keep the
  // margin at 2 for a height of 8 and at 12 for one of 110.
  const int margin = std::clamp(qRound(rect.height() / 5.5), 2, 12);
  list = FModel->ChildListOf(FModel->NodeAt(target.parent()));
  if (pos.y() - rect.top() < margin) {
    index = target.row();
    return sdpAbove;
  }
  if (rect.bottom() - pos.y() < margin) {
    index = target.row() + 1;
    return sdpBelow;
  }
  // On a collection the drop goes to the end of its children. Other objects cannot take any, so it
  // goes behind them in their own list: on row 4 the index is 5.
  if (TSlideShowObjectList* children = ChildListForDrop(obj)) {
    list = children;
    index = -1;
  } else {
    index = target.row() + 1;
  }
  return sdpOnNode;
}

// Finds the target list and index, then offers the data format by format to the four handlers
// below. A handler answers true when the matter is settled, which includes a drop it refuses, and
// false to let the next format try. effect comes in as move or copy; it leaves as ignore when the
// drop was refused or the dragging tree itself has nothing left to do.
bool TSlideShowTree::DoDragDrop(const QMimeData* data, const QPoint& pos, bool fromThisTree, Qt::DropAction& effect) {
  if (data == nullptr || data->formats().isEmpty()) return false;
  TSlideShowObjectList* list = nullptr;
  std::int32_t index = -1;
  QModelIndex target;
  DropTargetAt(pos, list, index, target);
  if (list == nullptr) return false;
  TSlideShowObject* targetObject = ObjectOfNode(target);
  TSlideShow* show = GetSlideShow();
  // The nodes dragged from this tree are the objects its references name.
  bool ontoDragged = false;
  // Worked out beforehand because only the references can name the dragged objects, while the
  // other handlers need the answer to avoid putting a copy of the objects onto themselves.
  // Unreadable references leave it false.
  if (fromThisTree && targetObject != nullptr && show != nullptr) {
    TOwnedObject<TSlideShowObjectRefDataFormat> format(NewObject<TSlideShowObjectRefDataFormat>());
    try {
      if (format->GetFromMimeData(data))
        if (TOwnedObject<TSlideShowObjectList> dragged = format->GetObjectRefs(show))
          ontoDragged = dragged->IndexOf(targetObject) >= 0;
    } catch (const std::exception&) {
    }
  }

  const QStringList refTypes = [] {
    QStringList types;
    for (const QString& t : MimeTypesOf(ClassOf<TSlideShowObjectRefDataFormat>())) types << t;
    return types;
  }();
  const QStringList objectTypes = [] {
    QStringList types;
    for (const QString& t : MimeTypesOf(ClassOf<TSlideShowObjectDataFormat>())) types << t;
    return types;
  }();
  const QStringList presetTypes = [] {
    QStringList types;
    for (const QString& t : MimeTypesOf(ClassOf<TToolBoxPresetDataFormat>())) types << t;
    return types;
  }();

  const auto tryRefs = [&]() -> bool {
    // A copy is declined here and left to the full objects, because references can only move what
    // is already in this slideshow.
    if (effect != Qt::MoveAction || show == nullptr) return false;
    TOwnedObject<TSlideShowObjectRefDataFormat> format(NewObject<TSlideShowObjectRefDataFormat>());
    if (!format->GetFromMimeData(data)) return false;
    TOwnedObject<TSlideShowObjectList> refs;
    try {
      refs = format->GetObjectRefs(show);
    } catch (const std::exception&) {
      return false;
    }
    if (!refs || refs->GetCount() == 0) return false;
    // A collection moved into itself or below itself would tear the tree.
    for (int i = 0; i < refs->GetCount(); ++i) {
      TSlideShowObject* moved = refs->Items(i);
      if (targetObject != nullptr && (targetObject == moved || targetObject->IsChildOf(moved))) {
        // Answers true although nothing moves: with false, a later format would insert the same
        // objects as copies.
        effect = Qt::IgnoreAction;
        return true;
      }
    }
    list->MoveObjects(refs.get(), index, true, true);
    TOwnedObject<TSlideShowTreeControlNodeInfoDataFormat> infoFormat(
        NewObject<TSlideShowTreeControlNodeInfoDataFormat>());
    // The expansion is an extra: when it is missing or unreadable, the move stands without it.
    if (infoFormat->GetFromMimeData(data)) {
      TOwnedObject<TSlideShowTreeControlNodeInfoList> infos;
      try {
        infos = infoFormat->GetNodeInfoList(show);
      } catch (const std::exception&) {
      }
      for (int i = 0; infos && i < infos->GetCount(); ++i)
        if (TSlideShowObject* obj = infos->Items(i)->Object) {
          // Read after the move, so the record carries the object's new place. ApplyChanges opens
          // the node when it comes to the record.
          const TPath path = obj->GetPath();
          show->AddChange(this, obj, &path, ccStructure, ckExpand);
        }
    }
    // Fired last, so that the handler finds the move and the expand records in the change list.
    if (OnSlideShowChanged) OnSlideShowChanged(this);
    if (fromThisTree) effect = Qt::IgnoreAction;
    return true;
  };
  const auto tryObjects = [&]() -> bool {
    if (ontoDragged) {
      effect = Qt::IgnoreAction;
      return true;
    }
    TOwnedObject<TSlideShowObjectDataFormat> format(NewObject<TSlideShowObjectDataFormat>());
    if (!format->GetFromMimeData(data)) return false;
    TOwnedObject<TSlideShowObjectList> objects;
    try {
      objects = format->GetObjects();
    } catch (const std::exception&) {
      return false;
    }
    if (!objects) return false;
    list->InsertObjects(objects.get(), index, true, true, true);
    if (OnSlideShowChanged) OnSlideShowChanged(this);
    if (fromThisTree) effect = Qt::IgnoreAction;
    return true;
  };
  const auto tryPreset = [&]() -> bool {
    if (!OnGetToolBoxPreset) return false;
    if (ontoDragged) {
      effect = Qt::IgnoreAction;
      return true;
    }
    TOwnedObject<TToolBoxPresetDataFormat> format(NewObject<TToolBoxPresetDataFormat>());
    if (!format->GetFromMimeData(data)) return false;
    TOwnedObject<TToolBoxPreset> preset;
    try {
      preset = format->GetPreset();
    } catch (const std::exception&) {
      return false;
    }
    if (!preset) return false;
    // The host makes and inserts the preset's objects, so OnSlideShowChanged is not fired here.
    OnGetToolBoxPreset(this, preset.get(), list, index);
    return true;
  };
  const auto tryFiles = [&]() -> bool {
    if (!OnGetFiles || ontoDragged) return false;
    TOwnedObject<TStringList> files(NewObject<TStringList>());
    for (const QUrl& url : data->urls())
      if (url.isLocalFile()) files->Add(url.toLocalFile().toStdString());
    // Web addresses are passed over; when no local file is left, the next format gets its turn.
    if (files->GetCount() == 0) return false;
    OnGetFiles(this, files.get(), list, index);
    return true;
  };

  // Dragging within one slideshow, the references settle a move at once. With Ctrl held they
  // decline, and the full objects that follow make the copy.
  for (const QString& type : data->formats()) {
    bool done = false;
    if (refTypes.contains(type))
      done = tryRefs();
    else if (objectTypes.contains(type))
      done = tryObjects();
    else if (presetTypes.contains(type))
      done = tryPreset();
    else if (type == QLatin1String("text/uri-list"))
      done = tryFiles();
    if (done) return true;
  }
  return false;
}

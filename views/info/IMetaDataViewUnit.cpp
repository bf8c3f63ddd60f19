/*
 * Shows the metadata of the current object as a two-level tree, tag lists on top and their tags
 * with name and value below. ShowSelection rebuilds the model each time and reopens the lists
 * named in FExpandedNames, which TreeExpanded keeps up to date and the stream methods store. The
 * widths are shared work: FitNameColumn widens the name column up to half the tree, and the column
 * manager gives the value column the rest.
 */
#include "views/info/IMetaDataViewUnit.h"

#include "browser/catalog/VirtualTreeColumnSizeManager.h"
#include "framework/Localizer.h"
#include "framework/OrvStream.h"
#include "framework/Plugins.h"
#include "framework/vcl/InterfaceList.h"
#include "pictures/MetaDataInt.h"
#include "pictures/MetaDataTexts.h"
#include "slideshow/SlideShowObject.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QHeaderView>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyle>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace {

constexpr TResourceString SMetaDataCaption{"IMetaDataViewUnit.SMetaDataCaption", "Meta-Daten"};
constexpr TResourceString SMetaDataDescription{"IMetaDataViewUnit.SMetaDataDescription",
                                               "Auswertung der Meta-Dateien"};
constexpr TResourceString SMetaDataReload{"IMetaDataViewUnit.SMetaDataReload", "Meta-Daten neu laden"};
constexpr TResourceString SMetaDataNoMetaDataSupport{"IMetaDataViewUnit.SMetaDataNoMetaDataSupport",
                                             "Objekt unterstützt keine Meta-Daten"};
constexpr TResourceString SMetaDataNoMetaData{"IMetaDataViewUnit.SMetaDataNoMetaData", "Das Bild enthält keine Meta-Daten"};
constexpr TResourceString SMetaDataNameColumn{"IMetaDataViewUnit.SMetaDataNameColumn", "Name"};
constexpr TResourceString SMetaDataValueColumn{"IMetaDataViewUnit.SMetaDataValueColumn", "Wert"};

QIcon MetaDataListIcon(bool expanded) {
  return QApplication::style()->standardIcon(expanded ? QStyle::SP_DirOpenIcon : QStyle::SP_DirClosedIcon);
}

QStandardItem* MetaDataTextItem(const std::string& text) {
  auto* item = new QStandardItem(QString::fromStdString(text));
  item->setEditable(false);
  return item;
}

}  // namespace

TIMetaDataView::TIMetaDataView(QWidget* parent) : TSlideShowObjectPropertyInterfaceBase(parent) {
  auto* layout = new QVBoxLayout(MainPanel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  ToolBar = new QToolBar(MainPanel);
  ToolBar->setObjectName("ToolBar");
  ToolButtonReload = ToolBar->addAction(QApplication::style()->standardIcon(QStyle::SP_BrowserReload),
                                        QString::fromStdString(LoadResString(SMetaDataReload)));
  ToolButtonReload->setObjectName("ToolButtonReload");
  QObject::connect(ToolButtonReload, &QAction::triggered, ToolBar, [this] { ToolButtonReloadClick(); });
  layout->addWidget(ToolBar);

  MetaDataModel = new QStandardItemModel(0, 2, this);
  MetaDataModel->setHorizontalHeaderLabels(
      {QString::fromStdString(LoadResString(SMetaDataNameColumn)), QString::fromStdString(LoadResString(SMetaDataValueColumn))});
  MetaDataTree = new QTreeView(MainPanel);
  MetaDataTree->setObjectName("MetaDataTree");
  MetaDataTree->setModel(MetaDataModel);
  // With no horizontal scroll bar the columns have to fit the viewport, which is why the value
  // column is set up as the filler in ResetColumnSizes.
  MetaDataTree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  MetaDataTree->setSelectionBehavior(QAbstractItemView::SelectRows);
  MetaDataTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  MetaDataTree->setUniformRowHeights(true);
  // Otherwise the header would stretch the value column itself, beside the column manager.
  MetaDataTree->header()->setStretchLastSection(false);
  MetaDataTree->header()->resizeSection(0, NameColumnWidth);
  QObject::connect(MetaDataTree, &QTreeView::expanded, MetaDataTree,
                   [this](const QModelIndex& index) { TreeExpanded(index, true); });
  QObject::connect(MetaDataTree, &QTreeView::collapsed, MetaDataTree,
                   [this](const QModelIndex& index) { TreeExpanded(index, false); });
  layout->addWidget(MetaDataTree);

  ColumnManager = new TVirtualTreeColumnSizeManager(MainPanel);
  ColumnManager->setObjectName("ColumnManager");
  // The tree already has its model here, so its header has both columns that ResetColumnSizes
  // compares with the manager's list.
  ColumnManager->SetVirtualTree(MetaDataTree);
  ColumnManager->OnVirtualTreeResize = [this](QTreeView*) { FitNameColumn(); };
  ResetColumnSizes();
}

std::string TIMetaDataView::DefaultCaption() { return LoadResString(SMetaDataCaption); }

bool TIMetaDataView::IsNotSupported(std::string& reason) {
  IPtr<IMetaData> meta = Query<IMetaData>(GetCurrentObject());
  if (!meta) {
    reason = LoadResString(SMetaDataNoMetaDataSupport);
    return true;
  }
  // An object can offer the interface and still hold no metadata, which gets a reason of its own.
  if (!meta->HasMetaData()) {
    reason = LoadResString(SMetaDataNoMetaData);
    return true;
  }
  return false;
}

void TIMetaDataView::ShowSelection() {
  TSlideShowObjectPropertyInterfaceBase::ShowSelection();
  IPtr<IMetaData> meta = Query<IMetaData>(GetCurrentObject());
  if (meta) meta->Load(false);
  IPtr<IInterfaceList> lists = meta ? meta->GetTagLists() : nullptr;
  // Painting is off while the rows are replaced and reopened, so the half-built tree does not
  // show; it must be switched on again below.
  MetaDataTree->setUpdatesEnabled(false);
  // Removing the rows keeps the column headings, which the model's clear() would drop as well.
  MetaDataModel->removeRows(0, MetaDataModel->rowCount());
  // The names to open are taken before the first expansion adds to them.
  std::vector<QModelIndex> open;
  // Without tag lists the loop does not run and the tree stays empty.
  for (int i = 0; lists && i < lists->GetCount(); ++i) {
    IPtr<IMetaDataTagList> list = lists->GetAs<IMetaDataTagList>(i);
    if (!list) continue;
    const std::string name = list->GetName();
    QStandardItem* node = MetaDataTextItem(name);
    node->setIcon(MetaDataListIcon(false));
    // The tags are reached through a second interface of the list; a list lacking it still
    // appears, as a node without children.
    if (IPtr<IInterfaceList> tags = Query<IInterfaceList>(list)) {
      for (int j = 0; j < tags->GetCount(); ++j)
        if (IPtr<IMetaDataTag> tag = tags->GetAs<IMetaDataTag>(j))
          node->appendRow({MetaDataTextItem(tag->GetName()), MetaDataTextItem(tag->GetValue())});
    }
    MetaDataModel->appendRow({node, MetaDataTextItem(std::string())});
    // The index is valid only once the node is in the model, so it is taken after appendRow. Later
    // rows are only appended, which leaves the collected indexes correct. Lists without tags have
    // nothing to open.
    if (node->rowCount() > 0 && FExpandedNames.IndexOf(name) >= 0) open.push_back(node->index());
  }
  // Each expansion runs TreeExpanded, which sets the open icon; the name is already listed there
  // and is not added twice.
  for (const QModelIndex& index : open) MetaDataTree->expand(index);
  MetaDataTree->setUpdatesEnabled(true);
  FitNameColumn();
}

QSize TIMetaDataView::sizeHint() const {
  // Sized for the widest names its tree shows, whether an object shows or
  // not: the name column (at most half the tree, FitNameColumn) holds every
  // list's name and the names of the tags the program makes itself.
  if (FWidestName == 0) {
    // A list's name beside its icon one level in; a tag's name two levels in;
    // each with the cell's margins either side.
    const QFontMetrics metrics(MetaDataTree->font());
    // With an indentation of 20, an icon size of 16, a frame margin of 2 and a list name of 60
    // pixels, the column needs 20 + (16 + 4) + 60 + 2 * (2 + 1) = 106.
    const QStyle* style = MetaDataTree->style();
    const int margins = 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, MetaDataTree) + 1);
    const int icon = style->pixelMetric(QStyle::PM_SmallIconSize, nullptr, MetaDataTree) + 4;
    const int indent = MetaDataTree->indentation();
    int widest = NameColumnWidth;
    // Held in a variable because the loop below keeps only a pointer to its characters.
    const std::string exifPrepared = std::string(SMetaExif) + " - " + SMetaExifPrepared;
    for (const char* list : {exifPrepared.c_str(), SMetaExif, SMetaIPTC, SMetaJPEG, SMetaFileInfo})
      widest = std::max(widest, indent + icon + metrics.horizontalAdvance(QString::fromUtf8(list)) + margins);
    for (const char* tag : {SMetaCaptureDate, SMetaCamera, SMetaResolution, SMetaFlash, SMetaFocalLength,
                            SMetaExposureTime, SMetaSpeed, SMetaDistance, SMetaOrientation, SMetaExifComment,
                            SMetaCreationDate, SMetaCreationTime, SMetaFileAttributes, SMetaFileSize})
      widest = std::max(widest, 2 * indent + metrics.horizontalAdvance(QString::fromUtf8(tag)) + margins);
    // Measured once and kept; 0 stands for not measured yet. The value is at least
    // NameColumnWidth.
    FWidestName = widest;
  }
  const int frame = 2 * (MainPanel->frameWidth() + MetaDataTree->frameWidth());
  const int scrollBar = MetaDataTree->verticalScrollBar()->sizeHint().width();
  const QSize panel = MainPanel->sizeHint();
  // Twice the widest name, since FitNameColumn grants the name column at most half the viewport.
  // Frames and scroll bar take their room outside the viewport and are added.
  return QSize(std::max(panel.width(), 2 * FWidestName + frame + scrollBar), panel.height());
}

// Only ever widens the column. With a width of 120 in a viewport of 400 the limit is 200: names
// needing 260 pixels get 200, names needing 90 leave it at 120.
void TIMetaDataView::FitNameColumn() {
  QHeaderView* header = MetaDataTree->header();
  const int before = header->sectionSize(0);
  const int room = MetaDataTree->viewport()->width() / 2;
  // Besides saving work, this keeps the lower bound of the clamp below its upper one, as
  // std::clamp requires.
  if (room <= before) return;
  // The tree measures the names shown; the size manager learns the width
  // from the resize and keeps it.
  MetaDataTree->resizeColumnToContents(0);
  header->resizeSection(0, std::clamp(header->sectionSize(0), before, room));
  ColumnManager->ApplyColumns();
}

void TIMetaDataView::TreeExpanded(const QModelIndex& index, bool expanded) {
  // Only the lists at the top level are remembered by name.
  if (index.parent().isValid()) return;
  QStandardItem* node = MetaDataModel->itemFromIndex(index.siblingAtColumn(0));
  if (node == nullptr) return;
  node->setIcon(MetaDataListIcon(expanded));
  // Opening can reveal longer tag names; closing leaves the width as it is.
  if (expanded) FitNameColumn();
  const std::string name = node->text().toStdString();
  // The lookup keeps each name in the list once, also when ShowSelection reopens a node whose name
  // is already there.
  const int at = FExpandedNames.IndexOf(name);
  if (expanded && at < 0)
    FExpandedNames.Add(name);
  else if (!expanded && at >= 0)
    FExpandedNames.Delete(at);
}

void TIMetaDataView::ToolButtonReloadClick() {
  // Passes true where ShowSelection passes false. The rebuild afterwards reopens the lists that
  // were open before.
  if (IPtr<IMetaData> meta = Query<IMetaData>(GetCurrentObject())) meta->Load(true);
  ShowSelection();
}

void TIMetaDataView::ResetColumnSizes() {
  // A tree not laid out yet is captured at its first resize, the name column
  // then in proportion to the width.
  ColumnManager->SetAutoSizeIndex(1);
  ColumnManager->CaptureColumns();
  TColumnSizeList* items = ColumnManager->Items();
  QHeaderView* header = MetaDataTree->header();
  // The counts differ while the manager has not captured the columns; the modes are then left
  // alone, as there is no item for each column.
  if (items->GetCount() != header->count()) return;
  for (int i = 0; i < items->GetCount(); ++i) {
    TColumnSizeItem* item = items->Items(i);
    if (i == 1) {
      // The value column takes whatever width the name column leaves; the name column is fixed at
      // its present width.
      item->Mode = csmFiller;
    } else {
      item->Mode = csmFixed;
      item->Value = header->sectionSize(i);
    }
  }
}

// LoadFromStream reads in this same order: the base class's data, the expanded names, then the
// columns' sub-chunk. An exception while writing becomes a False result.
bool TIMetaDataView::SaveToStream(TOrvStream* stream) {
  if (!TSlideShowObjectPropertyInterfaceBase::SaveToStream(stream)) return false;
  try {
    stream->WriteString(FExpandedNames.GetText());
    ColumnManager->SaveToSubChunk(stream);
    return true;
  } catch (...) {
    return false;
  }
}

bool TIMetaDataView::LoadFromStream(TOrvStream* stream) {
  if (!TSlideShowObjectPropertyInterfaceBase::LoadFromStream(stream)) return false;
  try {
    // Data ending after the base class's part are accepted, and names and columns stay as they
    // are.
    if (stream->EndOfChunk()) return true;
    const std::string names = stream->GetString();
    const bool loaded = ColumnManager->LoadFromSubChunk(stream);
    // Assigned only after both reads, so an exception in either leaves the present names in place.
    // The tree itself opens these lists at the next ShowSelection.
    FExpandedNames.SetText(names);
    // Stored columns that fail to load or do not match the header's count are replaced by the
    // defaults. The names are kept even then, though a failed load still returns False.
    if (!loaded || ColumnManager->Items()->GetCount() != MetaDataTree->header()->count())
      ResetColumnSizes();
    else
      ColumnManager->ApplyColumns();
    return loaded;
  } catch (...) {
    return false;
  }
}

// TIMetaDataViewPlugin

const TViewClass* TIMetaDataViewPlugin::ViewClass() { return ClassOf<TIMetaDataView>(); }

std::string TIMetaDataViewPlugin::PluginDescription() { return LoadResString(SMetaDataDescription); }

// Makes the view known to the plugin registry, if there is one; FinalizeIMetaDataViewUnit is its
// counterpart.
void InitializeIMetaDataViewUnit() {
  if (PluginRegistry != nullptr) PluginRegistry->RegisterPlugin(ClassOf<TIMetaDataViewPlugin>());
}

void FinalizeIMetaDataViewUnit() {
  if (PluginRegistry != nullptr) PluginRegistry->UnregisterPlugin(ClassOf<TIMetaDataViewPlugin>());
}

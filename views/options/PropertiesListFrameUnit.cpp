/*
 * Builds a tree of option pages from a settings list and shows the frame of the focused page
 * beside it. Rebuild turns usable list entries into group nodes with page nodes below, and a node
 * carries a raw pointer to its item in FItems. A focus change runs TreeFocusChanged, which asks
 * the shown page whether it may be left, deletes it and creates the next one. MeasureContents
 * creates the pages once just to measure them, and NeededSize reports the result. FRevertingFocus
 * mutes the focus changes that the code causes itself.
 */
#include "views/options/PropertiesListFrameUnit.h"

#include "framework/InterfaceFactoryTools.h"
#include "framework/Localizer.h"
#include "framework/PropertiesList.h"
#include "framework/ui/DesignScaling.h"
#include "framework/ui/PropertyEditorFrame.h"
#include "views/MainApplicationInterfaces.h"

#include <QLabel>
#include <QPalette>
#include <QStyle>
#include <QStandardItemModel>
#include <QTreeView>

#include <algorithm>
#include <memory>

namespace {

constexpr TResourceString SOptionsFrameCaption{"PropertiesListFrameUnit.SOptionsFrameCaption", "Einstellungen"};

constexpr int kTreeWidth = 137;
constexpr int kCaptionHeight = 26;
// Lies above Qt::UserRole, so the item pointer cannot collide with the roles Qt uses for text,
// icons and the like.
constexpr int kItemRole = Qt::UserRole + 1;

}  // namespace

TPropertiesListFrame::TPropertiesListFrame(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("PropertiesListFrame"));
  resize(592, 380);
  FModel = new QStandardItemModel(this);
  Tree = new QTreeView(this);
  Tree->setObjectName(QStringLiteral("Tree"));
  Tree->setModel(FModel);
  Tree->setHeaderHidden(true);
  Tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Must follow setModel, which creates the selection model. Rebuild clears FModel instead of
  // replacing it, so this connection lasts as long as the tree.
  connect(Tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current, const QModelIndex& previous) { TreeFocusChanged(current, previous); });

  OptionsFrameCaption = new QLabel(QString::fromStdString(LoadResString(SOptionsFrameCaption)), this);
  OptionsFrameCaption->setObjectName(QStringLiteral("OptionsFrameCaption"));
  QFont font(QStringLiteral("Arial"));
  font.setPointSize(13);
  font.setBold(true);
  OptionsFrameCaption->setFont(font);
  // Without this the label would not paint the Window colour that is set below.
  OptionsFrameCaption->setAutoFillBackground(true);
  OptionsFrameCaption->setContentsMargins(6, 0, 6, 0);
  QPalette captionColours = OptionsFrameCaption->palette();
  captionColours.setColor(QPalette::Window, captionColours.color(QPalette::Highlight));
  captionColours.setColor(QPalette::WindowText, palette().color(QPalette::Base));
  OptionsFrameCaption->setPalette(captionColours);

  OptionsFramePanel = new QFrame(this);
  OptionsFramePanel->setObjectName(QStringLiteral("OptionsFramePanel"));
  FTreeWidth = kTreeWidth;
}

// With the tree at its minimum of 137 and a largest page of 485 x 370 this gives 137 + 4 + 485 =
// 626 by 26 + 4 + 370 = 400. The two 4s are the gaps that PlaceParts leaves.
QSize TPropertiesListFrame::NeededSize() const {
  return QSize(FTreeWidth + 4 + FLargestPage.width(), kCaptionHeight + 4 + FLargestPage.height());
}

void TPropertiesListFrame::MeasureContents() {
  // Each caption from where its row starts: under its group, one step in.
  int captions = 0;
  const int indentation = Tree->indentation();
  for (int row = 0; row < FModel->rowCount(); ++row) {
    const QModelIndex group = FModel->index(row, 0);
    captions = std::max(captions, indentation + Tree->sizeHintForIndex(group).width());
    for (int child = 0; child < FModel->rowCount(group); ++child)
      captions = std::max(captions, 2 * indentation + Tree->sizeHintForIndex(FModel->index(child, 0, group)).width());
  }
  // Room for the frame and for a scroll bar, should the rows not fit.
  const int chrome = 2 * Tree->frameWidth() + Tree->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, Tree);
  // Captions reaching to 160 with 18 of chrome give 178; captions reaching to 100 give 118, so the
  // design width of 137 wins.
  FTreeWidth = std::max(kTreeWidth, captions + chrome);

  // Every page once, as it would be shown.
  FLargestPage = QSize();
  for (const auto& item : FItems) {
    const auto* frameClass = dynamic_cast<const TPropertyEditorFrameWidgetClass*>(item->FrameClass);
    // Group items have no frame class, so the cast yields nullptr and they are skipped.
    if (!frameClass) continue;
    // Created without a parent, so the unique_ptr is the only owner and the page is gone after its
    // measuring. It gets no settings object, so it is measured as its constructor leaves it.
    std::unique_ptr<TPropertyEditorFrame> page(frameClass->CreateFrame(nullptr));
    ScaleFromDesignDpi(page.get());
    // The largest of the measures wins for each side. QRect::right() is the last column inside the
    // rectangle, hence the + 1 below: a control at 8 with width 469 has right() 476 and needs 477.
    QSize needed = page->size().expandedTo(page->minimumSizeHint());
    // Pages placed by hand reach as far as their controls do.
    needed = needed.expandedTo(QSize(page->childrenRect().right() + 1, page->childrenRect().bottom() + 1));
    // Width and height grow independently, so the result need not match a single page: 485 x 370
    // and 329 x 400 give 485 x 400.
    FLargestPage = FLargestPage.expandedTo(needed);
  }
  // The tree width may have changed without the frame being resized, so no resizeEvent would do
  // this.
  PlaceParts();
}

// Deletes the page while FItems still exists; as a child widget it would otherwise go only in the
// base destructor, after the members.
TPropertiesListFrame::~TPropertiesListFrame() { FreeCurrentFrame(); }

void TPropertiesListFrame::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  PlaceParts();
}

// At 592 x 380 with a tree of 137 the right part starts at 141 and the panel gets 451 x 350. The
// lower bound of 0 covers a frame smaller than the tree or the caption bar.
void TPropertiesListFrame::PlaceParts() {
  Tree->setGeometry(0, 0, FTreeWidth, height());
  const int right = FTreeWidth + 4;
  OptionsFrameCaption->setGeometry(right, 0, std::max(0, width() - right), kCaptionHeight);
  OptionsFramePanel->setGeometry(right, kCaptionHeight + 4, std::max(0, width() - right),
                                 std::max(0, height() - kCaptionHeight - 4));
  PlaceCurrentFrame();
}

void TPropertiesListFrame::PlaceCurrentFrame() {
  if (FCurrentFrame) FCurrentFrame->setGeometry(OptionsFramePanel->rect());
}

// A null list is allowed and leaves an empty tree.
void TPropertiesListFrame::SetPropertiesList(TPropertiesList* list) {
  FList = list;
  Rebuild();
}

// The pointer is valid only as long as FItems holds the item, so results must not be kept across a
// Rebuild.
TPropertiesListFrameItem* TPropertiesListFrame::ItemOf(const QModelIndex& index) const {
  if (!index.isValid()) return nullptr;
  return static_cast<TPropertiesListFrameItem*>(index.data(kItemRole).value<void*>());
}

// Resetting the pointer lets this run repeatedly, and the callers that test FCurrentFrame then see
// that no page is shown.
void TPropertiesListFrame::FreeCurrentFrame() {
  delete FCurrentFrame;
  FCurrentFrame = nullptr;
}

void TPropertiesListFrame::Rebuild() {
  FRevertingFocus = true;  // the clearing moves the focus: no page to leave
  FreeCurrentFrame();
  // The model goes before FItems, because its nodes hold raw pointers to the items.
  FModel->clear();
  FItems.clear();
  FRevertingFocus = false;
  OptionsFrameCaption->clear();
  if (!FList) return;
  for (int i = 0; i < FList->GetCount(); ++i) {
    TPropertiesListItem* entry = FList->GetItem(i);
    TProperties* properties = entry ? entry->Properties : nullptr;
    // Settings without an editor page are left out, so they do not produce an empty group.
    if (!properties || !properties->GetFirstEditorFrameClass()) continue;
    QStandardItem* group = nullptr;
    // Searches the groups made so far for the same caption. Two entries of one caption with two
    // pages and one page end up as one group with three pages.
    for (int row = 0; row < FModel->rowCount() && !group; ++row) {
      QStandardItem* candidate = FModel->item(row);
      TPropertiesListFrameItem* item = ItemOf(candidate->index());
      if (item && item->Caption == entry->Caption) group = candidate;
    }
    if (!group) {
      auto item = std::make_unique<TPropertiesListFrameItem>();
      // A shared group keeps the settings object of its first entry; the pages below carry their
      // own.
      item->Properties = properties;
      item->Caption = entry->Caption;
      group = new QStandardItem(QString::fromStdString(entry->Caption));
      // The raw pointer is taken before the unique_ptr is moved. The item itself stays at its
      // address, even when the vector grows.
      group->setData(QVariant::fromValue<void*>(item.get()), kItemRole);
      FItems.push_back(std::move(item));
      FModel->appendRow(group);
    }
    const TPropertyEditorFrameClassList frames = properties->GetEditorFrameClasses();
    for (int f = 0; f < frames.GetCount(); ++f) {
      auto item = std::make_unique<TPropertiesListFrameItem>();
      item->FrameClass = frames.GetItem(f);
      item->Properties = properties;
      std::string caption;
      properties->GetEditorFrameCaption(item->FrameClass, caption);
      auto* page = new QStandardItem(QString::fromStdString(caption));
      page->setData(QVariant::fromValue<void*>(item.get()), kItemRole);
      FItems.push_back(std::move(item));
      group->appendRow(page);
    }
  }
  Tree->expandAll();
  // Needs the finished tree and all items, so it comes last.
  MeasureContents();
}

// More than a question: a page may use the call to take over pending input, as
// TPropertiesRecentDirEditorFrame does.
bool TPropertiesListFrame::CanApply() { return FCurrentFrame ? FCurrentFrame->CanApply() : true; }

std::int32_t TPropertiesListFrame::GetHelpContext() { return FCurrentFrame ? FCurrentFrame->GetHelpContext() : 0; }

bool TPropertiesListFrame::HasHelp() { return GetHelpContext() != 0; }

// Returns false when the page has no help context or the help service cannot be obtained.
bool TPropertiesListFrame::ShowHelp() {
  const std::int32_t context = GetHelpContext();
  if (context == 0) return false;
  IPtr<IApplicationHelp> help = TryCreateInterface<IApplicationHelp>();
  if (!help) return false;
  help->ShowHelp(context, "");
  return true;
}

void TPropertiesListFrame::TreeFocusChanged(const QModelIndex& current, const QModelIndex& previous) {
  if (FRevertingFocus) return;
  // The shown page may refuse to be left; the focus then goes back to it.
  if (current != previous && !CanApply()) {
    FRevertingFocus = true;
    // This emits currentChanged again, with the roles swapped. The flag makes that nested call
    // return at once, so the page that refused stays.
    Tree->selectionModel()->setCurrentIndex(previous, QItemSelectionModel::ClearAndSelect);
    FRevertingFocus = false;
    return;
  }
  FreeCurrentFrame();
  OptionsFrameCaption->clear();
  TPropertiesListFrameItem* item = ItemOf(current);
  // A group or an invalid index ends here, with the panel empty and the caption cleared.
  if (!item || !item->FrameClass) return;
  const auto* frameClass = dynamic_cast<const TPropertyEditorFrameWidgetClass*>(item->FrameClass);
  if (!frameClass) return;
  FCurrentFrame = frameClass->CreateFrame(OptionsFramePanel);
  ScaleFromDesignDpi(FCurrentFrame);
  PlaceCurrentFrame();
  // Qt keeps a child hidden when it is created under an already visible parent, so it must be
  // shown explicitly.
  FCurrentFrame->show();
  OptionsFrameCaption->setText(current.data().toString());
  FCurrentFrame->SetProperties(item->Properties);
}

bool TPropertiesListFrame::event(QEvent* event) {
  if (event->type() == MessageEventType(SelectPageMessage)) {
    // The cast relies on this event type being used for TSelectPageEvent alone.
    const TClass* wanted = static_cast<TSelectPageEvent*>(event)->FrameClass;
    for (int row = 0; row < FModel->rowCount(); ++row) {
      QStandardItem* group = FModel->item(row);
      for (int child = 0; child < group->rowCount(); ++child) {
        const QModelIndex index = group->child(child)->index();
        TPropertiesListFrameItem* item = ItemOf(index);
        if (item && item->FrameClass && item->FrameClass == wanted) {
          // Goes through TreeFocusChanged like a click, so the shown page can still refuse to be
          // left.
          Tree->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
          Tree->setFocus();
          return true;
        }
      }
    }
    // The event counts as handled even if no page has the wanted class; the focus then stays where
    // it was.
    return true;
  }
  return QFrame::event(event);
}

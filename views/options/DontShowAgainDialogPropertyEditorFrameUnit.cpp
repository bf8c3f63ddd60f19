/*
 * Lists the silenceable messages as checkable rows and writes each tick straight into the edited
 * settings object. UpdateControls builds the rows, and each row carries the index of its entry,
 * through which RowStatus finds the status again. The check mark is the inverse of what is stored:
 * checked means Suppressed is false. Ticks arrive through the model's itemChanged signal, which
 * ItemChanged ignores while FFilling is set. The filter hides rows in the tree only, so the model
 * keeps every row.
 */
#include "views/options/DontShowAgainDialogPropertyEditorFrameUnit.h"

#include "browser/services/DontShowAgainDialog.h"
#include "framework/Localizer.h"
#include "framework/vcl/ClassRegistry.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeView>

#include <algorithm>

namespace {

constexpr TResourceString SConfirmCaption{"DontShowAgainDialogPropertyEditorFrameUnit.SConfirmCaption",
                                          "Bestätigungen"};
constexpr TResourceString SConfirmGroup{"DontShowAgainDialogPropertyEditorFrameUnit.SConfirmGroup", "Bestätigungen"};
constexpr TResourceString SConfirmNote{"DontShowAgainDialogPropertyEditorFrameUnit.SConfirmNote",
                                       "Markieren Sie die Dialoge, welche angezeigt werden sollen:"};
constexpr TResourceString SConfirmOnlyDisabled{"DontShowAgainDialogPropertyEditorFrameUnit.SConfirmOnlyDisabled",
                                               "Nur deaktivierte Dialoge anzeigen"};
constexpr TResourceString SConfirmResetAll{"DontShowAgainDialogPropertyEditorFrameUnit.SConfirmResetAll",
                                           "Alle Dialoge zurücksetzen"};

QString ConfirmText(const TResourceString& text) { return QString::fromStdString(LoadResString(text)); }

// The row's position in the settings' entries.
constexpr int StatusIndexRole = Qt::UserRole + 1;

// Rows as high as their text wrapped at the tree's width: the style wraps a
// row's text only when the size it is asked for has a width.
class TWrappingRowDelegate : public QStyledItemDelegate {
public:
  // The tree becomes the delegate's parent and deletes it, since setItemDelegate takes no
  // ownership.
  explicit TWrappingRowDelegate(QTreeView* tree) : QStyledItemDelegate(tree), FTree(tree) {}
  // Only the rectangle of the copied option changes; the base class then measures the wrapped text
  // against that width.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem wrapped(option);
    const QStyle* style = FTree->style();
    // The check box and the margins take their share of the row before the text starts. With an
    // indicator of 13 and a focus margin of 2 that is 13 + 4 * (2 + 1) = 25, so a viewport 370
    // wide leaves 345 for the text.
    const int check = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, FTree) +
                      4 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, FTree) + 1);
    // The lower bound of 1 keeps the rectangle valid while the viewport is narrower than the
    // deduction.
    wrapped.rect = QRect(0, 0, std::max(1, FTree->viewport()->width() - check), 1);
    return QStyledItemDelegate::sizeHint(wrapped, index);
  }

private:
  QTreeView* FTree;
};

}  // namespace

TDontShowAgainDialogPropertyEditorFrame::TDontShowAgainDialogPropertyEditorFrame(QWidget* parent)
    : TPropertyEditorFrame(parent) {
  resize(412, 312);
  GroupBox1 = new QGroupBox(ConfirmText(SConfirmGroup), this);
  GroupBox1->setObjectName("GroupBox1");
  GroupBox1->setGeometry(8, 8, 396, 296);
  NoteLabel = new QLabel(ConfirmText(SConfirmNote), GroupBox1);
  NoteLabel->setGeometry(12, 20, 372, 18);
  DialogsModel = new QStandardItemModel(this);
  DialogsTree = new QTreeView(GroupBox1);
  DialogsTree->setObjectName("DialogsTree");
  DialogsTree->setModel(DialogsModel);
  DialogsTree->setHeaderHidden(true);
  DialogsTree->setRootIsDecorated(false);
  DialogsTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The messages are sentences, longer than the page is wide: each row shows
  // its whole message on as many lines as it needs.
  DialogsTree->setWordWrap(true);
  // Uniform heights would give every row the height of one measured row and cut off longer
  // messages.
  DialogsTree->setUniformRowHeights(false);
  DialogsTree->setItemDelegate(new TWrappingRowDelegate(DialogsTree));
  DialogsTree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  DialogsTree->setGeometry(12, 42, 372, 190);
  OnlyDisabledCheckBox = new QCheckBox(ConfirmText(SConfirmOnlyDisabled), GroupBox1);
  OnlyDisabledCheckBox->setObjectName("OnlyDisabledCheckBox");
  OnlyDisabledCheckBox->setGeometry(12, 238, 372, 20);
  ResetAllButton = new QPushButton(ConfirmText(SConfirmResetAll), GroupBox1);
  ResetAllButton->setObjectName("ResetAllButton");
  ResetAllButton->setGeometry(12, 262, 200, 25);

  // itemChanged fires for changes made by code as well as for the user's clicks, so ItemChanged
  // also runs during ResetAllButtonClick.
  connect(DialogsModel, &QStandardItemModel::itemChanged, this, [this](QStandardItem* item) { ItemChanged(item); });
  connect(OnlyDisabledCheckBox, &QCheckBox::toggled, this, [this] { ApplyFilter(); });
  connect(ResetAllButton, &QPushButton::clicked, this, [this] { ResetAllButtonClick(); });
}

std::string TDontShowAgainDialogPropertyEditorFrame::GetFrameCaption() { return LoadResString(SConfirmCaption); }

// Gives nullptr when the page has no settings or settings of another class; callers must check.
TDontShowAgainDialogProperties* TDontShowAgainDialogPropertyEditorFrame::Edited() const {
  return dynamic_cast<TDontShowAgainDialogProperties*>(Properties());
}

// Goes by the index stored in the item, not by the row number, because UpdateControls skips
// entries without a status. If entry 1 of 0, 1 and 2 has none, row 1 carries index 2.
TDontShowAgainDialogStatus* TDontShowAgainDialogPropertyEditorFrame::RowStatus(int row) const {
  TDontShowAgainDialogProperties* edited = Edited();
  QStandardItem* item = DialogsModel->item(row);
  if (!edited || !item) return nullptr;
  return edited->GetStatus(item->data(StatusIndexRole).toInt());
}

// Rebuilds all rows from the settings; without settings the list ends up empty.
void TDontShowAgainDialogPropertyEditorFrame::UpdateControls() {
  TDontShowAgainDialogProperties* edited = Edited();
  FFilling = true;
  DialogsModel->clear();
  for (int i = 0; edited && i < edited->GetCount(); ++i) {
    TDontShowAgainDialogStatus* status = edited->GetStatus(i);
    if (!status) continue;
    // The message as last shown names the row; one never shown has its key only.
    const std::string& caption = status->LastText.empty() ? edited->GetKey(i) : status->LastText;
    auto* item = new QStandardItem(QString::fromStdString(caption));
    item->setToolTip(item->text());
    item->setCheckable(true);
    item->setCheckState(status->Suppressed ? Qt::Unchecked : Qt::Checked);
    item->setData(i, StatusIndexRole);
    DialogsModel->appendRow(item);
  }
  FFilling = false;
  // The rows are new and start out visible, so the filter has to be applied to them again.
  ApplyFilter();
}

// Writes the tick back at once. The filter is not run here, so a row the user has just checked
// stays in view until the filter is next applied.
void TDontShowAgainDialogPropertyEditorFrame::ItemChanged(QStandardItem* item) {
  if (FFilling) return;
  if (TDontShowAgainDialogStatus* status = RowStatus(item->row()))
    status->Suppressed = item->checkState() != Qt::Checked;
}

// Sets the hidden state of every row both ways, so switching the filter off brings all rows back.
void TDontShowAgainDialogPropertyEditorFrame::ApplyFilter() {
  const bool onlyDisabled = OnlyDisabledCheckBox->isChecked();
  for (int row = 0; row < DialogsModel->rowCount(); ++row)
    DialogsTree->setRowHidden(row, QModelIndex(),
                              onlyDisabled && DialogsModel->item(row)->checkState() == Qt::Checked);
}

// Walks the model rather than the visible rows, so messages hidden by the filter are covered too.
void TDontShowAgainDialogPropertyEditorFrame::ResetAllButtonClick() {
  for (int row = 0; row < DialogsModel->rowCount(); ++row) {
    TDontShowAgainDialogStatus* status = RowStatus(row);
    if (!status || !status->Suppressed) continue;
    status->Suppressed = false;
    // This fires itemChanged, and ItemChanged stores false once more, which changes nothing as the
    // flag was cleared before.
    DialogsModel->item(row)->setCheckState(Qt::Checked);
  }
}

void InitializeDontShowAgainDialogPropertyEditorFrame() {
  RegisterClass(ClassOf<TDontShowAgainDialogPropertyEditorFrame>());
}

void FinalizeDontShowAgainDialogPropertyEditorFrame() {
  UnRegisterClass(ClassOf<TDontShowAgainDialogPropertyEditorFrame>());
}

#include "views/widgets/TreeRowKeeper.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>

#include <utility>

TTreeRowKeeper::TTreeRowKeeper(QTreeView* tree, std::function<QModelIndex(const QString&)> locate)
    : QObject(tree), FTree(tree), FLocate(std::move(locate)) {
  if (QAbstractItemModel* model = tree->model()) {
    connect(model, &QAbstractItemModel::layoutChanged, this, [this] { Queue(); });
    connect(model, &QAbstractItemModel::rowsInserted, this, [this] { Queue(); });
  }
  // The user scrolling the tree (bar, wheel, keys) or opening and closing
  // folders in it lets the row go.
  connect(tree->verticalScrollBar(), &QAbstractSlider::actionTriggered, this, [this] { Release(); });
  connect(tree, &QTreeView::expanded, this, [this] { if (!FScrolling) Release(); });
  connect(tree, &QTreeView::collapsed, this, [this] { if (!FScrolling) Release(); });
  tree->installEventFilter(this);
}

void TTreeRowKeeper::Keep(const QString& key) {
  FKey = key;
  const QModelIndex index = FLocate(key);
  if (index.isValid()) ScrollTo(index);
}

void TTreeRowKeeper::ScrollTo(const QModelIndex& index) {
  // Scrolling opens the row's parents: that is not the user's doing.
  FScrolling = true;
  FTree->scrollTo(index, QAbstractItemView::PositionAtCenter);
  FScrolling = false;
}

void TTreeRowKeeper::Queue() {
  if (FKey.isEmpty() || FQueued) return;
  FQueued = true;
  // After the view has taken in the model's change.
  QTimer::singleShot(0, this, [this] {
    FQueued = false;
    KeepInView();
  });
}

void TTreeRowKeeper::KeepInView() {
  if (FKey.isEmpty()) return;
  const QModelIndex index = FLocate(FKey);
  // Another row is current: the user chose it.
  if (!index.isValid() || index != FTree->currentIndex()) {
    FKey.clear();
    return;
  }
  ScrollTo(index);
}

bool TTreeRowKeeper::eventFilter(QObject* watched, QEvent* event) {
  // Shown or sized, the tree has its final height only now.
  if (watched == FTree && (event->type() == QEvent::Show || event->type() == QEvent::Resize)) Queue();
  return QObject::eventFilter(watched, event);
}

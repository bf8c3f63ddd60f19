#pragma once
// Keeps the row a tree view was moved to in sight while the tree fills in
// the background: each folder the model loads and each sort moves the rows,
// and a tree not yet shown or sized has no height to scroll in. Until the
// user moves the tree (the scroll bar, the wheel, another current row, a
// folder opened or closed), the row is brought back to the middle after
// every such change, once per burst.
//
// Main thread only.

#include <QObject>
#include <QString>

#include <functional>

class QModelIndex;
class QTreeView;

class TTreeRowKeeper : public QObject {
public:
  // Watches the tree's model (set before), its scroll bar and its showing
  // and sizing. locate gives the row of a kept key in the tree's model,
  // invalid when there is none (yet).
  TTreeRowKeeper(QTreeView* tree, std::function<QModelIndex(const QString&)> locate);

  // Scrolls the current row of the key into view now and keeps it there.
  void Keep(const QString& key);
  // Lets the row go.
  void Release() { FKey.clear(); }
  // Another change that may move the rows (the owner's model signals).
  void Queue();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void KeepInView();
  void ScrollTo(const QModelIndex& index);

  QTreeView* FTree;
  std::function<QModelIndex(const QString&)> FLocate;
  QString FKey;
  bool FQueued = false;
  bool FScrolling = false;
};

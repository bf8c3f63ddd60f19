#pragma once
// The body of the options dialog: a tree of option pages built from a
// settings list at run time, and the shown page's editor frame under a
// caption bar. Pages come from the frame classes each settings object names;
// objects of one caption share a group.

#include "framework/ui/MessageEvents.h"

#include <QEvent>
#include <QFrame>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QModelIndex;
class QStandardItemModel;
class QTreeView;
class TClass;
class TProperties;
class TPropertiesList;
class TPropertyEditorFrame;
struct TPropertyEditorFrameClass;

// One tree node: a group (no frame class, a caption) or a page.
struct TPropertiesListFrameItem {
  const TPropertyEditorFrameClass* FrameClass = nullptr;
  TProperties* Properties = nullptr;  // not owned
  std::string Caption;
};

// Selects the first page of the frame class: WM_USER + 1 with the class in
// LParam.
inline constexpr int SelectPageMessage = 0x401;
class TSelectPageEvent : public QEvent {
public:
  explicit TSelectPageEvent(const TClass* frameClass)
      : QEvent(MessageEventType(SelectPageMessage)), FrameClass(frameClass) {}
  const TClass* FrameClass;
};

class TPropertiesListFrame : public QFrame {
public:
  explicit TPropertiesListFrame(QWidget* parent);
  ~TPropertiesListFrame() override;

  // Remembers the list (not owned) and rebuilds the tree.
  void SetPropertiesList(TPropertiesList* list);
  virtual void Rebuild();
  // The shown page's CanApply; true without one.
  virtual bool CanApply();
  virtual bool HasHelp();
  // The shown page's help context (0 without one).
  virtual std::int32_t GetHelpContext();
  // Shows help for the page through the program's help service; true when shown.
  virtual bool ShowHelp();

  // The room the tree and the largest page need in the fonts of the desktop:
  // the tree as wide as its widest caption (at least its design width), the
  // pages at least their design size and as large as their texts need.
  // Known after SetPropertiesList.
  QSize NeededSize() const;
  int TreeWidth() const { return FTreeWidth; }

  // The node's item; nullptr for an invalid index.
  TPropertiesListFrameItem* ItemOf(const QModelIndex& index) const;
  TPropertyEditorFrame* CurrentFrame() const { return FCurrentFrame; }

  QTreeView* Tree{};
  QLabel* OptionsFrameCaption{};
  QFrame* OptionsFramePanel{};

protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void TreeFocusChanged(const QModelIndex& current, const QModelIndex& previous);
  void FreeCurrentFrame();
  void PlaceCurrentFrame();
  // The tree at the left, the caption and the page's panel beside it.
  void PlaceParts();
  // Measures the captions and every page after a rebuild.
  void MeasureContents();

  QStandardItemModel* FModel{};
  TPropertiesList* FList = nullptr;
  TPropertyEditorFrame* FCurrentFrame = nullptr;
  std::vector<std::unique_ptr<TPropertiesListFrameItem>> FItems;
  bool FRevertingFocus = false;
  int FTreeWidth = 0;
  QSize FLargestPage;
};

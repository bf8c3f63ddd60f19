#pragma once
// The dockable view that binds one tree control to the current slideshow and
// the shared selection list.
//
// It applies the slideshow's change records to the tree, keeps the shared
// selection and the tree's selection in step, answers the selection queries
// of ISlideShowTreeControl (also for objects inside collapsed branches whose
// nodes are not built), follows the focus and selection of other views when
// its switch is on, turns Delete, Copy, Cut and Paste into commands of the
// main-application facade, inserts dropped objects, references, presets and
// files, and saves and restores the tree's state. How a node maps to an
// object is the descendant's business.
//
// Main thread only.

#include "browser/catalog/VirtualTreeData.h"
#include "views/docking/ViewStateForwarder.h"
#include "views/info/SlideShowTreeControlViewUnit.h"

#include <QPointer>

#include <cstdint>
#include <vector>

class QMimeData;
class TCatalogFormatAdapter;
struct TUpdateRecord;

class TCustomVirtualTreeDataView : public TSlideShowTreeControlView {
  BV_CLASS(TCustomVirtualTreeDataView, TSlideShowTreeControlView)
public:
  explicit TCustomVirtualTreeDataView(QWidget* parent);
  ~TCustomVirtualTreeDataView() override;

  // Nil until SetTreeControl.
  TVirtualTreeData* GetTreeControl() const { return FTree; }
  // Whether this view copies the focus and selection of other views.
  bool GetFollowSelection() const { return FFollowSelection; }
  void SetFollowSelection(bool value) { FFollowSelection = value; }

  // --- given by the descendant ---
  virtual TSlideShowObject* GetNodeObject(TVirtualTreeDataNode* node) = 0;
  virtual TVirtualTreeDataNode* GetNodeOfObject(TSlideShowObject* obj) = 0;
  // The tree control's drop adapters; nil when it has none of that kind.
  virtual TCatalogFormatAdapter* GetObjectDropAdapter() = 0;
  virtual TCatalogFormatAdapter* GetReferenceDropAdapter() = 0;
  virtual TCatalogFormatAdapter* GetFileDropAdapter() = 0;
  virtual TCatalogFormatAdapter* GetPresetDropAdapter() = 0;

  // --- paths ---
  // The node at path (indexes from the top level down); nil when the walk
  // leaves the built tree.
  TVirtualTreeDataNode* FindNodeByPath(const TPath& path);
  // The node at path, or the last node reached before the walk left the
  // built tree (nil when not even the first level exists).
  TVirtualTreeDataNode* FindDeepestNodeByPath(const TPath& path);
  // Walks obj's path (answered in path) and stops at a level whose node has
  // no children bit; missing = the levels left below the answer. Nil when a
  // level has fewer nodes than the index.
  virtual TVirtualTreeDataNode* FindNodeForObject(TSlideShowObject* obj, std::int32_t& missing, TPath& path);

  // Replaces the shared list by the tree's selection (the focused object
  // first when selected; the focused object alone when nothing is
  // selected). True when the list changed; then DoSelectionChanged ran.
  virtual bool UpdateSelectionList();
  // The program moved this tree's selection (a scan's first object, the
  // neighbour of a deleted one): the shared list and the views follow even
  // while another control has the keys.
  void ShareSelection();

  // --- the tree's events ---
  virtual void TreeDrop(TObject* sender, TShiftState shift, TVirtualTreeDataNode* targetNode,
                        TVirtualTreeDataAttachMode attachMode, TPoint point, std::uint32_t& effect);
  virtual void TreeGetDropEffect(TObject* sender, TShiftState shift, TVirtualTreeDataNode* targetNode,
                                 TVirtualTreeDataAttachMode attachMode, TPoint point, std::uint32_t& effect);
  virtual void TreeKillFocus(TObject* sender);
  virtual void TreeSetFocus(TObject* sender);
  virtual void TreeDblClick(TObject* sender);
  virtual void TreeFocusChanged(TObject* sender);
  virtual void TreeChange(TObject* sender);
  virtual void TreeKeyDown(TObject* sender, int& key, TShiftState shift);
  virtual void TreeInitChildren(TObject* sender, TVirtualTreeDataNode* node, std::int32_t& childCount);

  // A kind-0 record: re-initialises and repaints the object's node.
  virtual void ObjectChanged(const TUpdateRecord& record);
  // Through the main-application facade; nothing without one.
  virtual void DeleteCommand();
  virtual void CopyCommand();
  virtual void CutCommand();
  virtual void PasteCommand();
  // Binds the tree's events to this view and makes the tree the view's
  // focus proxy; the descendant calls it in its constructor.
  virtual void SetTreeControl(TVirtualTreeData* tree);

  void FrameEnter(TObject* sender) override;
  // Fires OnSelectionChanged only while the tree has the focus.
  void DoSelectionChanged() override;

  // ISlideShowControl
  void ChangesApplied() override;
  void TreeChanged(ISlideShowTreeControl* sender) override;

  // ISlideShowTreeControl
  TSlideShowObject* GetFirstSelected() override;
  TSlideShowObject* GetLastSelected() override;
  TSlideShowObject* GetNextSelected(TSlideShowObject* obj) override;
  TOwnedObject<TSlideShowObjectList> GetSelectionWithChildren() override;
  TOwnedObject<TSlideShowObjectList> GetTopSelectedObjects() override;
  TOwnedObject<TSlideShowObjectList> GetSelectedObjects() override;
  bool IsSelected(TSlideShowObject* obj) override;
  TSlideShowObject* GetFocusedObject() override;
  void SetFocusedObject(TSlideShowObject* obj) override;
  void UnselectAll() override;
  void InvertSelection() override;
  void SelectAll() override;
  std::int32_t GetSelectedCount() override;
  void FocusChanged(ISlideShowTreeControl* sender) override;
  void SelectObject(TSlideShowObject* obj, bool recurse) override;
  TSlideShowObject* ScrollToPath(const TPath* path) override;

  // IViewState as well.
  HRESULT QueryInterface(const TGUID& iid, void** obj) override;
  // IViewState: the tree control's own state.
  virtual void SaveViewState(TOrvStream* stream);
  virtual void LoadViewState(TOrvStream* stream);

protected:
  // Entering the tree control runs FrameEnter.
  void focusInEvent(QFocusEvent* event) override;
  // Whether the tree control holds the input focus.
  virtual bool TreeHasFocus();
  // The data of the drag over the tree control; nil outside drag events.
  virtual const QMimeData* GetDropData();

  // Puts the node of an object's path into the built tree: when it is not
  // built, the deepest built node on the way is expanded and everything
  // below its first child level with it. Nil when it still does not exist.
  TVirtualTreeDataNode* BuildNodeAtPath(const TPath& path);
  // The node a change record names: by its path when it has one, else by its
  // object while that lives.
  TVirtualTreeDataNode* FindRecordNode(const TUpdateRecord& record);

private:
  TViewStateForwarder FViewState{this, [this](TOrvStream* s) { SaveViewState(s); },
                                  [this](TOrvStream* s) { LoadViewState(s); }};
  TVirtualTreeData* FTree = nullptr;
  // Tells whether the tree still exists when this view goes.
  QPointer<TVirtualTreeData> FTreeAlive;
  bool FReentry = false;
  bool FSharing = false;
  bool FFollowSelection = false;
};

#pragma once
// A tree view of one slideshow's objects: one row per object, children for
// collections (read when a node is first expanded), a check box bound to
// each object's enabled state, and columns with the object's caption, times,
// file facts, marks for sound, text, keywords and EXIF data, its file name and
// its document.
//
// It applies the slideshow's change list to its rows, is a drag source of
// the program's object formats, takes drops of objects, references, tool-box
// presets and files, and sends the edit keys to the main application's
// commands. Rows keep their object with its serial: a row whose object is
// gone answers nil, never a dangling object.
//
// Main thread only.

#include "framework/vcl/NotifyEvent.h"
#include "framework/vcl/Object.h"
#include "framework/vcl/OwnedObject.h"
#include "slideshow/ObjectSerials.h"

#include <QTreeView>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QMimeData;
class TPath;
class TSlideShow;
class TSlideShowObject;
class TSlideShowObjectList;
class TSlideShowTree;
class TSlideShowTreeModel;
class TStringList;
class TToolBoxPreset;

using TSlideShowTreeOnGetToolBoxPresetEvent = std::function<void(
    TSlideShowTree* sender, TToolBoxPreset* preset, TSlideShowObjectList* list, std::int32_t insertIndex)>;
using TSlideShowTreeOnGetFilesEvent = std::function<void(TSlideShowTree* sender, TStringList* files,
                                                         TSlideShowObjectList* list, std::int32_t insertIndex)>;
// Sets text for a cell; what it leaves empty the tree fills itself.
using TSlideShowTreeOnGetTextEvent =
    std::function<void(TSlideShowTree* sender, const QModelIndex& node, int column, std::string& text)>;

// The columns.
enum TSlideShowTreeColumn : int {
  stcObject = 0,
  stcStartTime,
  stcDuration,
  stcFileSize,
  stcFileDate,
  stcSound,
  stcText,
  stcKeywords,
  stcExif,
  stcFileName,
  stcSlideShow,
  stcColumnCount
};

// Where a drop lands relative to the node under the mouse.
enum TSlideShowTreeDropPosition : std::uint8_t { sdpAbove, sdpBelow, sdpOnNode, sdpEmpty };

class TSlideShowTree : public QTreeView, public TObject {
  BV_CLASS(TSlideShowTree, TObject)
public:
  explicit TSlideShowTree(QWidget* parent = nullptr);
  ~TSlideShowTree() override;

  TNotifyEvent OnWMSetFocus;
  TNotifyEvent OnWMKillFocus;
  // After a drop changed the slideshow.
  TNotifyEvent OnSlideShowChanged;
  TSlideShowTreeOnGetToolBoxPresetEvent OnGetToolBoxPreset;
  TSlideShowTreeOnGetFilesEvent OnGetFiles;
  TSlideShowTreeOnGetTextEvent OnGetText;
  // Asked before a drag starts; a drag starts only when it is unset or True.
  std::function<bool(TSlideShowTree* sender)> OnDragAllowed;

  // The object column starts with the node's number.
  bool GetNumerize() const { return FNumerize; }
  void SetNumerize(bool value);
  // Every node carries a check box bound to its object's enabled state.
  bool GetEnabledCheckBoxes() const { return FEnabledCheckBoxes; }
  void SetEnabledCheckBoxes(bool value);
  // Whether the user can toggle the check boxes (they still show the state).
  bool GetCheckBoxesToggle() const { return FCheckBoxesToggle; }
  void SetCheckBoxesToggle(bool value);
  // Delete, and the clipboard's keys (copy, cut, paste), go to the main
  // application's commands, which act on its active tree's selection.
  bool AllowDeleteKey = true;
  bool AllowClipboardKeys = true;

  // Nil also once the slideshow is gone.
  TSlideShow* GetSlideShow() const;
  // Replaces the slideshow's top level as the source of the root nodes (not
  // owned); nil goes back to the slideshow's list. Rebuilds the tree.
  void SetObjectList(TSlideShowObjectList* list);
  TSlideShowObjectList* GetObjectList() const { return FObjectList; }
  // The list of the root nodes: the replacement list, else the slideshow's.
  TSlideShowObjectList* RootList() const;
  TSlideShowTreeModel* Model() const { return FModel; }

  // Clears the tree, keeps the slideshow (not owned) and makes one root
  // node per top-level object.
  virtual void SetSlideShow(TSlideShow* show);
  virtual void CreateColumns();
  // The node's object; nil for no node or an object that is gone.
  virtual TSlideShowObject* ObjectOfNode(const QModelIndex& node);
  // Selection queries in tree order.
  virtual TSlideShowObject* GetFirstSelected();
  virtual TSlideShowObject* GetNextSelected(TSlideShowObject* obj);
  // The lists are new, own nothing and belong to the caller.
  // The selected objects plus everything below selected, collapsed nodes.
  virtual TOwnedObject<TSlideShowObjectList> GetSelectionWithChildren();
  // The selected objects none of whose ancestors is selected.
  virtual TOwnedObject<TSlideShowObjectList> GetTopSelectedObjects();
  virtual TSlideShowObject* GetLastSelected();
  // The node of obj. When its node is not built, the walk along obj's path
  // stops at the deepest built node: missing counts the levels left below
  // it and that node is answered. An invalid index when the path leaves the
  // tree. path receives obj's path in its own list tree.
  virtual QModelIndex NodeOfObject(TSlideShowObject* obj, int& missing, TPath& path);
  // Every selected object in selection order.
  virtual TOwnedObject<TSlideShowObjectList> GetSelectedObjects();
  virtual TSlideShowObject* GetFocusedObject();
  // Applies the slideshow's change list to the nodes.
  virtual void ApplyChanges();
  // Through the main application's commands.
  virtual void DeleteSelection();
  virtual void CopySelection();
  virtual void CutSelection();
  virtual void PasteClipboard();
  virtual bool IsSelected(TSlideShowObject* obj);

  // The node of obj among the built nodes; invalid when there is none.
  QModelIndex NodeOf(TSlideShowObject* obj) const;
  // The same by the object's serial, also after the object is gone.
  QModelIndex NodeOfSerial(TObjectSerial serial) const;
  // Removes a node and what is below it; the focus moves to a neighbour
  // first when it was on the node.
  void RemoveNode(const QModelIndex& node);
  void RepaintNode(const QModelIndex& node);
  // The text of a cell as shown.
  std::string CellText(const QModelIndex& node, int column);

  // Where a drop at pos (viewport coordinates) goes: the target list, the
  // insert index (-1 appends) and the node under pos. The list is made for
  // a collection without one (with a change record for it).
  TSlideShowTreeDropPosition DropTargetAt(const QPoint& pos, TSlideShowObjectList*& list, std::int32_t& index,
                                          QModelIndex& target);
  // The drop itself with data at pos; effect is Qt's drop action, changed
  // to Qt::IgnoreAction where the source must delete nothing. Answers
  // whether one of the formats was taken.
  bool DoDragDrop(const QMimeData* data, const QPoint& pos, bool fromThisTree, Qt::DropAction& effect);
  // The effect of a drag over the tree with data: copy, or move for data of
  // this program and this tree's slideshow without Ctrl.
  Qt::DropAction DropEffect(const QMimeData* data, Qt::KeyboardModifiers modifiers);
  // The drag data of the selection, in the formats' order; nil without a
  // selection.
  QMimeData* CreateDragData();

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void startDrag(Qt::DropActions supportedActions) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

private:
  TSlideShowObjectList* ChildListForDrop(TSlideShowObject* obj);

  TSlideShowTreeModel* FModel = nullptr;
  TSlideShow* FSlideShow = nullptr;
  TObjectSerial FSlideShowSerial = NoObjectSerial;
  TSlideShowObjectList* FObjectList = nullptr;
  bool FNumerize = true;
  bool FEnabledCheckBoxes = true;
  bool FCheckBoxesToggle = true;
};

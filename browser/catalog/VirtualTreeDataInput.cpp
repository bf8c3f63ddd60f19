// The tree-data control: mouse, wheel, keys, focus, context menu, hints,
// auto-scroll, and drag and drop through QDrag and the widget's drag events.
#include "browser/catalog/VirtualTreeData.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>

#include <cmath>

namespace {

// Key events pass Qt::NoButton here, so their shift state holds modifiers alone. On a release, Qt
// has already taken the released button out of buttons(), so it is missing from the set too.
TShiftState ShiftFrom(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
  TShiftState shift;
  if (modifiers & Qt::ShiftModifier) shift.Include(ssShift);
  if (modifiers & Qt::ControlModifier) shift.Include(ssCtrl);
  if (modifiers & Qt::AltModifier) shift.Include(ssAlt);
  if (buttons & Qt::LeftButton) shift.Include(ssLeft);
  if (buttons & Qt::RightButton) shift.Include(ssRight);
  if (buttons & Qt::MiddleButton) shift.Include(ssMiddle);
  return shift;
}

// Returns false for buttons the tree doesn't handle, such as the back button, and then leaves
// result unwritten. Callers must test the return value before they read it.
bool ButtonFrom(Qt::MouseButton button, TMouseButton& result) {
  switch (button) {
    case Qt::LeftButton: result = mbLeft; return true;
    case Qt::RightButton: result = mbRight; return true;
    case Qt::MiddleButton: result = mbMiddle; return true;
    default: return false;
  }
}

// Rounds down rather than towards zero: -0.5 becomes -1, so a point just outside the left or top
// edge isn't pulled onto pixel 0.
TPoint PointOf(const QPointF& p) {
  return Point(static_cast<std::int32_t>(std::floor(p.x())), static_cast<std::int32_t>(std::floor(p.y())));
}

// The one action a drop takes from an effect, when the source offers it.
Qt::DropAction ActionOf(std::uint32_t effect, Qt::DropActions possible) {
  // The order of the tests settles an effect with several bits: move wins over copy, and copy over
  // link. With deMove and deCopy set and a source that allows only copying, the first test fails
  // and the result is CopyAction. Other bits, such as the deScroll that DoDragOver adds, choose
  // nothing.
  if ((effect & deMove) && (possible & Qt::MoveAction)) return Qt::MoveAction;
  if ((effect & deCopy) && (possible & Qt::CopyAction)) return Qt::CopyAction;
  if ((effect & deLink) && (possible & Qt::LinkAction)) return Qt::LinkAction;
  return Qt::IgnoreAction;
}

// The effect a drag event starts from: the action the source proposes, or
// every action it allows when it proposes none.
std::uint32_t EffectOf(const QDropEvent* event) {
  // The cast keeps Qt's numeric value, so handlers and ActionOf read it correctly only while
  // deCopy, deMove and deLink have the same values as Qt's actions.
  if (event->proposedAction() != Qt::IgnoreAction) return static_cast<std::uint32_t>(event->proposedAction());
  return static_cast<std::uint32_t>(event->possibleActions());
}

}  // namespace

// --- mouse ---

void TVirtualTreeData::ResetPressState() {
  // Ends a press after a release, a finished drag or a drop. The X of FPressPoint is what marks a
  // press as running, so it must go back to NoPressPoint or MouseDown would turn away a further
  // button. FPressedNode and FDragTried stay as they are; the next accepted press sets both.
  FHitPart = hpNone;
  FPressPoint = Point(NoPressPoint, NoPressPoint);
  FDeferSelection = false;
  FAutoScrollTimer->stop();
}

// Works out what was hit, stores it in FHitPart and acts on it: select, expand, edit or clear.
// MouseMove and MouseUp then go by FHitPart, FPressPoint and FDeferSelection rather than testing
// for a hit again.
void TVirtualTreeData::MouseDown(TMouseButton button, TShiftState shift, std::int32_t x, std::int32_t y) {
  if (button != mbLeft && button != mbRight) return;
  FDeferSelection = false;
  // Runs until ResetPressState, or until a move arrives with neither the left nor the right button
  // down.
  if (FAutoScroll && shift.Contains(ssLeft)) FAutoScrollTimer->start();
  // A press with no other button down starts afresh: a release that never
  // came (taken by a drag, or lost) must not block every later press.
  const bool otherDown = button == mbLeft ? shift.Contains(ssRight) || shift.Contains(ssMiddle)
                                          : shift.Contains(ssLeft) || shift.Contains(ssMiddle);
  if (!otherDown) {
    FHitPart = hpNone;
    FPressPoint = Point(NoPressPoint, NoPressPoint);
  }
  // A second button pressed during a press is ignored. With the left button held, a right press
  // finds otherDown true, keeps the first press point and returns here, so the node and part of
  // the first press stay in force.
  if (FPressPoint.X != NoPressPoint) return;
  // Kept in content coordinates, so the press stays on the same spot of the tree when the view
  // scrolls under the pointer.
  FPressPoint = ClientToContentPoint(Point(x, y));
  FDragTried = false;
  FPressedNode = GetNodeAt(FPressPoint.X, FPressPoint.Y);
  {
    TUpdateGuard guard(this);
    TVirtualTreeDataNode* node = FPressedNode;
    if (node != nullptr) {
      FHitPart = GetHitPart(FPressPoint.X, FPressPoint.Y, node);
      const bool nodePart = FHitPart == hpNode || FHitPart == hpNodeForParent;
      // Only the click is put off. A press on the body of a selected node still reaches the
      // editing step below.
      if (nodePart && IsSelected(node)) {
        // Handled at the release, so that a selected group can be dragged.
        FDeferSelection = true;
      } else if (nodePart) {
        ClickNode(node, FHitPart, shift);
      } else if (FHitPart == hpButton) {
        SetExpanded(node, !IsExpanded(node));
      } else if (FHitPart == hpParentButton) {
        // Top-level nodes have FRoot as their parent, and FRoot itself is never toggled from here.
        if (node->Parent != nullptr && node->Parent != FRoot) SetExpanded(node->Parent, !IsExpanded(node->Parent));
      }
      // An event above may have deleted the node.
      if (FHitPart == hpNode && FPressedNode == node) {
        // One editor at a time: an editor open on another node is cancelled before BeginEdit.
        // BeginEdit may leave FEditor empty, so the next line tests it again.
        if (FEditor && FEditNode != node) CancelEdit();
        if (!FEditor) BeginEdit(node);
        // The editor gets the client coordinates, not FPressPoint. If it takes the press, hpEditor
        // sends later moves to it, keeps MouseMove from starting a drag and suppresses the context
        // menu.
        if (FEditor && FEditNode == node && FEditor->MouseDown(button, shift, x, y)) FHitPart = hpEditor;
      } else if (FHitPart != hpNode) {
        CancelEdit();
      }
    } else {
      FHitPart = hpBackground;
      // The right button opens the folder's menu there: the selection and
      // the focus stay for whatever the menu's command does.
      if (button == mbLeft) {
        if (!shift.Contains(ssShift) && !shift.Contains(ssCtrl)) ClearSelection();
        SetFocusedNode(nullptr);
      }
    }
  }
  // Needs a flag of its own because ResetPressState clears FHitPart, while on some platforms the
  // context menu event comes only after the release.
  FSuppressContextMenu = FHitPart == hpEditor;
}

// A move without the left or right button also tidies up after a release that never arrived: it
// stops the timer and forgets the press. With a button down it either feeds the editor or checks
// whether the pointer has gone far enough for a drag.
void TVirtualTreeData::MouseMove(TShiftState shift, std::int32_t x, std::int32_t y) {
  const bool buttonDown = shift.Contains(ssLeft) || shift.Contains(ssRight);
  if (!buttonDown) {
    FAutoScrollTimer->stop();
    FHitPart = hpNone;
    FPressPoint = Point(NoPressPoint, NoPressPoint);
  }
  if (!buttonDown && !shift.Contains(ssMiddle) && FShowHint) {
    std::int32_t left = 0;
    std::int32_t top = 0;
    TVirtualTreeDataNode* target = GetNodeAtPoint(x, y, true, left, top);
    // GetHint runs only when the node under the pointer changes. FHintValid is needed because a
    // null FHintNode is also a real answer, the background; without the flag, "nothing looked up
    // yet" and "over the background" would look the same.
    if (!FHintValid || target != FHintNode) {
      FHintNode = target;
      FHintValid = true;
      std::string text;
      if (target != nullptr) GetHint(target, text);
      setToolTip(QString::fromStdString(text));
      if (target != nullptr && !text.empty())
        QToolTip::showText(mapToGlobal(QPoint(x, y)), QString::fromStdString(text), this);
      else
        QToolTip::hideText();
    }
  }
  setCursor(GetCursorAt(ClientToContentPoint(Point(x, y)), FHintNode));
  if (FHitPart == hpEditor) {
    if (FEditor) FEditor->MouseMove(shift, x, y);
    return;
  }
  if (buttonDown && (FHitPart == hpNode || FHitPart == hpNodeForParent) && FPressPoint.X != NoPressPoint &&
      !FDragTried) {
    const TPoint p = ClientToContentPoint(Point(x, y));
    // The subtraction is done in double, so distant content coordinates can't overflow 32 bits,
    // neither here nor when squared.
    const double dx = static_cast<double>(p.X) - FPressPoint.X;
    const double dy = static_cast<double>(p.Y) - FPressPoint.Y;
    // The distance is cut to a whole number before the test, so a drag needs at least 5 pixels. A
    // move of 4 by 2 gives 4.47, cut to 4, and does nothing; 3 by 4 gives 5 and starts the drag.
    if (static_cast<std::int64_t>(std::sqrt(dx * dx + dy * dy)) > 4) {
      // One attempt per press: without drag data there is nothing to retry.
      FDragTried = true;
      // The control may be gone when this returns, so no member may be touched after it.
      StartDrag(FPressPoint.X, FPressPoint.Y);
    }
  }
}

void TVirtualTreeData::MouseUp(TMouseButton button, TShiftState shift, std::int32_t, std::int32_t) {
  if (button != mbLeft && button != mbRight) return;
  // Makes up for the click MouseDown put off on a selected node. After a drag ResetPressState has
  // cleared the flag, so the dragged group stays selected. FPressedNode is null when a context
  // menu came up in between, and then the selection stays too.
  if (FDeferSelection && FPressedNode != nullptr) {
    TUpdateGuard guard(this);
    ClickNode(FPressedNode, FHitPart, shift);
  }
  ResetPressState();
}

void TVirtualTreeData::mousePressEvent(QMouseEvent* event) {
  TMouseButton button;
  if (!ButtonFrom(event->button(), button)) return;
  const TPoint p = PointOf(event->position());
  MouseDown(button, ShiftFrom(event->modifiers(), event->buttons()), p.X, p.Y);
}

// Qt sends this event in place of the second press, so the press has to be handled here as well.
// Handlers run by MouseDown may delete the control, hence the guarded pointer before OnDblClick.
void TVirtualTreeData::mouseDoubleClickEvent(QMouseEvent* event) {
  TMouseButton button;
  if (!ButtonFrom(event->button(), button)) return;
  const TPoint p = PointOf(event->position());
  TShiftState shift = ShiftFrom(event->modifiers(), event->buttons());
  shift.Include(ssDouble);
  QPointer<TVirtualTreeData> self(this);
  MouseDown(button, shift, p.X, p.Y);
  if (self && button == mbLeft && OnDblClick) OnDblClick(this);
}

void TVirtualTreeData::mouseMoveEvent(QMouseEvent* event) {
  const TPoint p = PointOf(event->position());
  MouseMove(ShiftFrom(event->modifiers(), event->buttons()), p.X, p.Y);
}

void TVirtualTreeData::mouseReleaseEvent(QMouseEvent* event) {
  TMouseButton button;
  if (!ButtonFrom(event->button(), button)) return;
  const TPoint p = PointOf(event->position());
  MouseUp(button, ShiftFrom(event->modifiers(), event->buttons()), p.X, p.Y);
}

// --- wheel and line scrolling ---

void TVirtualTreeData::MouseWheel(std::int32_t notches) {
  // One notch scrolls a tenth of the height: at 400 pixels, -3 notches make three calls of
  // ScrollBy(0, -40). A control lower than 10 pixels gets a step of 0.
  const std::int32_t step = height() / 10;
  for (std::int32_t i = 0; i < std::abs(notches); ++i) ScrollBy(0, notches > 0 ? step : -step);
}

// The sign is the reverse of MouseWheel's: positive lines pass a negative offset to ScrollBy,
// positive notches a positive one.
void TVirtualTreeData::LineScroll(Qt::Orientation orientation, std::int32_t lines) {
  if (orientation == Qt::Vertical)
    ScrollBy(0, -lines * (height() / 10));
  else
    ScrollBy(-lines * (width() / 10), 0);
}

void TVirtualTreeData::wheelEvent(QWheelEvent* event) {
  // Fine-grained wheels deliver parts of a notch; whole notches scroll.
  FWheelRemainder += event->angleDelta().y();
  // Qt reports 120 for one notch of an ordinary wheel. Four events of 30 add up to 120 and scroll
  // once, on the fourth. Division cuts towards zero, so -150 gives -1 notch and leaves -30, and
  // the remainder keeps its direction.
  const std::int32_t notches = FWheelRemainder / 120;
  FWheelRemainder -= notches * 120;
  if (notches != 0) MouseWheel(notches);
  event->accept();
}

// --- keys ---

void TVirtualTreeData::KeyDown(int key, TShiftState shift) {
  // Navigation keys look up a target from the focused node, scroll it into view and click it;
  // align stays 0 for the other keys. OnKeyDown comes last either way, so for a navigation key the
  // handler already sees the new selection.
  TVirtualTreeDataNode* target = nullptr;
  // 1: align the target's top (or left) with the view, 2: its bottom (or right).
  int align = 0;
  bool horizontal = false;
  switch (key) {
    case Qt::Key_PageUp: target = GetNodePageUp(FFocusedNode); align = 1; break;
    case Qt::Key_PageDown: target = GetNodePageDown(FFocusedNode); align = 2; break;
    case Qt::Key_End: target = GetLastVisibleNode(FFocusedNode); align = 2; break;
    case Qt::Key_Home: target = GetFirstVisibleNode(FFocusedNode); align = 1; break;
    case Qt::Key_Left: target = GetNodeLeft(FFocusedNode); align = 1; horizontal = true; break;
    case Qt::Key_Up: target = GetNodeAbove(FFocusedNode); align = 1; break;
    case Qt::Key_Right: target = GetNodeRight(FFocusedNode); align = 2; horizontal = true; break;
    case Qt::Key_Down: target = GetNodeBelow(FFocusedNode); align = 2; break;
    default: break;
  }
  QPointer<TVirtualTreeData> self(this);
  int k = key;
  // A key that moves nowhere (a command such as Delete or Enter, a modifier
  // alone, Escape, Space) selects nothing: a command acts on what the user
  // selected, and whatever it selects afterwards is its own business.
  if (align == 0) {
    if (OnKeyDown) OnKeyDown(this, k, shift);
    return;
  }
  // At the edge the keys stay on the focused node rather than jump to the
  // first one.
  if (target == nullptr && FFocusedNode != nullptr && FSelectedCount == 0) target = FFocusedNode;
  {
    TUpdateGuard guard(this);
    if (target != nullptr) {
      if (align == 1)
        horizontal ? ScrollLeftIntoView(target) : ScrollTopIntoView(target);
      else
        horizontal ? ScrollRightIntoView(target) : ScrollBottomIntoView(target);
      // Passes through the same ClickNode as the mouse, with the same modifiers, so Shift and Ctrl
      // are handled in one place for both.
      ClickNode(target, hpNode, shift);
    } else {
      SelectFirstIfNone();
    }
  }
  // Handlers run during the click may have deleted the control, and OnKeyDown is a member of it.
  if (!self) return;
  if (OnKeyDown) OnKeyDown(this, k, shift);
}

void TVirtualTreeData::KeyUp(int key, TShiftState shift) {
  int k = key;
  if (OnKeyUp) OnKeyUp(this, k, shift);
}

void TVirtualTreeData::keyPressEvent(QKeyEvent* event) {
  KeyDown(event->key(), ShiftFrom(event->modifiers(), Qt::NoButton));
  event->accept();
}

void TVirtualTreeData::keyReleaseEvent(QKeyEvent* event) {
  KeyUp(event->key(), ShiftFrom(event->modifiers(), Qt::NoButton));
  event->accept();
}

// --- focus and context menu ---

void TVirtualTreeData::focusInEvent(QFocusEvent* event) {
  TWinPaintBox32::focusInEvent(event);
  // Selected nodes look different with and without the focus.
  InvalidateSelected();
  if (OnWMSetFocus) OnWMSetFocus(this);
}

void TVirtualTreeData::focusOutEvent(QFocusEvent* event) {
  // Qt also sends this event when a popup opens, although the widget is still the application's
  // focus widget. That doesn't count as losing the focus, so neither the selection's look nor the
  // handler is touched.
  if (hasFocus()) return;
  TWinPaintBox32::focusOutEvent(event);
  InvalidateSelected();
  if (OnWMKillFocus) OnWMKillFocus(this);
}

void TVirtualTreeData::contextMenuEvent(QContextMenuEvent* event) {
  if (FSuppressContextMenu) {
    event->accept();
    return;
  }
  std::int32_t left = 0;
  std::int32_t top = 0;
  // A menu opened from the keyboard never counts as being on the background, wherever its position
  // falls.
  FContextMenuOnBackground = event->reason() == QContextMenuEvent::Mouse &&
                             GetNodeAtPoint(event->pos().x(), event->pos().y(), true, left, top) == nullptr;
  QPointer<TVirtualTreeData> self(this);
  // FPopupMenu is read only after this call, so the handler can still prepare or replace the menu.
  // It may also delete the control, which the next line checks.
  if (OnBeforePoPup) OnBeforePoPup(this);
  if (!self) return;
  // Keeps the release that may follow from making the click MouseDown put off, which could change
  // the selection the menu's command is meant for.
  FPressedNode = nullptr;
  if (FPopupMenu != nullptr) {
    FPopupMenu->popup(event->globalPos());
    event->accept();
  } else {
    event->ignore();
  }
}

// --- auto-scroll ---

void TVirtualTreeData::AutoScrollTick() {
  // Reads the pointer itself because the timer ticks without a mouse event, also while the mouse
  // is still. The scrolling is separate, in AutoScrollTickAt, which works for any point.
  if (!hasFocus()) return;
  const QPoint p = mapFromGlobal(QCursor::pos());
  AutoScrollTickAt(Point(p.x(), p.y()));
}

// Scrolls faster the further the point lies beyond an inner margin, 30 pixels at the sides and 20
// at top and bottom. In a client area of 400 by 300 the inner rectangle is 30, 20, 370, 280: a
// point at 390, 10 gives dx = -20 and dy = 10, and a point inside gives 0 for both.
void TVirtualTreeData::AutoScrollTickAt(TPoint p) {
  try {
    const TRect client = GetClientRect();
    const TRect inner = Rect(client.Left + 30, client.Top + 20, client.Right - 30, client.Bottom - 20);
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    if (p.X > inner.Right)
      dx = -(p.X - inner.Right);
    else if (p.X < inner.Left)
      dx = inner.Left - p.X;
    if (p.Y > inner.Bottom)
      dy = -(p.Y - inner.Bottom);
    else if (p.Y < inner.Top)
      dy = inner.Top - p.Y;
    ScrollBy(dx, dy);
  } catch (...) {
    // A tick that failed is simply the next tick's business.
  }
}

// --- drag source ---

void TVirtualTreeData::ClearDragData() {}

// Takes the press point in content coordinates and blocks until the drag ends. It returns
// IgnoreAction without a drag when PrepareDragData supplied no format. The control may no longer
// exist on return.
Qt::DropAction TVirtualTreeData::StartDrag(std::int32_t x, std::int32_t y) {
  auto* data = new QMimeData;
  try {
    PrepareDragData(data);
  } catch (...) {
    // Until setMimeData hands the data to the QDrag, this method owns it and must delete it on
    // each early way out.
    delete data;
    throw;
  }
  // Only the program's own formats make a drag worth starting.
  if (data->formats().isEmpty()) {
    delete data;
    return Qt::IgnoreAction;
  }
  auto* drag = new QDrag(this);
  drag->setMimeData(data);
  QPoint hotSpot;
  const QPixmap image = CreateDragImage(x, y, hotSpot);
  if (!image.isNull()) {
    drag->setPixmap(image);
    drag->setHotSpot(hotSpot);
  }
  QPointer<TVirtualTreeData> self(this);
  Qt::DropAction result;
  // DragRunner, when set, stands in for Qt's drag loop. QDrag::exec disposes of the drag object
  // itself; without it, that has to be asked for here.
  if (DragRunner) {
    result = DragRunner(*drag);
    drag->deleteLater();
  } else {
    // The nested loop may run change records that delete nodes, or the
    // control itself; nothing below holds a node.
    result = drag->exec(Qt::CopyAction | Qt::MoveAction);
  }
  if (!self) return result;
  ClearDragData();
  // The drag took the release.
  ResetPressState();
  return result;
}

// --- drop target ---

void TVirtualTreeData::UpdateDropTarget(TPoint point) {
  // Tests the point afresh and repaints both the node that was the target and the new one. The new
  // node is repainted even when it is the same as before, because the attach mode can change as
  // the pointer moves within it.
  TRect rect;
  TVirtualTreeDataNode* candidate = GetNodeAtClientPoint(point, rect);
  TUpdateGuard guard(this);
  InvalidateDropMark();
  if (FDropNode != nullptr && FDropNode != candidate) InvalidateNode(FDropNode);
  FDropNode = candidate;
  FAttachMode = candidate != nullptr ? GetAttachMode(candidate, point, rect) : amNoWhere;
  if (FDropNode != nullptr) InvalidateNode(FDropNode);
}

void TVirtualTreeData::DoDragEnter(TShiftState shift, TPoint point, std::uint32_t& effect) {
  // Runs before the first UpdateDropTarget of this drag, so the handler gets the null node and
  // amNoWhere that the last leave or drop left behind.
  if (OnDragEnter) OnDragEnter(this, shift, FDropNode, FAttachMode, point, effect);
}

void TVirtualTreeData::DoDragOver(TShiftState shift, TPoint point, std::uint32_t& effect) {
  effect |= deScroll;
  UpdateDropTarget(point);
  if (OnDragOver) OnDragOver(this, shift, FDropNode, FAttachMode, point, effect);
}

void TVirtualTreeData::DoGetDropEffect(TShiftState shift, TPoint point, std::uint32_t& effect) {
  // Called after OnDragOver, so what this handler writes to effect is what ActionOf judges.
  if (OnGetDropEffect) OnGetDropEffect(this, shift, FDropNode, FAttachMode, point, effect);
}

void TVirtualTreeData::DoDrop(TShiftState shift, TPoint point, std::uint32_t& effect) {
  QPointer<TVirtualTreeData> self(this);
  // The handler needs the target, so FDropNode and FAttachMode are cleared only afterwards, and
  // only if the control outlived the handler.
  if (OnDrop) OnDrop(this, shift, FDropNode, FAttachMode, point, effect);
  if (!self) return;
  InvalidateDropMark();
  FDropNode = nullptr;
  FAttachMode = amNoWhere;
  ResetPressState();
  RequestRepaint();
}

void TVirtualTreeData::DoDragLeave() {
  // The old mark is invalidated and the target cleared before OnDragLeave runs, so the handler
  // finds no drop target any more.
  InvalidateDropMark();
  FDropNode = nullptr;
  FAttachMode = amNoWhere;
  RequestRepaint();
  if (OnDragLeave) OnDragLeave(this);
}

void TVirtualTreeData::dragEnterEvent(QDragEnterEvent* event) {
  // The mime data belongs to the drag, not to the control. FDropData is therefore set only while
  // an event is handled and goes back to null at the end, so no pointer to freed data is left.
  FDropData = event->mimeData();
  const TShiftState shift = ShiftFrom(event->modifiers(), event->buttons());
  const TPoint p = PointOf(event->position());
  std::uint32_t effect = EffectOf(event);
  DoDragEnter(shift, p, effect);
  DoDragOver(shift, p, effect);
  DoGetDropEffect(shift, p, effect);
  const Qt::DropAction action = ActionOf(effect, event->possibleActions());
  // The enter is taken either way, so that the moves that follow can decide.
  if (action != Qt::IgnoreAction) event->setDropAction(action);
  event->accept();
  FDropData = nullptr;
}

void TVirtualTreeData::dragMoveEvent(QDragMoveEvent* event) {
  FDropData = event->mimeData();
  const TShiftState shift = ShiftFrom(event->modifiers(), event->buttons());
  const TPoint p = PointOf(event->position());
  std::uint32_t effect = EffectOf(event);
  DoDragOver(shift, p, effect);
  DoGetDropEffect(shift, p, effect);
  const Qt::DropAction action = ActionOf(effect, event->possibleActions());
  // Decided anew for each move: the same drag can be refused over one node and accepted over the
  // next.
  if (action != Qt::IgnoreAction) {
    event->setDropAction(action);
    event->accept();
  } else {
    event->ignore();
  }
  FDropData = nullptr;
}

void TVirtualTreeData::dragLeaveEvent(QDragLeaveEvent* event) {
  DoDragLeave();
  event->accept();
}

void TVirtualTreeData::dropEvent(QDropEvent* event) {
  QPointer<TVirtualTreeData> self(this);
  FDropData = event->mimeData();
  const TShiftState shift = ShiftFrom(event->modifiers(), event->buttons());
  const TPoint p = PointOf(event->position());
  std::uint32_t effect = EffectOf(event);
  // The target as it stands at the drop point, whatever the last move said.
  UpdateDropTarget(p);
  DoGetDropEffect(shift, p, effect);
  const Qt::DropAction action = ActionOf(effect, event->possibleActions());
  // A refused drop gets no further leave event from Qt, so DoDragLeave is called here to clear the
  // mark and the target.
  if (action == Qt::IgnoreAction) {
    FDropData = nullptr;
    DoDragLeave();
    event->ignore();
    return;
  }
  // The action was settled before this call, so a change OnDrop makes to effect doesn't alter what
  // the source is told.
  DoDrop(shift, p, effect);
  if (!self) return;
  FDropData = nullptr;
  event->setDropAction(action);
  event->accept();
}

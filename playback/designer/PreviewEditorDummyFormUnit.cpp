/*
 * Builds the popup menu of the layout editors and turns a chosen item into a call on the attached
 * editor. The creator registered by InitializePreviewEditorDummyFormUnit makes a form that owns
 * the menu, and AttachEditor then hands it an editor and a callback for the form's end. When the
 * menu is about to open, UpdatePopupMenu reads the editor's path and current mark and sets which
 * items are enabled and checked. The handlers ask for the interface they need at the moment of the
 * click, so a detached editor means no action. LiveMenuForms lists a form from its constructor to
 * its destructor, which lets the finalization free those still left.
 */
#include "playback/designer/PreviewEditorDummyFormUnit.h"

#include "browser/services/TemporaryClipboardInt.h"
#include "framework/InterfaceFactoryTools.h"
#include "framework/Localizer.h"
#include "playback/designer/PreviewEditorManualTypeInForm.h"
#include "playback/designer/RotateMovePathFormUnit.h"
#include "playback/designer/ScaleMovementPathFormUnit.h"
#include "slideshow/TimeToValue.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QMenu>

#include <cmath>
#include <numbers>
#include <set>
#include <utility>

namespace {
// Each string pairs a dotted identifier with a German text, and an ampersand marks the letter Qt
// underlines as the item's shortcut. The texts are loaded once, while a form is being built, so a
// form that already exists keeps the wording it was made with.
constexpr TResourceString SDummyFormCaption{"PreviewEditorDummyFormUnit.SDummyFormCaption",
                                            "PreviewEditorDummyForm"};
constexpr TResourceString SAddPoint{"PreviewEditorDummyFormUnit.SAddPoint", "&Marke einfügen"};
constexpr TResourceString SAddPointHint{"PreviewEditorDummyFormUnit.SAddPointHint", "Neue Bewegungsmarke einfügen"};
constexpr TResourceString SDeletePoint{"PreviewEditorDummyFormUnit.SDeletePoint", "Marke &löschen"};
constexpr TResourceString SDeletePointHint{"PreviewEditorDummyFormUnit.SDeletePointHint",
                                           "Ausgewählte Bewegungsmarken löschen"};
constexpr TResourceString SCopyPath{"PreviewEditorDummyFormUnit.SCopyPath", "Pfad &kopieren"};
constexpr TResourceString SCopyPathHint{"PreviewEditorDummyFormUnit.SCopyPathHint", "Bewegungspfad kopieren"};
constexpr TResourceString SInsertPath{"PreviewEditorDummyFormUnit.SInsertPath", "Pfad &einfügen"};
constexpr TResourceString SInsertPathHint{"PreviewEditorDummyFormUnit.SInsertPathHint",
                                          "Einen zuvor kopierten Bewegungspfad einfügen"};
constexpr TResourceString SPointBorder{"PreviewEditorDummyFormUnit.SPointBorder", "&Positionsrahmen"};
constexpr TResourceString SCustomSize{"PreviewEditorDummyFormUnit.SCustomSize", "&Individuelle Größe"};
constexpr TResourceString SCustomSizeHint{"PreviewEditorDummyFormUnit.SCustomSizeHint",
                                          "Positionensrahmen individuell einstellen"};
constexpr TResourceString SSizeFromPrev{"PreviewEditorDummyFormUnit.SSizeFromPrev", "Größe vom &Vorgänger verwenden"};
constexpr TResourceString SSizeFromPrevHint{"PreviewEditorDummyFormUnit.SSizeFromPrevHint",
                                            "Positionsrahmen von der vorherigen Bewegungsmarke verwenden"};
constexpr TResourceString SAspect{"PreviewEditorDummyFormUnit.SAspect", "&Seitenverhältnis"};
constexpr TResourceString SAspectProportional{"PreviewEditorDummyFormUnit.SAspectProportional", "Proportional"};
constexpr TResourceString SAspectFit{"PreviewEditorDummyFormUnit.SAspectFit", "Proportional einpassen"};
constexpr TResourceString SAspectStretch{"PreviewEditorDummyFormUnit.SAspectStretch", "Strecken"};
constexpr TResourceString SEdgeKind{"PreviewEditorDummyFormUnit.SEdgeKind", "&Kurventyp"};
constexpr TResourceString SEdgeSmooth{"PreviewEditorDummyFormUnit.SEdgeSmooth", "Weich"};
constexpr TResourceString SEdgeSmoothHint{"PreviewEditorDummyFormUnit.SEdgeSmoothHint", "Weiche Bewegung festlegen"};
constexpr TResourceString SEdgeHard{"PreviewEditorDummyFormUnit.SEdgeHard", "Hart"};
constexpr TResourceString SEdgeHardHint{"PreviewEditorDummyFormUnit.SEdgeHardHint", "Harte Bewegung festlegen"};
constexpr TResourceString STransformPath{"PreviewEditorDummyFormUnit.STransformPath", "Pfad &transformieren"};
constexpr TResourceString SMirrorHorz{"PreviewEditorDummyFormUnit.SMirrorHorz", "&Horizontal spiegeln"};
constexpr TResourceString SMirrorVert{"PreviewEditorDummyFormUnit.SMirrorVert", "&Vertikal spiegeln"};
constexpr TResourceString SRotateClockwise{"PreviewEditorDummyFormUnit.SRotateClockwise", "Drehung um 90° &im UZS"};
constexpr TResourceString SRotateUnclockwise{"PreviewEditorDummyFormUnit.SRotateUnclockwise",
                                             "Drehung um 90° &gegen UZS"};
constexpr TResourceString SRotate180{"PreviewEditorDummyFormUnit.SRotate180", "Drehung &um 180°"};
constexpr TResourceString SRotateManual{"PreviewEditorDummyFormUnit.SRotateManual", "Dre&hung per Eingabe..."};
constexpr TResourceString SScalePathLength{"PreviewEditorDummyFormUnit.SScalePathLength", "Dauer a&npassen..."};
constexpr TResourceString SEditPoint{"PreviewEditorDummyFormUnit.SEditPoint", "M&anuelle Eingabe..."};
constexpr TResourceString SEditPointHint{"PreviewEditorDummyFormUnit.SEditPointHint", "Öffnet die manuelle Eingabe"};
constexpr TResourceString SSelectAll{"PreviewEditorDummyFormUnit.SSelectAll", "Alle Marken aus&wählen"};
constexpr TResourceString SSelectAllHint{"PreviewEditorDummyFormUnit.SSelectAllHint",
                                         "Alle Marken des Bewegungspfades auswählen"};

// The forms alive, so the unit's finalization can free those whose close
// never reached an event loop.
std::set<TPreviewEditorDummyFormImp*>& LiveMenuForms() {
  // A function-local static is constructed at the first call, so the set exists before the first
  // form enters itself, whatever the order in which the units start.
  static std::set<TPreviewEditorDummyFormImp*> forms;
  return forms;
}

// The names under which RotateManualMenuItemClick keeps the last angle and direction in the
// temporary clipboard. Reading and writing must use the same pair, or the dialog falls back to 0
// degrees clockwise.
constexpr const char* RotationAngleKey = "MovementPathRotationAngle";
constexpr const char* RotationClockwiseKey = "MovementPathRotationClockwise";

QString MenuText(const TResourceString& s) { return QString::fromStdString(LoadResString(s)); }

// The menu owns the action it returns, so callers only keep the pointer. A null hint leaves status
// tip and tool tip unset, as for the mirror and rotation items whose caption says enough.
QAction* AddMenuItem(QMenu* menu, const char* name, const TResourceString& caption, const TResourceString* hint) {
  QAction* action = menu->addAction(MenuText(caption));
  action->setObjectName(name);
  if (hint != nullptr) {
    action->setStatusTip(MenuText(*hint));
    action->setToolTip(MenuText(*hint));
  }
  return action;
}

QMenu* AddSubMenu(QMenu* menu, const char* name, const TResourceString& caption) {
  QMenu* sub = menu->addMenu(MenuText(caption));
  sub->setObjectName(name);
  // A submenu consists of two objects: the QMenu, and the action that stands for it in the parent
  // menu. Both get the name, and it is the action that UpdatePopupMenu enables or disables.
  sub->menuAction()->setObjectName(name);
  return sub;
}

}  // namespace

// The product applies its rightmost factor first, so the order of the operands matters. Mirroring
// horizontally takes x = 200000 to -300000 at the origin, then to 300000, and back to 800000,
// while y stays as it was. A point at x = 500000 does not move.
TMatrix4x4 MakeMirrorPathMatrix(bool horizontally) {
  const TMatrix4x4 toOrigin = MakeTranslationMatrix(-PathTransformPivot, -PathTransformPivot, 0);
  const TMatrix4x4 mirror = horizontally ? MakeScaleMatrix(-1, 1, 1) : MakeScaleMatrix(1, -1, 1);
  const TMatrix4x4 back = MakeTranslationMatrix(PathTransformPivot, PathTransformPivot, 0);
  // To the origin first, mirrored there, moved back.
  return MatrixMultiply4x4(back, MatrixMultiply4x4(mirror, toOrigin));
}

// The pivot goes straight into the Euler matrix, so no separate translations are needed here. Only
// the third angle is used, which keeps the turn within the plane of the path; the matrix comes
// back through the reference parameter.
TMatrix4x4 MakeRotatePathMatrix(float radians) {
  TMatrix4x4 m;
  MakeEulerRotationMatrix(TVector3f{PathTransformPivot, PathTransformPivot, 0}, m, 0, 0, radians);
  return m;
}

// --- TPreviewEditorDummyFormImp ---

TPreviewEditorDummyFormImp::TPreviewEditorDummyFormImp() {
  // Entered here and removed in the destructor, so the set holds exactly the forms that
  // FinalizePreviewEditorDummyFormUnit still has to delete.
  LiveMenuForms().insert(this);
  setObjectName("PreviewEditorDummyForm");
  setWindowTitle(MenuText(SDummyFormCaption));
  setAttribute(Qt::WA_DeleteOnClose);
  // The menu is a child of the form, and the items and groups belong to the menu or the form.
  // Deleting the form therefore takes all of them along, and the pointers kept in the members must
  // not outlive it.
  MoveablePopupMenu = new QMenu(this);
  MoveablePopupMenu->setObjectName("MoveablePopupMenu");
  // QMenu does not show the tool tips of its actions unless told to; without this line the hints
  // would appear only as status tips.
  MoveablePopupMenu->setToolTipsVisible(true);
  QMenu* m = MoveablePopupMenu;
  MoveAddPointMenuItem = AddMenuItem(m, "MoveAddPointMenuItem", SAddPoint, &SAddPointHint);
  MoveDeletePointMenuItem = AddMenuItem(m, "MoveDeletePointMenuItem", SDeletePoint, &SDeletePointHint);
  m->addSeparator();
  CopyPathMenuItem = AddMenuItem(m, "CopyPathMenuItem", SCopyPath, &SCopyPathHint);
  InsertPathMenuItem = AddMenuItem(m, "InsertPathMenuItem", SInsertPath, &SInsertPathHint);
  m->addSeparator();
  MovePointBorderMenuItem = AddSubMenu(m, "MovePointBorderMenuItem", SPointBorder);
  // A QActionGroup is exclusive by default, so checking one of the two size items unchecks the
  // other. UpdatePopupMenu relies on this and sets only the item that applies.
  auto* borderGroup = new QActionGroup(this);
  BorderCustomSizeMenuItem =
      AddMenuItem(MovePointBorderMenuItem, "BorderCustomSizeMenuItem", SCustomSize, &SCustomSizeHint);
  BorderUseSizeFromPrevMenuItem =
      AddMenuItem(MovePointBorderMenuItem, "BorderUseSizeFromPrevMenuItem", SSizeFromPrev, &SSizeFromPrevHint);
  for (QAction* a : {BorderCustomSizeMenuItem, BorderUseSizeFromPrevMenuItem}) {
    a->setCheckable(true);
    borderGroup->addAction(a);
  }
  Seitenverhltnis1 = AddSubMenu(m, "Seitenverhltnis1", SAspect);
  // Hiding the submenu's action keeps the whole aspect submenu out of the popup, although its
  // items are built and connected like the others.
  Seitenverhltnis1->menuAction()->setVisible(false);
  auto* aspectGroup = new QActionGroup(this);
  // The numbers are what SetAspectMode receives. They do not follow the order of display: the
  // third entry, stretching, carries 0.
  const std::pair<const TResourceString*, std::uint8_t> aspects[] = {
      {&SAspectProportional, 1}, {&SAspectFit, 2}, {&SAspectStretch, 0}};
  for (const auto& [caption, mode] : aspects) {
    QAction* a = Seitenverhltnis1->addAction(MenuText(*caption));
    a->setCheckable(true);
    aspectGroup->addAction(a);
    // The mode is copied into the lambda because the array it comes from is gone once the
    // constructor returns, long before an item can be clicked.
    connect(a, &QAction::triggered, this, [this, mode = mode] { AspectModeMenuItemClick(mode); });
  }
  EdgeKindeMenuItem = AddSubMenu(m, "EdgeKindeMenuItem", SEdgeKind);
  // Also exclusive: of the smooth and the hard curve at most one is checked at a time.
  auto* edgeGroup = new QActionGroup(this);
  EdgeTypeSmoothMenuItem = AddMenuItem(EdgeKindeMenuItem, "EdgeTypeSmoothMenuItem", SEdgeSmooth, &SEdgeSmoothHint);
  EdgeTypeHardMenuItem = AddMenuItem(EdgeKindeMenuItem, "EdgeTypeHardMenuItem", SEdgeHard, &SEdgeHardHint);
  for (QAction* a : {EdgeTypeSmoothMenuItem, EdgeTypeHardMenuItem}) {
    a->setCheckable(true);
    edgeGroup->addAction(a);
  }
  m->addSeparator();
  TransormPathMenuItem = AddSubMenu(m, "TransormPathMenuItem", STransformPath);
  MirrorHorzMenuItem = AddMenuItem(TransormPathMenuItem, "MirrorHorzMenuItem", SMirrorHorz, nullptr);
  MirrorVertMenuItem = AddMenuItem(TransormPathMenuItem, "MirrorVertMenuItem", SMirrorVert, nullptr);
  TransormPathMenuItem->addSeparator();
  Rotate90ClockwiseMenuItem =
      AddMenuItem(TransormPathMenuItem, "Rotate90ClockwiseMenuItem", SRotateClockwise, nullptr);
  Rotate90UnclockwiseMenuItem =
      AddMenuItem(TransormPathMenuItem, "Rotate90UnclockwiseMenuItem", SRotateUnclockwise, nullptr);
  Rotate180MenuItem = AddMenuItem(TransormPathMenuItem, "Rotate180MenuItem", SRotate180, nullptr);
  RotateManualMenuItem = AddMenuItem(TransormPathMenuItem, "RotateManualMenuItem", SRotateManual, nullptr);
  m->addSeparator();
  ScalePathLengthMenuItem = AddMenuItem(m, "ScalePathLengthMenuItem", SScalePathLength, nullptr);
  MoveEditPointMenuItem = AddMenuItem(m, "MoveEditPointMenuItem", SEditPoint, &SEditPointHint);
  m->addSeparator();
  MovePointSelectAllMenuItem = AddMenuItem(m, "MovePointSelectAllMenuItem", SSelectAll, &SSelectAllHint);

  // Runs on every opening, since selection, path and clipboard may have changed since the last
  // one. PrepareMenu does the same update for a caller that needs the states without opening the
  // menu. The connections use this form as their context, so Qt drops them when it is destroyed.
  connect(MoveablePopupMenu, &QMenu::aboutToShow, this, [this] { UpdatePopupMenu(); });
  connect(MoveAddPointMenuItem, &QAction::triggered, this, [this] { MoveAddPointMenuItemClick(); });
  connect(MoveDeletePointMenuItem, &QAction::triggered, this, [this] { MoveDeletePointMenuItemClick(); });
  connect(CopyPathMenuItem, &QAction::triggered, this, [this] { CopyPathMenuItemClick(); });
  connect(InsertPathMenuItem, &QAction::triggered, this, [this] { InsertPathMenuItemClick(); });
  connect(BorderCustomSizeMenuItem, &QAction::triggered, this, [this] { BorderCustomSizeMenuItemClick(); });
  connect(BorderUseSizeFromPrevMenuItem, &QAction::triggered, this, [this] { BorderUseSizeFromPrevMenuItemClick(); });
  // The argument is the edge type handed to the editor: 0 for the smooth curve, 1 for the hard
  // one. UpdatePopupMenu reads the mark's EdgeType back by the same rule, with anything but 0
  // shown as hard.
  connect(EdgeTypeSmoothMenuItem, &QAction::triggered, this, [this] { EdgeTypeMenuItemClick(0); });
  connect(EdgeTypeHardMenuItem, &QAction::triggered, this, [this] { EdgeTypeMenuItemClick(1); });
  connect(MirrorHorzMenuItem, &QAction::triggered, this,
          [this] { TransformPathMenuItemClick(MakeMirrorPathMatrix(true)); });
  connect(MirrorVertMenuItem, &QAction::triggered, this,
          [this] { TransformPathMenuItemClick(MakeMirrorPathMatrix(false)); });
  // Positive angles turn clockwise on the screen, so a quarter turn clockwise is pi / 2.
  connect(Rotate90ClockwiseMenuItem, &QAction::triggered, this,
          [this] { TransformPathMenuItemClick(MakeRotatePathMatrix(std::numbers::pi_v<float> / 2)); });
  // A quarter turn the other way is expressed as three quarters clockwise: 270 degrees forward
  // ends where 90 degrees backward does.
  connect(Rotate90UnclockwiseMenuItem, &QAction::triggered, this,
          [this] { TransformPathMenuItemClick(MakeRotatePathMatrix(3 * std::numbers::pi_v<float> / 2)); });
  connect(Rotate180MenuItem, &QAction::triggered, this,
          [this] { TransformPathMenuItemClick(MakeRotatePathMatrix(std::numbers::pi_v<float>)); });
  connect(RotateManualMenuItem, &QAction::triggered, this, [this] { RotateManualMenuItemClick(); });
  connect(ScalePathLengthMenuItem, &QAction::triggered, this, [this] { ScalePathLengthMenuItemClick(); });
  connect(MoveEditPointMenuItem, &QAction::triggered, this, [this] { MoveEditPointMenuItemClick(); });
  connect(MovePointSelectAllMenuItem, &QAction::triggered, this, [this] { MovePointSelectAllMenuItemClick(); });
}

// The callback tells whoever attached the editor that its form pointer is no longer valid. It is
// moved out of the member before the call, so it cannot run a second time even if it leads back to
// this form.
TPreviewEditorDummyFormImp::~TPreviewEditorDummyFormImp() {
  LiveMenuForms().erase(this);
  // The editor makes a new form on its next use.
  if (auto released = std::exchange(FReleased, nullptr)) released();
}

// Keeps a plain pointer and does not own the editor, so the caller must attach nullptr before the
// editor goes away. Attaching again replaces the earlier callback without calling it.
void TPreviewEditorDummyFormImp::AttachEditor(TPreviewEditorBase* editor, std::function<void()> released) {
  FEditor = editor;
  FReleased = std::move(released);
}

// Until the deferred deletion runs, the form stays in LiveMenuForms. If the event loop never gets
// to it, the finalization deletes the form directly, and Qt then discards the pending request, so
// it is not deleted twice.
void TPreviewEditorDummyFormImp::PostClose() {
  // A menu still open on the screen may be running its own loop: the form
  // goes when control is back in the event loop.
  deleteLater();
}

// The query is made anew on each call rather than cached, so the result follows FEditor. An empty
// pointer covers both cases, no editor attached and an editor without this interface, and the
// handlers test only for that.
IPtr<IItemPreviewEditor> TPreviewEditorDummyFormImp::ItemEditor() const {
  return FEditor != nullptr ? Query<IItemPreviewEditor>(static_cast<IPreviewEditor*>(FEditor))
                            : IPtr<IItemPreviewEditor>();
}

IPtr<IRectItemPreviewEditor> TPreviewEditorDummyFormImp::RectEditor() const {
  return FEditor != nullptr ? Query<IRectItemPreviewEditor>(static_cast<IPreviewEditor*>(FEditor))
                            : IPtr<IRectItemPreviewEditor>();
}

// Works from the most general condition to the narrowest: pasting depends on the movable interface
// alone, the remaining states need the rect interface, and most of those also need a current mark
// in a path of at least two. Items not touched here, such as adding a mark, copying and the
// transforms, keep their enabled state.
void TPreviewEditorDummyFormImp::UpdatePopupMenu() {
  const IPtr<IRectItemPreviewEditor> rect = RectEditor();
  const IPtr<IMoveablePreviewEditor> moveable =
      FEditor != nullptr ? Query<IMoveablePreviewEditor>(static_cast<IPreviewEditor*>(FEditor))
                         : IPtr<IMoveablePreviewEditor>();
  // Set before the early return below, because an editor may be able to take a pasted path without
  // offering the rect interface.
  InsertPathMenuItem->setEnabled(moveable && moveable->CanPastePath());
  if (!rect) {
    for (QAction* a : {MoveDeletePointMenuItem, EdgeKindeMenuItem->menuAction(), ScalePathLengthMenuItem,
                       MovePointBorderMenuItem->menuAction(), MovePointSelectAllMenuItem})
      a->setEnabled(false);
    return;
  }
  // The interface serves as a mark: an editor that answers the query does not let its path be
  // altered through these items, and all of them below are disabled for it.
  const bool cannot = static_cast<bool>(Query<ICantAddPointsEditor>(rect.get()));
  TTimeToRectValue* path = rect->GetPath();
  const std::int32_t keys = path != nullptr ? path->GetCount() : 0;
  TTimeRectValue* current = rect->GetCurrentKey();
  // More than one key implies that the path exists, since a null path counts as 0 keys. The
  // conditions below can therefore use path without a test of their own, provided hasMarks stays
  // the first operand.
  const bool hasMarks = current != nullptr && keys > 1;
  MoveDeletePointMenuItem->setEnabled(hasMarks && !cannot);
  EdgeKindeMenuItem->menuAction()->setEnabled(hasMarks && !cannot);
  // A path whose last mark lies at 0 has no duration a factor could change.
  ScalePathLengthMenuItem->setEnabled(hasMarks && !cannot && path->GetKey(keys - 1)->Time > 0);
  // The first mark, at index 0, has no predecessor whose size it could take, so the frame submenu
  // is off for it. It is also off when the editor takes the size from the first mark only.
  MovePointBorderMenuItem->menuAction()->setEnabled(hasMarks && path->IndexOfKey(current) != 0 && !cannot &&
                                                    !rect->GetSizeFromFirstOnly());
  MovePointSelectAllMenuItem->setEnabled(keys > 1 && !cannot);
  if (hasMarks) {
    // One inherited dimension is enough to show the mark as using its predecessor's size.
    // setChecked does not emit triggered, so showing the state does not call the handlers and
    // change the path.
    const bool inherits = current->Width == rsInheritPrevious || current->Height == rsInheritPrevious;
    (inherits ? BorderUseSizeFromPrevMenuItem : BorderCustomSizeMenuItem)->setChecked(true);
    (current->EdgeType != 0 ? EdgeTypeHardMenuItem : EdgeTypeSmoothMenuItem)->setChecked(true);
  }
}

// The handler only forwards: what adding a mark means, and where it goes, is left to the editor.
void TPreviewEditorDummyFormImp::MoveAddPointMenuItemClick() {
  if (const IPtr<IItemPreviewEditor> editor = ItemEditor()) editor->AddPoint();
}

void TPreviewEditorDummyFormImp::MoveDeletePointMenuItemClick() {
  if (const IPtr<IItemPreviewEditor> editor = ItemEditor()) editor->DeleteSelectedPoints();
}

// The copied path is handled by the movable interface, for which there is no helper like
// ItemEditor, so the null test on FEditor stands here before the cast.
void TPreviewEditorDummyFormImp::CopyPathMenuItemClick() {
  if (FEditor == nullptr) return;
  if (const IPtr<IMoveablePreviewEditor> editor = Query<IMoveablePreviewEditor>(static_cast<IPreviewEditor*>(FEditor)))
    editor->CopyPath();
}

void TPreviewEditorDummyFormImp::InsertPathMenuItemClick() {
  if (FEditor == nullptr) return;
  if (const IPtr<IMoveablePreviewEditor> editor = Query<IMoveablePreviewEditor>(static_cast<IPreviewEditor*>(FEditor)))
    editor->PastePath();
}

void TPreviewEditorDummyFormImp::BorderCustomSizeMenuItemClick() {
  if (const IPtr<IRectItemPreviewEditor> editor = RectEditor()) editor->UseOwnSize();
}

void TPreviewEditorDummyFormImp::BorderUseSizeFromPrevMenuItemClick() {
  if (const IPtr<IRectItemPreviewEditor> editor = RectEditor()) editor->UseSizeOfPredecessor();
}

void TPreviewEditorDummyFormImp::AspectModeMenuItemClick(std::uint8_t mode) {
  if (const IPtr<IRectItemPreviewEditor> editor = RectEditor()) editor->SetAspectMode(mode);
}

void TPreviewEditorDummyFormImp::EdgeTypeMenuItemClick(std::uint8_t edgeType) {
  if (const IPtr<IItemPreviewEditor> editor = ItemEditor()) editor->SetEdgeType(edgeType);
}

// Shared by the two mirror items and the three fixed rotations, which differ only in the matrix.
// The reference needs to live only for the call, so a temporary may be passed.
void TPreviewEditorDummyFormImp::TransformPathMenuItemClick(const TMatrix4x4& matrix) {
  if (const IPtr<IItemPreviewEditor> editor = ItemEditor()) editor->TransformPath(matrix);
}

// Asks for an angle and a direction, starting from those last confirmed, and turns the path by
// them. Cancelling leaves both the path and the remembered values alone.
void TPreviewEditorDummyFormImp::RotateManualMenuItemClick() {
  // Tested first so that no dialog opens without something to turn. The pointer is not kept,
  // because the editor is asked for again after the dialog.
  if (!ItemEditor()) return;
  const IPtr<ITemporaryClipboard> clipboard = TryCreateInterface<ITemporaryClipboard>();
  double angle = 0;
  bool clockwise = true;
  // Without a clipboard service the dialog still works; it starts at 0 degrees clockwise and
  // remembers nothing.
  if (clipboard) {
    try {
      angle = clipboard->GetDouble(RotationAngleKey, 0);
      clockwise = clipboard->GetBoolean(RotationClockwiseKey, true);
    } catch (const std::exception&) {
      // Another value under our names: start from the defaults.
    }
  }
  TRotateMovePathForm form(QApplication::activeWindow());
  form.SetAngle(angle);
  form.SetClockwise(clockwise);
  if (!form.Execute()) return;
  angle = form.Angle();
  clockwise = form.Clockwise();
  if (clipboard) {
    clipboard->SetDouble(RotationAngleKey, angle);
    clipboard->SetBoolean(RotationClockwiseKey, clockwise);
  }
  // Degrees become radians and the direction becomes the sign. 90 degrees clockwise gives about
  // 1.571; the same angle counter-clockwise gives -1.571, the turn that the fixed menu item writes
  // as 3 pi / 2.
  const double radians = angle * std::numbers::pi / 180 * (clockwise ? 1 : -1);
  // The editor may have gone while the dialog was open.
  if (const IPtr<IItemPreviewEditor> editor = ItemEditor())
    editor->TransformPath(MakeRotatePathMatrix(static_cast<float>(radians)));
}

// Offers the time of the last mark as the present duration and lets the dialog choose a factor.
// With a last mark at 4000 and a factor of 1.5, ScaleTimes receives 1.5; the times themselves are
// changed by the editor.
void TPreviewEditorDummyFormImp::ScalePathLengthMenuItemClick() {
  const IPtr<IItemPreviewEditor> editor = ItemEditor();
  TTimeToRectValue* path = editor ? editor->GetPath() : nullptr;
  // A single mark has no duration to stretch. The test also protects the access to the last key,
  // which would use index -1 on an empty path.
  if (path == nullptr || path->GetCount() < 2) return;
  double factor = 1;
  if (!ExecuteScaleMovementPath(path->GetKey(path->GetCount() - 1)->Time, factor, QApplication::activeWindow()))
    return;
  // An unchanged factor is dropped here, so confirming the dialog without a change does not touch
  // the path.
  if (factor == 1) return;
  // Asked for again because the editor may have been detached while the dialog was open. The path
  // pointer read before the dialog is deliberately not used any more.
  if (const IPtr<IItemPreviewEditor> still = ItemEditor()) still->ScaleTimes(static_cast<float>(factor));
}

// Passes a bare pointer; the counted reference ends with this statement. From then on the dialog
// depends on the editor's destroy notice to let go of it in time.
void TPreviewEditorDummyFormImp::MoveEditPointMenuItemClick() {
  if (const IPtr<IRectItemPreviewEditor> editor = RectEditor()) ShowManualTypeIn(editor.get());
}

void TPreviewEditorDummyFormImp::MovePointSelectAllMenuItemClick() {
  if (const IPtr<IItemPreviewEditor> editor = ItemEditor()) editor->SelectAll();
}

// Ownership of a form does not pass to its user: it is ended through PostClose, by closing it, or
// by the finalization.
void InitializePreviewEditorDummyFormUnit() {
  SetPreviewEditorMenuFormCreator([]() -> TPreviewEditorDummyForm* { return new TPreviewEditorDummyFormImp(); });
}

// The creator is removed first, so a release callback run by the deletions below cannot have a new
// form made through it.
void FinalizePreviewEditorDummyFormUnit() {
  SetPreviewEditorMenuFormCreator(nullptr);
  // Iterates over a copy, because each destructor erases its form from the original set and would
  // invalidate the iterator in use.
  const std::set<TPreviewEditorDummyFormImp*> forms = LiveMenuForms();
  for (TPreviewEditorDummyFormImp* form : forms) delete form;
}

#include "slideshow/PreviewEditor.h"

#include "framework/ChangeNotifierImp.h"
#include "framework/ImageListInt.h"
#include "framework/InterfaceFactoryTools.h"
#include "framework/Localizer.h"
#include "framework/vcl/ClassRegistry.h"
#include "pictures/Bitmap32.h"
#include "pictures/BitmapTools.h"
#include "slideshow/Raster.h"
#include "slideshow/SlideShow.h"
#include "slideshow/TimeToValue.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr TResourceString SLayoutDesignerEdit{"PreviewEditor.SLayoutDesignerEdit", "Bearbeiten im Layout-Designer"};

// The change between OnBeginUpdate and OnEndUpdate, also when it raises.
template <class F>
void ChangeWithinUpdate(TPreviewEditorBase& editor, F&& change) {
  editor.BeginUpdate();
  try {
    change();
  } catch (...) {
    editor.EndUpdate();
    throw;
  }
  editor.EndUpdate();
}

TPreviewEditorMenuFormCreator& MenuFormCreator() {
  static TPreviewEditorMenuFormCreator creator;
  return creator;
}

}  // namespace

void SetPreviewEditorMenuFormCreator(TPreviewEditorMenuFormCreator Creator) { MenuFormCreator() = std::move(Creator); }

IPtr<IBitmap32> GetPreviewEditorIcon(const std::string& Name) {
  if (Name.empty()) return nullptr;
  const IPtr<IBaseImageList> cache = TryCreateInterface<IBaseImageList>();
  if (!cache) return nullptr;
  IPtr<IBitmap32> icon;
  cache->GetBitmapByName(Name, icon);
  if (icon) return icon;
  LoadBitmap32FromResource(HInstance(), Name, "PNG", icon, dmBlend);
  if (icon) cache->Add(icon.get(), Name);
  return icon;
}

// --- TPreviewEditorBase ---

TPreviewEditorBase::TPreviewEditorBase()
    : ChangeNotifier(NewChangeNotifier()), DestroyNotifier(NewChangeNotifier()), SceneGraph(NewSceneGraph()) {}

TPreviewEditorBase::~TPreviewEditorBase() {
  ChangeNotifier = nullptr;
  DestroyNotifier = nullptr;
}

void TPreviewEditorBase::BeforeDestruction() {
  if (TPreviewEditorDummyForm* form = std::exchange(MenuForm, nullptr)) {
    form->AttachEditor(nullptr, nullptr);
    form->PostClose();
  }
  if (DestroyNotifier) DestroyNotifier->Notify(0, static_cast<IPreviewEditor*>(this));
  TSwitchableReference::BeforeDestruction();
}

void TPreviewEditorBase::BeginEdit() {
  if (Object == nullptr) return;
  TSlideShow* show = Object->GetSlideShow();
  if (show == nullptr || show->UndoList() == nullptr) return;
  show->UndoList()->RecordObjectOnce(Object, LoadResString(SLayoutDesignerEdit), ukModify);
}

void TPreviewEditorBase::DoChange(std::int32_t Code) {
  if (OnChange) OnChange(this, Code);
}

bool TPreviewEditorBase::MouseDown(TPreviewEditorInfo& Info) {
  if (!Dragging && (Info.Shift & pesLeft)) {
    DownPos = TPoint{Info.X, Info.Y};
    DragDelta = TPoint{};
    Dragging = true;
    FirstMove = true;
  }
  return true;
}

bool TPreviewEditorBase::MouseMove(TPreviewEditorInfo& Info) {
  if (!Dragging) return true;
  // The edit begins with the first move, so a click makes no undo step.
  if (FirstMove) {
    FirstMove = false;
    BeginEdit();
  }
  DragDelta = TPoint{Info.X - DownPos.X, Info.Y - DownPos.Y};
  if (Info.Shift & pesRight) {
    CancelDrag();
    EndDrag();
  } else {
    DragMove(Info);
  }
  return true;
}

bool TPreviewEditorBase::MouseUp(TPreviewEditorInfo& Info) {
  if (Dragging) {
    if (Info.Shift & pesRight)
      CancelDrag();
    else
      CommitDrag();
    EndDrag();
  }
  return true;
}

void TPreviewEditorBase::SetDisplaySize(std::int32_t Width, std::int32_t Height) {
  DisplayWidth = Width;
  DisplayHeight = Height;
}

void TPreviewEditorBase::PreparePopupMenu() {
  if (TPreviewEditorDummyForm* form = GetMenuForm()) form->PrepareMenu();
}

void TPreviewEditorBase::DrawMarkIcons(IBitmap32* Target, const TRect& R, const std::vector<std::string>& Icons) {
  TBitmap32* target = Bitmap32Of(Target);
  if (target == nullptr) return;
  std::int32_t x = R.Left + 2;
  const std::int32_t y = R.Top + 2;
  for (const std::string& name : Icons) {
    const IPtr<IBitmap32> icon = GetPreviewEditorIcon(name);
    TBitmap32* bitmap = Bitmap32Of(icon.get());
    if (bitmap == nullptr) continue;
    bitmap->SetDrawMode(dmBlend);
    bitmap->DrawTo(target, x, y);
    x += bitmap->Width() + 2;
  }
}

void TPreviewEditorBase::Notify(TPreviewEditorNotification& N) {
  if (ChangeNotifier)
    ChangeNotifier->Notify(reinterpret_cast<std::intptr_t>(&N), static_cast<IPreviewEditor*>(this));
}

void TPreviewEditorBase::NotifyEvent(TPreviewEditorInfo* Info, std::uint16_t Code) {
  TPreviewEditorNotification n;
  n.Event = Info;
  n.Code = Code;
  Notify(n);
}

void TPreviewEditorBase::NotifyCode(std::uint16_t Code) { NotifyEvent(nullptr, Code); }

void TPreviewEditorBase::BeginUpdate() {
  if (OnBeginUpdate) OnBeginUpdate(this);
}

void TPreviewEditorBase::EndUpdate() {
  if (OnEndUpdate) OnEndUpdate(this);
}

TPreviewEditorDummyForm* TPreviewEditorBase::GetMenuForm() {
  if (MenuForm == nullptr && MenuFormCreator()) {
    if (TPreviewEditorDummyForm* form = MenuFormCreator()()) AttachMenuForm(form);
  }
  return MenuForm;
}

void TPreviewEditorBase::AttachMenuForm(TPreviewEditorDummyForm* Form) {
  MenuForm = Form;
  if (Form) Form->AttachEditor(this, [this] { MenuFormReleased(); });
}

void TPreviewEditorBase::MenuFormReleased() { MenuForm = nullptr; }

TOwnedObject<TPreviewEditorBase> CreatePreviewEditorByName(const std::string& className) {
  const TClass* cls = GetClass(className);
  if (cls == nullptr || !cls->InheritsFrom(ClassOf<TPreviewEditorBase>())) return nullptr;
  return TOwnedObject<TPreviewEditorBase>(CreateAs<TPreviewEditorBase>(cls));
}

// --- grip scene objects ---

namespace {

// A mark's time label, "%.1f s" in 8-point Arial, white over a black shadow
// one pixel down and right, on a clear bitmap drawn blended. Labels are
// kept by their text: a drag repaints every mark at every step, and the
// times do not change meanwhile. Main thread only, like the editors.
TBitmap32* MarkTimeLabel(const std::u16string& text) {
  static auto* labels = new std::map<std::u16string, std::unique_ptr<TBitmap32>>();
  if (const auto it = labels->find(text); it != labels->end()) return it->second.get();
  if (labels->size() >= 4096) labels->clear();
  auto label = std::make_unique<TBitmap32>();
  TBitmap32Font& font = label->Font();
  font.Name = "Arial";
  font.Size = 8;
  const TSize extent = label->TextExtent(text);
  label->SetSize(extent.cx + 1, extent.cy + 1);
  label->Clear(0);
  label->SetCombineMode(cmMerge);
  label->RenderText(1, 1, text, 1, 0xFF000000);
  label->RenderText(0, 0, text, 1, 0xFFFFFFFF);
  label->SetDrawMode(dmBlend);
  return labels->emplace(text, std::move(label)).first->second.get();
}

}  // namespace

std::string TSceneObject_MovePoint::IconName() const {
  std::string name = Key != nullptr && Key->IsHard() ? "Edge" : "Smooth";
  if (Selected) name += Focused ? "Focused" : "Selected";
  return name;
}

void TSceneObject_MovePoint::Draw(IBitmap32* Target, ICamera* Camera) {
  if (Path == nullptr || Key == nullptr || Path->GetCount() <= 1) return;
  TBitmap32* target = Bitmap32Of(Target);
  if (target == nullptr) return;
  TFloatMatrix M;
  GetTransformation(Camera, M);
  const TFloatPoint centre = Transform(M, (Rect.Left + Rect.Right) / 2, (Rect.Top + Rect.Bottom) / 2);
  const std::int32_t w = static_cast<std::int32_t>(std::lround(Rect.Right - Rect.Left));
  const std::int32_t h = static_cast<std::int32_t>(std::lround(Rect.Bottom - Rect.Top));
  const std::int32_t left = static_cast<std::int32_t>(std::lround(centre.X)) - w / 2 - 1;
  const std::int32_t top = static_cast<std::int32_t>(std::lround(centre.Y)) - h / 2 - 1;
  const std::int32_t right = left + w + 2;
  if (TBitmap32* icon = Bitmap32Of(GetPreviewEditorIcon(IconName()).get())) {
    icon->SetDrawMode(dmBlend);
    icon->DrawTo(target, left, top);
  }
  // The user's own decimal separator, not the program language's.
  const QString label = QLocale::system().toString(Key->Time / 1000.0, 'f', 1) + QStringLiteral(" s");
  const std::u16string text(reinterpret_cast<const char16_t*>(label.utf16()), static_cast<std::size_t>(label.size()));
  MarkTimeLabel(text)->DrawTo(target, right, top);
}

void TSceneObject_BoundsRect::DrawOutline(const TArrayOfFixedPoint& DevicePoints, TBitmap32& Bitmap) {
  TSceneObject_Rectangle::DrawOutline(DevicePoints, Bitmap);
  if (DevicePoints.size() < 2) return;
  constexpr TColor32 white = 0xFFFFFFFF;
  constexpr TColor32 black = 0xFF000000;
  const TColor32 pattern[] = {white, white, white, black, black, black};
  Bitmap.SetStipple(pattern);
  Bitmap.SetStippleCounter(0);
  auto toFloat = [](TFixed v) { return static_cast<TFloat>(v) / 65536.0f; };
  for (std::size_t i = 0; i < DevicePoints.size(); ++i) {
    const TFixedPoint& a = DevicePoints[i];
    const TFixedPoint& b = DevicePoints[(i + 1) % DevicePoints.size()];
    Bitmap.LineFSP(toFloat(a.X), toFloat(a.Y), toFloat(b.X), toFloat(b.Y));
  }
}

TSceneObject_SizeGrip::TSceneObject_SizeGrip() {
  OutlineColor = 0xFF000000;
  FillColor = 0xFFFFFFFF;
  Antialiased = true;
}

void TSceneObject_SizeGrip::SetSquare(const TFloatRect& R) {
  SetRect(R);
  Rect = TFloatRect{R.Left - 4, R.Top - 4, R.Right + 4, R.Bottom + 4};
}

// --- TPreviewItemEditorBase ---

TPreviewItemEditorBase::TPreviewItemEditorBase() : PositionRaster(NewObject<TRaster>()) {
  PositionRaster->SnapFactor = 0.1L;
}

TPreviewItemEditorBase::~TPreviewItemEditorBase() = default;

bool TPreviewItemEditorBase::IsSelected(std::int32_t Index) const {
  return std::find(Selection.begin(), Selection.end(), Index) != Selection.end();
}

void TPreviewItemEditorBase::ClearSelection() {
  Selection.clear();
  Current = -1;
}

bool TPreviewItemEditorBase::SelectRange(std::int32_t A, std::int32_t B, bool ClearFirst) {
  bool changed = false;
  if (ClearFirst) {
    changed = !Selection.empty() || Current != -1;
    ClearSelection();
  }
  for (std::int32_t i = std::min(A, B); i <= std::max(A, B); ++i)
    if (!IsSelected(i)) {
      Selection.push_back(i);
      changed = true;
    }
  if (Current == -1 && !Selection.empty()) Current = Selection.front();
  return changed;
}

void TPreviewItemEditorBase::DeselectRange(std::int32_t A, std::int32_t B) {
  if (B == -1) B = A;
  const std::int32_t low = std::min(A, B);
  const std::int32_t high = std::max(A, B);
  std::erase_if(Selection, [&](std::int32_t i) { return i >= low && i <= high; });
}

bool TPreviewItemEditorBase::MouseDown(TPreviewEditorInfo& Info) {
  // A second button pressed during a drag changes no selection: the drag's
  // next move or its release deals with it.
  if (Dragging) return true;
  TPreviewEditorBase::MouseDown(Info);
  if (!(Info.Shift & pesLeft)) return false;
  ActiveGrip = nullptr;
  IPtr<IGrip> grip;
  std::uint8_t kind = gkNone;
  const std::int32_t k = HitTestGrips(Info, Info.X, grip, kind, Info.Y);
  ActiveGripKind = kind;
  const bool shift = Info.Shift & pesShift;
  const bool ctrl = Info.Shift & pesCtrl;
  const std::vector<std::int32_t> oldSelection = Selection;
  const std::int32_t oldCurrent = Current;
  if (k >= 0) {
    if (shift) {
      if (Anchor == -1) {
        SelectRange(k, k, true);
        Anchor = k;
      } else {
        SelectRange(Anchor, k, !ctrl);
      }
      Current = k;
    } else if (ctrl) {
      if (IsSelected(k)) {
        DeselectRange(k, k);
        if (Current == k) Current = -1;
        Anchor = -1;
      } else {
        SelectRange(k, k, false);
        Current = k;
        Anchor = k;
      }
    } else {
      if (!IsSelected(k)) SelectRange(k, k, true);
      Current = k;
      Anchor = k;
    }
  } else if (kind == gkNone && !shift && !ctrl) {
    ClearSelection();
    Anchor = -1;
  }
  const bool changed = Selection != oldSelection || Current != oldCurrent;
  if (changed) {
    std::sort(Selection.begin(), Selection.end());
    NotifyEvent(&Info, pencSelection);
    DoChange(1);
  }
  DragStart = TFloatPoint{static_cast<TFloat>(DownPos.X), static_cast<TFloat>(DownPos.Y)};
  DragState = TPreviewDragState{};
  ActiveGrip = grip;
  const bool taken = kind != gkNone || (changed && Current != -1);
  // The view sends neither moves nor the release of a press not taken.
  if (!taken) EndDrag();
  return taken;
}

bool TPreviewItemEditorBase::MouseMove(TPreviewEditorInfo& Info) {
  if (Dragging && Current == -1) {
    CancelDrag();
    EndDrag();
    return false;
  }
  return TPreviewEditorBase::MouseMove(Info);
}

bool TPreviewItemEditorBase::MouseUp(TPreviewEditorInfo& Info) {
  const bool result = TPreviewEditorBase::MouseUp(Info);
  ActiveGripKind = gkNone;
  return result;
}

std::int16_t TPreviewItemEditorBase::GetCursor(TPreviewEditorInfo& Info) {
  switch (GripKindAt(Info) & 0x7F) {
    case gkLeft:
    case gkRight:
      return -9;  // crSizeWE
    case gkTop:
    case gkBottom:
      return -7;  // crSizeNS
    case gkTopLeft:
    case gkBottomRight:
      return -8;  // crSizeNWSE
    case gkTopRight:
    case gkBottomLeft:
      return -6;  // crSizeNESW
    case gkMove:
      return -22;  // crSizeAll
    default:
      return 0;
  }
}

void TPreviewItemEditorBase::SetDisplaySize(std::int32_t Width, std::int32_t Height) {
  const bool changed = Width != DisplayWidth || Height != DisplayHeight;
  TPreviewEditorBase::SetDisplaySize(Width, Height);
  if (changed) RebuildScene();
}

void TPreviewItemEditorBase::BeginEdit() {
  TPreviewEditorBase::BeginEdit();
  PathCopy = Path != nullptr ? Path->Clone() : nullptr;
}

void TPreviewItemEditorBase::CancelDrag() {
  if (PathCopy && Path != nullptr) {
    Path->Assign(PathCopy.get());
    // The keys are new objects now: the marks must not keep the old ones.
    RebuildScene();
  }
}

void TPreviewItemEditorBase::EndDrag() {
  TPreviewEditorBase::EndDrag();
  PathCopy.reset();
}

void TPreviewItemEditorBase::DragMove(TPreviewEditorInfo& Info) {
  if (ActiveGripKind == gkNone || Current == -1 || !IsSelected(Current) || Path == nullptr || !PathCopy) return;
  TPreviewDragState newState = DragState;
  if (!ComputeDrag(Info, Current, DragState, newState, !(Info.Shift & pesCtrl), ActiveGripKind)) return;
  std::uint16_t flags = 0;
  for (std::int32_t i : Selection) ApplyDrag(i, newState, flags, Info, DragState);
  if (flags != 0) NotifyEvent(&Info, flags);
  DoChange(1);
  DragState = newState;
}

void TPreviewItemEditorBase::Notify(TPreviewEditorNotification& N) {
  TPreviewEditorBase::Notify(N);
  // Rebuilt when next hit-tested or painted: a drag step notifies and
  // paints, and building the marks twice per step was most of its cost.
  SceneStale = true;
}

std::uint8_t TPreviewItemEditorBase::GripKindAt(TPreviewEditorInfo& Info) {
  std::uint8_t kind = gkNone;
  HitGrip(Info, false, kind);
  return kind;
}

void TPreviewItemEditorBase::PaintMark(TPreviewEditorInfo& Info, IBitmap32* Target, TPoint Origin, bool IsCurrent,
                                       bool IsSelected, std::int32_t Index, TTimeValue* Key) {
  PaintMarkContent(Info, Target, Origin, IsCurrent, IsSelected, Index, Key);
}

bool TPreviewItemEditorBase::SceneMatchesPath() {
  if (Path == nullptr) return true;
  bool matches = static_cast<std::int32_t>(Items.size()) == Path->GetCount();
  for (std::size_t i = 0; matches && i < Items.size(); ++i)
    matches = Items[i]->GetData()->Key == Path->GetKey(static_cast<int>(i));
  return matches;
}

void TPreviewItemEditorBase::EnsureSceneMatchesPath() {
  if (Path == nullptr) return;
  if (SceneStale || !SceneMatchesPath()) RebuildScene();
  // Indexes of keys that are gone.
  const std::int32_t count = Path->GetCount();
  std::erase_if(Selection, [count](std::int32_t i) { return i >= count; });
  if (Current >= count) Current = -1;
  if (Anchor >= count) Anchor = -1;
}

void TPreviewItemEditorBase::PaintMarks(TPreviewEditorInfo& Info, IBitmap32* Target, TPoint Origin) {
  if (Path == nullptr || !ShowMarks) return;
  EnsureSceneMatchesPath();
  for (std::int32_t i = 0; i < Path->GetCount(); ++i)
    PaintMark(Info, Target, Origin, i == Current, IsSelected(i), i, Path->GetKey(i));
  for (std::size_t i = 0; i < Items.size(); ++i) {
    const bool selected = IsSelected(static_cast<std::int32_t>(i));
    const bool focused = static_cast<std::int32_t>(i) == Current;
    for (const IPtr<IGrip>& grip : Items[i]->GetData()->Grips)
      if (const IPtr<IMovePoint> point = Query<IMovePoint>(grip->GetData()->SceneObject)) {
        point->SetSelected(selected);
        point->SetFocused(focused);
      }
  }
  const IPtr<ICamera> camera = SceneGraph->GetCamera();
  camera->ResetTransformation();
  camera->Translate(static_cast<TFloat>(-Origin.X), static_cast<TFloat>(-Origin.Y));
  SceneGraph->Render(Target);
  camera->ResetTransformation();
}

void TPreviewItemEditorBase::ResetSelection() {
  ClearSelection();
  Anchor = -1;
  Dragging = false;
  if (Path != nullptr && Path->GetCount() > 0) {
    Current = Path->GetCount() - 1;
    Selection.push_back(Current);
  }
}

void TPreviewItemEditorBase::SetMovementPath(TTimeToRectValue* P) {
  if (Path == nullptr || P == nullptr || P == Path) return;
  ChangeWithinUpdate(*this, [&] {
    Path->Assign(P);
    ResetSelection();
    ExtendObjectDuration();
    NotifyCode(pencPathAssigned);
    DoChange(1);
  });
}

std::int32_t TPreviewItemEditorBase::GetItemAt(TPreviewEditorInfo& Info, std::int32_t X, std::int32_t Y) {
  std::uint8_t kind = gkNone;
  return GetItemAndKindAt(Info, X, kind, Y);
}

std::int32_t TPreviewItemEditorBase::GetItemAndKindAt(TPreviewEditorInfo& Info, std::int32_t X, std::uint8_t& Kind,
                                                       std::int32_t Y) {
  IPtr<IGrip> grip;
  return HitTestGrips(Info, X, grip, Kind, Y);
}

std::int32_t TPreviewItemEditorBase::HitTestGrips(TPreviewEditorInfo&, std::int32_t X, IPtr<IGrip>& Grip,
                                                   std::uint8_t& Kind, std::int32_t Y) {
  EnsureSceneMatchesPath();
  std::int32_t result = -1;
  std::int32_t best = -1;
  Grip = nullptr;
  Kind = gkNone;
  for (std::int32_t i = static_cast<std::int32_t>(Items.size()) - 1; i >= 0; --i) {
    const std::vector<IPtr<IGrip>>& grips = Items[static_cast<std::size_t>(i)]->GetData()->Grips;
    for (auto it = grips.rbegin(); it != grips.rend(); ++it) {
      TGrip* grip = (*it)->GetData();
      std::int32_t priority = grip->Priority;
      if (PreferSelected && i == Current) ++priority;
      if (PreferSelected && IsSelected(i)) ++priority;
      if (best >= priority || !grip->SceneObject) continue;
      if (SceneGraph->HitTestXY(grip->SceneObject.get(), static_cast<TFloat>(X), static_cast<TFloat>(Y)) &&
          grip->SceneObject->IsVisible(true)) {
        result = i;
        Grip = *it;
        Kind = grip->Kind;
        best = priority;
      }
    }
  }
  return result;
}

void TPreviewItemEditorBase::AddPoint() {
  if (Path == nullptr) return;
  const std::int32_t count = Path->GetCount();
  if (MaxKeyCount != 0 && count >= MaxKeyCount) return;
  ChangeWithinUpdate(*this, [&] {
    TOwnedObject<TTimeValue> key;
    if (Current < 0 || Current >= count - 1) {
      key = CreateNextKey();
      if (key) key->Time = Path->GetEndTime() + 2000;
    } else {
      const std::int32_t time = Path->GetKey(Current)->Time + 2000;
      ShiftKeyTimes(Current + 1, 2000);
      key = Path->Evaluate(time);
      if (key) key->Time = time;
    }
    if (key) {
      if (auto* rectKey = dynamic_cast<TTimeRectValue*>(key.get())) {
        const IPtr<IRectItemPreviewEditor> rectEditor = Query<IRectItemPreviewEditor>(static_cast<IItemPreviewEditor*>(this));
        if (rectEditor && rectEditor->GetSizeFromFirstOnly()) {
          rectKey->Width = rsInheritPrevious;
          rectKey->Height = rsInheritPrevious;
        }
      }
      TTimeValue* added = key.release();
      const std::int32_t index = Path->AddKeyIndex(added);
      Selection.assign(1, index);
      Anchor = -1;
      Current = index;
      NotifyCode(ExtendObjectDuration() ? pencPathChangedDurationExtended : pencPathChanged);
      DoChange(1);
    }
  });
}

void TPreviewItemEditorBase::DeleteSelectedPoints() {
  if (Path == nullptr || Selection.empty()) return;
  EnsureSceneMatchesPath();
  if (Selection.empty()) return;
  std::sort(Selection.begin(), Selection.end());
  // The mark to become current, kept as its key: indexes shift as keys go.
  TTimeValue* next = nullptr;
  const std::int32_t last = Selection.back();
  if (last + 1 < Path->GetCount()) {
    next = Path->GetKey(last + 1);
  } else {
    for (std::int32_t j = last - 1; j >= 0 && next == nullptr; --j)
      if (!IsSelected(j)) next = Path->GetKey(j);
  }
  ChangeWithinUpdate(*this, [&] {
    for (auto it = Selection.rbegin(); it != Selection.rend(); ++it) {
      const std::int32_t index = *it;
      const std::int32_t minimum = GetMinimumKeyCount();
      if (Path->GetCount() <= minimum) {
        if (minimum == 1) LastMarkKept();
        break;
      }
      if (index < Path->GetCount() - 1) {
        auto* following = static_cast<TTimeRectValue*>(Path->GetKey(index + 1));
        std::int32_t width = 0;
        std::int32_t height = 0;
        Path->GetKeySize(Path->GetKey(index), width, height);
        if (following->Width == rsInheritPrevious) following->Width = width;
        if (following->Height == rsInheritPrevious) following->Height = height;
      }
      Path->DeleteKey(index);
    }
    Selection.clear();
    std::int32_t current = next != nullptr ? Path->IndexOfKey(next) : -1;
    if (current == -1 && Path->GetCount() > 0) current = Path->GetCount() - 1;
    Current = current;
    if (current != -1) Selection.push_back(current);
    Anchor = -1;
    NotifyCode(pencPathChanged);
    DoChange(1);
  });
}

TTimeRectValue* TPreviewItemEditorBase::GetCurrentKey() {
  if (Path == nullptr || Current < 0 || Current >= Path->GetCount()) return nullptr;
  return dynamic_cast<TTimeRectValue*>(Path->GetKey(Current));
}

void TPreviewItemEditorBase::SetEdgeType(std::uint8_t EdgeType) {
  if (Path == nullptr || Selection.empty()) return;
  EnsureSceneMatchesPath();
  ChangeWithinUpdate(*this, [&] {
    for (std::int32_t i : Selection) Path->GetKey(i)->EdgeType = EdgeType;
    NotifyCode(pencPathChanged);
  });
}

void TPreviewItemEditorBase::ShiftKeyTimes(std::int32_t Index, std::int32_t Delta) {
  if (Path == nullptr || Index < 0 || Index >= Path->GetCount() || Delta == 0) return;
  if (Path->GetKey(0)->Time + (Index == 0 ? Delta : 0) < 0) return;
  if (Index > 0 && Path->GetKey(Index - 1)->Time >= Path->GetKey(Index)->Time + Delta) return;
  ChangeWithinUpdate(*this, [&] {
    for (std::int32_t i = Index; i < Path->GetCount(); ++i) Path->GetKey(i)->Time += Delta;
    NotifyCode(ExtendObjectDuration() ? pencPathChangedDurationExtended : pencPathChanged);
  });
}

void TPreviewItemEditorBase::SetCurrentKeyTime(std::int32_t Time, bool Relative) {
  const TTimeRectValue* key = GetCurrentKey();
  if (key == nullptr) return;
  ShiftKeyTimes(Current, Relative ? Time : Time - key->Time);
}

void TPreviewItemEditorBase::ScaleTimes(float Factor) {
  if (Path == nullptr) return;
  ChangeWithinUpdate(*this, [&] {
    Path->ScaleTimes(Factor);
    NotifyCode(pencTimesScaled);
  });
}

void TPreviewItemEditorBase::SetPath(TTimeToRectValue* P) {
  if (P == Path) return;
  Path = P;
  ResetSelection();
  RebuildScene();
  NotifyCode(pencPathChanged);
}

void TPreviewItemEditorBase::RebuildScene() {
  SceneStale = false;
  SceneGraph->GetScene()->GetItems()->Clear();
  Items.clear();
  if (Path == nullptr) return;
  Items.reserve(static_cast<std::size_t>(Path->GetCount()));
  for (std::int32_t i = 0; i < Path->GetCount(); ++i) {
    IPtr<IEditorItem> item;
    CreateEditorItem(Path->GetKey(i), item);
    if (item) Items.push_back(item);
  }
}

void TPreviewItemEditorBase::CreateEditorItem(TTimeValue* Key, IPtr<IEditorItem>& Item) {
  auto* item = NewObject<TEditorItem>();
  item->Key = Key;
  Item = IPtr<IEditorItem>(item);
}

void TPreviewItemEditorBase::SelectAll() {
  Selection.clear();
  if (Path != nullptr)
    for (std::int32_t i = 0; i < Path->GetCount(); ++i) Selection.push_back(i);
  DoChange(1);
}

void TPreviewItemEditorBase::SetSelection(const std::int32_t* Indexes, std::int32_t Count) {
  Selection.clear();
  const std::int32_t keys = Path != nullptr ? Path->GetCount() : 0;
  for (std::int32_t i = 0; Indexes != nullptr && i < Count; ++i)
    if (Indexes[i] >= 0 && Indexes[i] < keys && !IsSelected(Indexes[i])) Selection.push_back(Indexes[i]);
  Current = Selection.empty() ? -1 : Selection.front();
  NotifyCode(pencSelection);
  DoChange(1);
}

void TPreviewItemEditorBase::TransformPath(const TMatrix4x4& Matrix) {
  if (Path == nullptr) return;
  ChangeWithinUpdate(*this, [&] {
    Path->Transform(Matrix);
    NotifyCode(pencPathChanged);
  });
}

bool TPreviewItemEditorBase::ExtendObjectDuration() {
  if (Object == nullptr || Path == nullptr || Path->GetCount() == 0) return false;
  const std::int32_t end = Path->GetEndTime();
  const std::int32_t before = Object->GetDuration();
  if (before >= end) return false;
  Object->SetDuration(end);
  if (Object->GetDuration() == before) return false;
  Object->DoChange(2, this);
  return true;
}

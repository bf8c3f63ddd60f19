/*
 * Shows the selected slide-show object together with the objects seen behind it, and lets the user
 * edit its rectangle, movement path and camera pan on the picture. A selection change collects the
 * objects into FShownObjects and starts a delay timer, after which RenderPreview prepares the
 * outputs, draws them into FShowBitmap and copies that into the paint box. Mouse input runs the
 * other way, into the current object's editor, whose notifications post a new render. Loaders
 * keyed by object serial read and redraw pictures meanwhile. LayoutPreviewArea has to run before a
 * render, since it sets the show rectangle and bitmap size used there.
 */
#include "playback/designer/SlideShowPreviewWindowView.h"

#include "browser/services/TemporaryClipboardInt.h"
#include "browser/widgets/VantoSpinEdit.h"
#include "framework/AfterInitializationInt.h"
#include "framework/FilenameTools.h"
#include "framework/GlobalPaths.h"
#include "framework/ImageListInt.h"
#include "framework/InterfaceFactoryTools.h"
#include "framework/Localizer.h"
#include "framework/ModuleInstance.h"
#include "framework/Plugins.h"
#include "framework/ProgramPropertiesUnit.h"
#include "framework/PropertiesList.h"
#include "framework/RectTools.h"
#include "framework/ui/ControlTools.h"
#include "framework/ui/MessageBoxes.h"
#include "framework/ui/MessageEvents.h"
#include "framework/vcl/ClassRegistry.h"
#include "pictures/Bitmap32Imp.h"
#include "pictures/BitmapTools.h"
#include "pictures/SystemColors.h"
#include "pictures/ui/WinPntBx32.h"
#include "playback/designer/PresetFolderZip.h"
#include "platform/Clock.h"
#include "slideshow/BaseExtBitmapSlideShowObject.h"
#include "slideshow/FileKinds.h"
#include "slideshow/MovementPath.h"
#include "slideshow/PreviewEditorSlideShowObject.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObjectInterfaces.h"
#include "slideshow/SlideShowObjectList.h"
#include "slideshow/SlideShowProperties.h"
#include "slideshow/SlideShowUndoList.h"
#include "slideshow/TimeToValue.h"
#include "slideshow/UpdateList.h"
#include "views/preview/PicturePreviewFrameUnit.h"
#include "views/preview/SlideShowPreviewWindowProperties.h"
#include "views/widgets/SimpleSavePresetDialog.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

constexpr TResourceString SPreviewWindowCaption{"SlideShowPreviewWindowView.SPreviewWindowCaption", "Vorschau"};
constexpr TResourceString SPreviewWindowDescription{"SlideShowPreviewWindowView.SPreviewWindowDescription",
                                                    "Vorschaufenster mit Editiermöglichkeiten der Montra-Objekte"};
constexpr TResourceString SPreviewControls{"SlideShowPreviewWindowView.SPreviewControls", "Steuerelemente"};
constexpr TResourceString SNewPoint{"SlideShowPreviewWindowView.SNewPoint", "Neue Bewegungsmarke erstellen"};
constexpr TResourceString SDeleteMovementPoint{"SlideShowPreviewWindowView.SDeletePoint", "Bewegungsmarke löschen"};
constexpr TResourceString SSmoothPoint{"SlideShowPreviewWindowView.SSmoothPoint", "Weiche Kurve"};
constexpr TResourceString SHardPoint{"SlideShowPreviewWindowView.SHardPoint", "Harte Kurve"};
constexpr TResourceString SZoomInHint{"SlideShowPreviewWindowView.SZoomInHint", "Layoutdesigner vergrößern"};
constexpr TResourceString SZoomOutHint{"SlideShowPreviewWindowView.SZoomOutHint", "Layoutdesigner verkleinern"};
constexpr TResourceString SZoomNormalHint{"SlideShowPreviewWindowView.SZoomNormalHint",
                                          "Layoutdesigner auf Fenstergröße"};
constexpr TResourceString SRasterHint{"SlideShowPreviewWindowView.SRasterHint", "Raster einblenden"};
constexpr TResourceString SSavePath{"SlideShowPreviewWindowView.SSavePath", "Bewegungspfad speichern"};
constexpr TResourceString SMovingMode{"SlideShowPreviewWindowView.SMovingMode", "Bewegungspfad festlegen"};
constexpr TResourceString SPanningMode{"SlideShowPreviewWindowView.SPanningMode", "Kameraschwenk festlegen"};
constexpr TResourceString SPathFunctions{"SlideShowPreviewWindowView.SPathFunctions", "Bewegungsmarken-Funktionen"};
constexpr TResourceString STimeMark{"SlideShowPreviewWindowView.STimeMark", "  Zeitmarke: "};
constexpr TResourceString SMovementLabel{"SlideShowPreviewWindowView.SMovementLabel", "  Bewegung:"};
constexpr TResourceString SLoadPathHint{"SlideShowPreviewWindowView.SLoadPathHint",
                                        "Gespeicherten Bewegungspfad laden"};
constexpr TResourceString SSeconds{"SlideShowPreviewWindowView.SSeconds", "s"};
constexpr TResourceString SNoMovement{"SlideShowPreviewWindowView.SNoMovement", "Keine Bewegung"};
constexpr TResourceString SOwnMovement{"SlideShowPreviewWindowView.SOwnMovement", "Eigene Bewegung"};
constexpr TResourceString SMovementPathKind{"SlideShowPreviewWindowView.SMovementPathKind", "Bewegungspfad"};
constexpr TResourceString SMovementPathFilter{
    "SlideShowPreviewWindowView.SMovementPathFilter",
    "Bewegungspfade (*.vtMontraMovementPaths)|*.vtMontraMovementPaths"};
constexpr TResourceString SNoMovementPath{
    "SlideShowPreviewWindowView.SNoMovementPath",
    "Das ausgewählte Objekt \"%s\" unterstützt keine Bewegungspfade."};
constexpr TResourceString SMovementPathHint{
    "SlideShowPreviewWindowView.SMovementPathHint",
    "Hinweis: Folgende Objekte aus der Toolbox unterstützen Bewegungspfade: %s"};
constexpr TResourceString SNoPanning{"SlideShowPreviewWindowView.SNoPanning",
                                     "Das ausgewählte Objekt \"%s\" unterstützt keinen Kameraschwenk."};
constexpr TResourceString SPanningHint{
    "SlideShowPreviewWindowView.SPanningHint",
    "Hinweis: Folgende Objekte aus der Toolbox unterstützen den Kameraschwenk: %s"};

// Zoom steps are not plain factors: a step from zero up is the factor itself, a negative one is a
// divisor. So 4 shows the area at four times the window size, and -1000 at a thousandth of it.
constexpr double MaxZoomStep = 4;
constexpr double MinZoomStep = -1000;
constexpr TColor32 CheckerDark = 0xFFBFBFBF;
constexpr TColor32 CheckerLight = 0xFFFFFFFF;

// Null until InitializeSlideShowPreviewWindowView has run, again after the finalizer, and also
// when the program has no property list. Code reading it has to test for null and fall back to a
// default, as CollectShownObjects does with its limit of 10.
TSlideShowPreviewWindowProperties* previewProperties = nullptr;
// Keeps RefreshPreviewCaption from being queued a second time when the initializer runs again
// without the finalizer in between.
bool previewCaptionQueued = false;

// Accepts a null object and answers an empty pointer, so callers can pass the current object
// without testing it first.
template <class I>
IPtr<I> ObjectAs(TSlideShowObject* obj) {
  return obj != nullptr ? Query<I>(obj) : IPtr<I>();
}

// Keys and mouse buttons share one bit mask, because the editors receive both through the single
// Shift field of the editor info.
std::uint32_t ShiftOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
  std::uint32_t shift = 0;
  if (modifiers & Qt::ShiftModifier) shift |= pesShift;
  if (modifiers & Qt::AltModifier) shift |= pesAlt;
  if (modifiers & Qt::ControlModifier) shift |= pesCtrl;
  if (buttons & Qt::LeftButton) shift |= pesLeft;
  if (buttons & Qt::RightButton) shift |= pesRight;
  return shift;
}

// The class library's cursor numbers the editors answer.
Qt::CursorShape CursorOfNumber(std::int16_t number) {
  switch (number) {
    case -2:
      return Qt::CrossCursor;
    case -3:
      return Qt::IBeamCursor;
    case -6:
      return Qt::SizeBDiagCursor;
    case -7:
      return Qt::SizeVerCursor;
    case -8:
      return Qt::SizeFDiagCursor;
    case -9:
      return Qt::SizeHorCursor;
    case -21:
      return Qt::PointingHandCursor;
    case -22:
      return Qt::SizeAllCursor;
    // Numbers without an entry above, 0 among them, show the plain arrow.
    default:
      return Qt::ArrowCursor;
  }
}

// Fills in the first "%s" only and returns a text without one unchanged. The search is not
// repeated, so a caption that itself contains "%s" is inserted as it stands.
std::string ReplacePlaceholder(std::string text, const std::string& value) {
  const std::size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, value);
  return text;
}

constexpr int ToolImageSize = 16;
constexpr int EditorModeImageSize = 25;
constexpr TColor32 EditorModePanelColor = 0xFF808080;  // the panel's grey
const char* const ToolImagesResource = "PreviewWindowImages";
const char* const EditorModeMovingImage = "EditorModeMoving";
const char* const EditorModePanningImage = "EditorModePanning";

// The tool bar's pictures: one strip in the program's resources, cut into
// the list's images.
void LoadPreviewToolImages(TCustomImageList* list) {
  IPtr<IBitmap32> strip;
  LoadBitmap32FromResource(HInstance(), ToolImagesResource, "PNG", strip, dmBlend);
  // Without the strip the list simply stays empty, and the tool bar is still built.
  if (!strip) return;
  if (std::unique_ptr<TBitmap> bitmap = IBitmap32ToBitmap(strip.get())) list->Add(bitmap.get(), nullptr);
}

QPixmap PreviewToolPixmap(TCustomImageList* list, int index) {
  std::unique_ptr<TBitmap> bitmap(NewObject<TBitmap>());
  // The null pixmap returned here is the sign by which PreviewToolIcon knows that the list has no
  // such image.
  if (!list->GetBitmap(index, bitmap.get())) return {};
  // The list's bitmaps are 32-bit with alpha: 0xAARRGGBB per pixel.
  QImage image(bitmap->GetWidth(), bitmap->GetHeight(), QImage::Format_ARGB32);
  // Copied row by row, because each image gives the address of its own rows and the two need not
  // store them in the same order. At four bytes a pixel, a row 16 pixels wide is 64 bytes.
  for (int y = 0; y < image.height(); ++y)
    std::memcpy(image.scanLine(y), bitmap->ScanLine(y), static_cast<std::size_t>(image.width()) * 4);
  return QPixmap::fromImage(image);
}

// The image as the enabled button shows it, and as the disabled list has it.
QIcon PreviewToolIcon(TCustomImageList* images, TCustomImageList* disabledImages, int index) {
  QIcon icon;
  const QPixmap normal = PreviewToolPixmap(images, index);
  if (normal.isNull()) return icon;
  icon.addPixmap(normal, QIcon::Normal);
  const QPixmap disabled = PreviewToolPixmap(disabledImages, index);
  // When only the disabled picture is missing, Qt derives a greyed one from the normal picture, so
  // the icon remains usable.
  if (!disabled.isNull()) icon.addPixmap(disabled, QIcon::Disabled);
  return icon;
}

// The two mode pictures go into the program's image cache once.
void LoadEditorModeImages() {
  IPtr<IBaseImageList> cache = TryCreateInterface<IBaseImageList>();
  if (!cache) return;
  for (const char* name : {EditorModeMovingImage, EditorModePanningImage}) {
    // IndexOf answers -1 for a name not in the cache yet. ShowEditorMode later fetches the
    // pictures under these same names.
    if (cache->IndexOf(name) != -1) continue;
    IPtr<IBitmap32> picture;
    LoadBitmap32FromResource(HInstance(), name, "PNG", picture, dmBlend);
    if (picture) cache->Add(picture.get(), name);
  }
}

// A label and its control side by side in their panel, which fits them.
void AlignPreviewPanelColumns(QWidget* panel, QLabel* label, QWidget* control) {
  // Both controls get their final size first, since everything below is computed from their
  // heights and widths.
  label->adjustSize();
  control->resize(control->sizeHint());
  const int height = std::max(label->height(), control->height());
  // The lower of the two is centred on the taller one: a label 15 high beside a control 23 high is
  // placed at y = 4, and the control at 0.
  label->move(0, (height - label->height()) / 2);
  control->move(0, (height - control->height()) / 2);
  AlignControlColumns(MakeControlArray({label, control}));
  // Done last, as the width is read from the place where the column alignment has left the
  // control.
  panel->setFixedSize(control->x() + control->width(), height);
}

// Reads the caption through LoadResString again when the after-initialization queue calls it, and
// replaces the one given when the properties were added.
void RefreshPreviewCaption() {
  if (TProgramProperties* list = ModuleProgramProperties())
    list->SetCaptionByClass(ClassOf<TSlideShowPreviewWindowProperties>(), LoadResString(SPreviewControls));
}

}  // namespace

// --- TPreviewRaster ---

void TPreviewRaster::PaintGrid(TPreviewEditorInfo& info) {
  if (!Visible || info.PaintBoxBitmap == nullptr) return;
  TBitmap32* target = info.PaintBoxBitmap;
  const TRect r = info.ShowRect;
  // Three white pixels followed by three black ones, so that a line can be seen on light and on
  // dark pictures. The centre line is opaque; the others use alpha 0x46, which is 70 of 255 or
  // about 27 percent.
  static const TColor32 centre[] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000, 0xFF000000, 0xFF000000};
  static const TColor32 faint[] = {0x46FFFFFF, 0x46FFFFFF, 0x46FFFFFF, 0x46000000, 0x46000000, 0x46000000};
  target->SetStippleStep(1);
  for (std::int32_t i = 0; i < XLines.Count(); ++i) {
    const long double f = XLines.GetItem(i);
    target->SetStipple(f == 0.5L ? std::span<const TColor32>(centre) : std::span<const TColor32>(faint));
    // Each line starts the pattern from its beginning. Without the reset a line would go on where
    // the previous one stopped, and the dashes of neighbouring lines would be shifted against each
    // other.
    target->SetStippleCounter(0);
    // Line positions are fractions of the show area, so they hold at every zoom. A fraction of
    // 0.25 in an area from 100 to 500 gives 0.25 * 400 + 100 = 200.
    const auto x = static_cast<std::int32_t>(std::lround(static_cast<double>(f) * (r.Right - r.Left) + r.Left));
    target->VertLineTSP(x, r.Top, r.Bottom);
  }
  for (std::int32_t i = 0; i < YLines.Count(); ++i) {
    const long double f = YLines.GetItem(i);
    target->SetStipple(f == 0.5L ? std::span<const TColor32>(centre) : std::span<const TColor32>(faint));
    target->SetStippleCounter(0);
    const auto y = static_cast<std::int32_t>(std::lround(static_cast<double>(f) * (r.Bottom - r.Top) + r.Top));
    target->HorzLineTSP(r.Left, y, r.Right);
  }
}

// --- TPreviewWindowView ---

TPreviewWindowView::TPreviewWindowView(QWidget* parent) : TSlideShowObjectPropertyViewBase(parent) {
  resize(738, 268);
  ToolBar = new QToolBar(this);
  ToolBar->setObjectName("ToolBar");
  ToolBar->setIconSize(QSize(ToolImageSize, ToolImageSize));
  FImageList.reset(NewObject<TCustomImageList>(ToolImageSize, ToolImageSize));
  FDisabledImageList.reset(NewObject<TCustomImageList>(ToolImageSize, ToolImageSize));
  LoadPreviewToolImages(FImageList.get());
  // The disabled images are derived from the normal ones, so the strip has to be loaded before
  // this copy is made.
  CopyImageListOnColor(FImageList.get(), FDisabledImageList.get(), clBtnFace);
  const auto toolIcon = [this](TImageIndex image) {
    return PreviewToolIcon(FImageList.get(), FDisabledImageList.get(), image);
  };
  const auto makeAction = [&](const char* name, const std::string& text, TImageIndex image) {
    auto* action = new QAction(toolIcon(image), QString::fromStdString(text), this);
    action->setObjectName(name);
    return action;
  };
  ZoomInAction = makeAction("ZoomInAction", LoadResString(SZoomInHint), iiZoomIn);
  ZoomOutAction = makeAction("ZoomOutAction", LoadResString(SZoomOutHint), iiZoomOut);
  ZoomNormalAction = makeAction("ZoomNormalAction", LoadResString(SZoomNormalHint), iiZoomNormal);
  ZoomNormalAction->setCheckable(true);
  EnableRasterAction = makeAction("EnableRasterAction", LoadResString(SRasterHint), iiRaster);
  EnableRasterAction->setCheckable(true);
  MovingEditorAction = makeAction("MovingEditorAction", LoadResString(SMovingMode), iiMoving);
  PanningEditorAction = makeAction("PanningEditorAction", LoadResString(SPanningMode), iiPanning);
  MovingEditorAction->setCheckable(true);
  PanningEditorAction->setCheckable(true);
  NewPointAction = makeAction("NewPointAction", LoadResString(SNewPoint), iiNewPoint);
  DeletePointAction = makeAction("DeletePointAction", LoadResString(SDeleteMovementPoint), iiDeletePoint);
  SmoothPointAction = makeAction("SmoothPointAction", LoadResString(SSmoothPoint), iiSmoothPoint);
  HardPointAction = makeAction("HardPointAction", LoadResString(SHardPoint), iiHardPoint);
  SaveMovementPathAction = makeAction("SaveMovementPathAction", LoadResString(SSavePath), iiSavePath);

  ToolBar->addAction(ZoomInAction);
  ToolBar->addAction(ZoomOutAction);
  ToolBar->addAction(ZoomNormalAction);
  ToolBar->addSeparator();
  ToolBar->addAction(EnableRasterAction);
  ToolBar->addSeparator();
  ToolBar->addAction(MovingEditorAction);
  ToolBar->addAction(PanningEditorAction);
  ToolBar->addSeparator();
  ToolBar->addAction(NewPointAction);
  ToolBar->addAction(DeletePointAction);
  ToolBar->addSeparator();
  PopUpMenuToolButton = new QToolButton(ToolBar);
  PopUpMenuToolButton->setObjectName("PopUpMenuToolButton");
  PopUpMenuToolButton->setToolTip(QString::fromStdString(LoadResString(SPathFunctions)));
  PopUpMenuToolButton->setPopupMode(QToolButton::InstantPopup);
  PopUpMenuToolButton->setIcon(toolIcon(iiPointMenu));
  ToolBar->addWidget(PopUpMenuToolButton);
  PositionPanel = NewPanel(ToolBar, "PositionPanel");
  PositionLabel = new QLabel(QString::fromStdString(LoadResString(STimeMark)), PositionPanel);
  PositionLabel->setObjectName("PositionLabel");
  PositionTimeEdit = new TVantoSpinEdit(PositionPanel);
  PositionTimeEdit->setObjectName("PositionTimeEdit");
  PositionTimeEdit->SetValueType(vtFloat);
  PositionTimeEdit->SetIncrement(0.5);
  PositionTimeEdit->SetMinValue(0);
  PositionTimeEdit->SetMaxValue(99999);
  PositionTimeEdit->SetSuffix(LoadResString(SSeconds));
  // A mark's time ("12.50 s") is read whole.
  PositionTimeEdit->setMinimumWidth(PositionTimeEdit->BoundsTextWidth());
  ToolBar->addWidget(PositionPanel);
  ToolBar->addSeparator();
  MovementPathPanel = NewPanel(ToolBar, "MovementPathPanel");
  MovementPathLabel = new QLabel(QString::fromStdString(LoadResString(SMovementLabel)), MovementPathPanel);
  MovementPathLabel->setObjectName("MovementPathLabel");
  MovementPathComboBox = new QComboBox(MovementPathPanel);
  MovementPathComboBox->setObjectName("MovementPathComboBox");
  MovementPathComboBox->setMaxVisibleItems(15);
  MovementPathComboBox->setToolTip(QString::fromStdString(LoadResString(SLoadPathHint)));
  ToolBar->addWidget(MovementPathPanel);
  ToolBar->addAction(SaveMovementPathAction);

  ScrollBox = new QScrollArea(this);
  ScrollBox->setObjectName("ScrollBox");
  // LayoutPreviewArea sets the paint box's size itself and lets it grow beyond the viewport when
  // zoomed in. A resizable scroll area would force the box back to the viewport's size.
  ScrollBox->setWidgetResizable(false);
  ScrollBox->setFrameShape(QFrame::NoFrame);
  PaintBox = new TWinPaintBox32();
  PaintBox->setObjectName("PaintBox");
  // Without tracking Qt reports moves only while a button is held, and the editor's cursor would
  // not change as the mouse passes over a mark.
  PaintBox->setMouseTracking(true);
  ScrollBox->setWidget(PaintBox);
  // Qt sends this signal only under the CustomContextMenu policy, which UpdatePaintBoxMenu
  // switches on when the editor has a menu. The editor is looked up at the time of the click, so
  // the connection survives a change of object.
  QObject::connect(PaintBox, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    if (IPreviewEditor* editor = GetEditor(GetCurrentObject()))
      if (QMenu* menu = editor->GetPopupMenu()) menu->popup(PaintBox->mapToGlobal(at));
  });
  // From here on eventFilter receives the paint box's mouse events and the viewport's resizes. It
  // uses both members, so they have to exist before the filters are installed.
  PaintBox->installEventFilter(this);
  ScrollBox->viewport()->installEventFilter(this);
  // A child of the scroll box that belongs to no layout, so it lies over the picture and does not
  // push it down when it is shown.
  EditorModePanel = new QLabel(ScrollBox);
  EditorModePanel->setObjectName("EditorModePanel");
  EditorModePanel->setFixedHeight(25);
  EditorModePanel->setStyleSheet("background: grey; color: white; font: bold 19px 'Arial';");
  EditorModePanel->hide();
  EditorModePaintBox = new TWinPaintBox32(EditorModePanel);
  EditorModePaintBox->setObjectName("EditorModePaintBox");
  EditorModePaintBox->setGeometry(0, 0, EditorModeImageSize, EditorModeImageSize);
  LoadEditorModeImages();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(ToolBar);
  layout->addWidget(ScrollBox, 1);

  UpdateTimer = new QTimer(this);
  // This timer only polls. Each tick asks UpdateTimerTimer whether enough time has passed since
  // the last restart, so a render can come up to about 50 ms later than the delay itself.
  UpdateTimer->setInterval(50);
  EditorModeTimer = new QTimer(this);
  EditorModeTimer->setInterval(2000);
  EditorModeTimer->setSingleShot(true);
  LoadingTextTimer = new QTimer(this);
  LoadingTextTimer->setInterval(LoadingTextDelayMs);
  LoadingTextTimer->setSingleShot(true);

  QObject::connect(ZoomInAction, &QAction::triggered, this, [this] { ZoomInActionExecute(); });
  QObject::connect(ZoomOutAction, &QAction::triggered, this, [this] { ZoomOutActionExecute(); });
  QObject::connect(ZoomNormalAction, &QAction::triggered, this, [this] { ZoomNormalActionExecute(); });
  QObject::connect(EnableRasterAction, &QAction::triggered, this, [this] { EnableRasterActionExecute(); });
  QObject::connect(MovingEditorAction, &QAction::triggered, this, [this] {
    SetEditorMode(0, true);
    CurrentObjectChanged();
  });
  QObject::connect(PanningEditorAction, &QAction::triggered, this, [this] {
    SetEditorMode(1, true);
    // CurrentObjectChanged calls SetEditorMode again, which lays the area out once more, now with
    // the pan flag set, so the picture's size can shape it. If panning was refused, that second
    // call also puts FEditorMode back to 0.
    CurrentObjectChanged();
  });
  QObject::connect(NewPointAction, &QAction::triggered, this, [this] {
    if (IPtr<IItemPreviewEditor> editor = GetItemEditor(GetCurrentObject())) editor->AddPoint();
  });
  QObject::connect(DeletePointAction, &QAction::triggered, this, [this] {
    if (IPtr<IItemPreviewEditor> editor = GetItemEditor(GetCurrentObject())) editor->DeleteSelectedPoints();
  });
  // Shared by the two curve actions: 0 makes the marks smooth, 1 makes them hard. The combo is
  // refreshed afterwards, since an edited path is shown there as the object's own movement.
  const auto setEdge = [this](std::uint8_t edge) {
    IPtr<IItemPreviewEditor> editor = GetItemEditor(GetCurrentObject());
    if (!editor) return;
    BeginChange("");
    try {
      editor->SetEdgeType(edge);
      RenderPreview();
    } catch (...) {
      // BeginChange has raised the nesting count, so an exception must lower it again. A count
      // left above zero would keep later edits from recording their undo state.
      EndChange();
      throw;
    }
    EndChange();
    UpdateMovementCombo();
  };
  QObject::connect(SmoothPointAction, &QAction::triggered, this, [setEdge] { setEdge(0); });
  QObject::connect(HardPointAction, &QAction::triggered, this, [setEdge] { setEdge(1); });
  PositionTimeEdit->OnChange = [this](TJvSpinEdit*) {
    if (IPtr<IItemPreviewEditor> editor = GetItemEditor(GetCurrentObject())) {
      // The field shows seconds while keys hold whole milliseconds: 12.5 becomes 12500.
      // UpdateEditControls detaches this handler while it writes a key's time into the field.
      editor->SetCurrentKeyTime(static_cast<std::int32_t>(std::lround(static_cast<double>(PositionTimeEdit->GetValue()) * 1000)),
                                false);
      PostRender();
    }
  };
  // The activated signal comes from a choice by the user, not from setCurrentIndex, so refreshing
  // the combo in code does not apply a path.
  QObject::connect(MovementPathComboBox, &QComboBox::activated, this, [this] { MovementPathComboBoxChange(); });
  QObject::connect(SaveMovementPathAction, &QAction::triggered, this, [this] { SaveMovementPathActionExecute(); });
  QObject::connect(UpdateTimer, &QTimer::timeout, this, [this] { UpdateTimerTimer(); });
  QObject::connect(EditorModeTimer, &QTimer::timeout, this, [this] { HideEditorMode(); });
  QObject::connect(LoadingTextTimer, &QTimer::timeout, this, [this] { LoadingTextTimerTimer(); });

  FShowBitmap = NewObject<TBitmap32Imp>(false);
  FInfo.ShowTarget = GetBitmap32Interface(FShowBitmap);
  FInfo.ShowBitmap = FShowBitmap;
  FRaster.reset(NewObject<TPreviewRaster>());
  FInfo.PaintBoxBitmap = PaintBox->Buffer();
  FInfo.PaintBoxTarget = PaintBox->BufferIntf();
  FInfo.Raster = FRaster.get();
  // Uses the raster, the show bitmap, the timers and the combo, so it can run only after all of
  // these exist.
  PropertiesChanged();
  ReleaseShownPreviews();
  FillPresetCombo();
  // The panels are fitted after the combo has been filled, because a combo box's size hint depends
  // on its entries.
  AlignPreviewPanelColumns(PositionPanel, PositionLabel, PositionTimeEdit);
  AlignPreviewPanelColumns(MovementPathPanel, MovementPathLabel, MovementPathComboBox);
}

TPreviewWindowView::~TPreviewWindowView() {
  UpdateTimer->stop();
  LoadingTextTimer->stop();
  PaintBox->removeEventFilter(this);
  // The loaders' completions capture this view, so the loaders are dropped while its members still
  // exist.
  ReleaseAllPreviews();
  ClearShownObjects();
  FInfo.ShowTarget = nullptr;
  FInfo.PaintBoxTarget = nullptr;
}

std::string TPreviewWindowView::DefaultCaption() { return LoadResString(SPreviewWindowCaption); }

// The stored pointer may outlive its object, so the serial decides. Call this before following
// shown.Obj; the serial was taken while the object was known to exist.
bool TPreviewWindowView::IsAlive(const TShownObject& shown) const {
  return shown.Serial != NoObjectSerial && ObjectSerialAlive(shown.Serial);
}

// Leaves out objects deleted since the list was built and keeps the list's order from back to
// front, which RenderPreview draws in and ObjectAt searches from the other end.
std::vector<TSlideShowObject*> TPreviewWindowView::ShownObjects() const {
  std::vector<TSlideShowObject*> objects;
  for (const TShownObject& shown : FShownObjects)
    if (IsAlive(shown)) objects.push_back(shown.Obj);
  return objects;
}

TSlideShowObject* TPreviewWindowView::FirstSelected() const {
  TSlideShowObjectList* selection = GetSelection();
  return selection != nullptr && selection->GetCount() > 0 ? selection->Items(0) : nullptr;
}

// --- editors ---

IPreviewEditor* TPreviewWindowView::GetEditor(TSlideShowObject* obj) {
  // The editor belongs to the object and goes with the host's ReleaseEditor, so the pointer is for
  // immediate use and should not be stored. Every request passes on the current show size, which
  // is how an editor learns of a new zoom or window size.
  const IPtr<IPreviewEditorHost> host = ObjectAs<IPreviewEditorHost>(obj);
  if (!host) return nullptr;
  TPreviewEditorBase* editor = host->GetEditor();
  if (editor == nullptr) return nullptr;
  editor->SetDisplaySize(FInfo.ShowRect.Width(), FInfo.ShowRect.Height());
  return editor;
}

IPtr<IItemPreviewEditor> TPreviewWindowView::GetItemEditor(TSlideShowObject* obj) {
  return Query<IItemPreviewEditor>(GetEditor(obj));
}

IPtr<IMovePanEditor> TPreviewWindowView::GetMovePanEditor(TSlideShowObject* obj) {
  return Query<IMovePanEditor>(GetEditor(obj));
}

void TPreviewWindowView::WireEditor(IPreviewEditor* editor) {
  // Called in each render before the editor paints, so an editor made since the last render has
  // its handlers in time. Setting them again replaces the earlier ones.
  editor->SetOnChange([this](IPreviewEditor* sender, std::int32_t code) { HandleEditorChange(sender, code); });
  editor->SetCannotAddPointHandler([this](IPreviewEditor* sender) { ShowNoMovementPathMessage(sender); });
  // Lets the editor bracket a whole action of its own: the selection's state is recorded at the
  // start, and changes nested inside add no further undo record.
  editor->SetOnBeginUpdate([this](IPreviewEditor*) { BeginChange(""); });
  editor->SetOnEndUpdate([this](IPreviewEditor*) { EndChange(); });
  if (IPtr<IChangeNotifier> notifier = editor->GetChangeNotifier())
    notifier->Subscribe(TChangeHandler::Of<&TPreviewWindowView::HandleEditorNotifyThunk>(this), 0);
}

void TPreviewWindowView::HandleEditorNotifyThunk(IInterface* sender, std::intptr_t code, std::intptr_t) {
  HandleEditorNotify(sender, code);
}

void TPreviewWindowView::HandleEditorNotify(IInterface* sender, std::intptr_t code) {
  PostRender();
  // The integer carries the address of the notification. With none, or with Extra at 0, posting
  // the render above is all that is needed.
  const auto* notification = reinterpret_cast<const TPreviewEditorNotification*>(code);
  if (notification == nullptr || notification->Extra == 0) return;
  // The view names itself as the sender. ChangesApplied skips records with that sender; otherwise
  // each edit made here would release the output just shown and rebuild the list.
  if (IPtr<IPreviewEditor> editor = Query<IPreviewEditor>(sender))
    if (TSlideShowObject* obj = editor->GetObject()) obj->DoChange(8, this);
}

void TPreviewWindowView::HandleEditorChange(IPreviewEditor*, std::int32_t code) {
  // A rebuild started from an editor keeps the objects already shown, so their prepared outputs
  // survive. It only restarts the delay timer, whereas code 0 renders at once.
  if (code != 0)
    RebuildShownObjects(true);
  else
    RenderPreview();
  // Paints immediately instead of waiting for the event loop, so the picture follows the mouse
  // during a drag.
  PaintBox->repaint();
}

void TPreviewWindowView::ShowNoMovementPathMessage(IPreviewEditor*) {
  TSlideShowObject* obj = GetCurrentObject();
  const std::string caption = obj != nullptr ? obj->PluginClassType()->PluginCaption() : std::string();
  const TGUID excluded = IIDOf<ICantAddPointsEditor>();
  const auto& names = PreviewWindowHooks().GetObjectPluginNames;
  // With no hook set the message still appears, only with an empty list of names.
  const std::string list = names ? names(IIDOf<IMovementPath>(), ", ", "\"", &excluded) : std::string();
  ShowMessageBox(ReplacePlaceholder(LoadResString(SNoMovementPath), caption) + "\n\n" +
                     ReplacePlaceholder(LoadResString(SMovementPathHint), list),
                 mtInformation, MsgDlgButtons(mbOK), this);
}

void TPreviewWindowView::BeginChange(const std::string& caption) {
  // Only the outermost change records the selected objects, and it does so before they are
  // modified. When a paste opens a change and an editor opens another within it, the inner one
  // finds a count of 1 and just raises it.
  if (GetChangeNesting() == 0 && GetSlideShow() != nullptr && GetSelection() != nullptr) {
    TSlideShowObjectList* selection = GetSelection();
    for (int i = 0; i < selection->GetCount(); ++i)
      GetSlideShow()->UndoList()->RecordObjectOnce(selection->Items(i), caption, ukModify);
  }
  // Counts even when nothing was recorded, so that the matching EndChange stays balanced.
  CountChange();
}

// --- layout and drawing ---

void TPreviewWindowView::LayoutPreviewArea() {
  // A step of 2 gives the factor 2, and a step of -1.5 gives 1 / 1.5, about 0.67. Zero would give
  // an empty area, but the zoom actions jump from 1.0 to -1.5 and do not reach it.
  const double factor = FZoom >= 0 ? FZoom : -1.0 / FZoom;
  QScrollBar* horz = ScrollBox->horizontalScrollBar();
  QScrollBar* vert = ScrollBox->verticalScrollBar();
  // The scroll positions are noted before the paint box is resized, since resizing changes the
  // bars' ranges.
  const int oldHorzPosition = horz->value(), oldHorzMaximum = horz->maximum();
  const int oldVertPosition = vert->value(), oldVertMaximum = vert->maximum();
  // The client without bars: the area is laid out as if none were shown.
  const QSize client = ScrollBox->maximumViewportSize();
  TRect area = FFitToWindow ? Rect(0, 0, client.width(), client.height())
                            : Rect(0, 0, static_cast<std::int32_t>(std::lround(client.width() * factor)),
                                   static_cast<std::int32_t>(std::lround(client.height() * factor)));
  if (TSlideShow* show = GetSlideShow()) {
    std::int32_t width = 0, height = 0;
    if (TSlideShowProperties* properties = show->SlideShowProperties()) {
      width = properties->AspectX;
      height = properties->AspectY;
    }
    if (IPreviewEditor* editor = GetEditor(GetCurrentObject())) {
      std::int32_t contentWidth = 0, contentHeight = 0;
      editor->GetContentSize(contentWidth, contentHeight);
      // An editor's content size takes the place of the show's aspect ratio, as in pan mode, where
      // the area has the shape of the whole picture. A size with a zero in it leaves the show's
      // ratio in force.
      if (contentWidth != 0 && contentHeight != 0) {
        width = contentWidth;
        height = contentHeight;
      }
    }
    // Without a known width, as when the show has no properties, the area keeps the shape of the
    // window.
    if (width != 0) {
      TRect fitted;
      FitRectInto(Rect(0, 0, width, height), area, false, fitted);
      area = fitted;
    }
  }
  // The box covers at least the whole client, so the margins around a small area belong to it too
  // and mouse events there still arrive.
  PaintBox->setGeometry(0, 0, std::max(area.Width(), client.width()), std::max(area.Height(), client.height()));
  // Centres an area smaller than the client: 450 high in a client of 600 gives dy = 75. A larger
  // area gets 0, so its beginning can still be reached by scrolling.
  const std::int32_t dx = std::max(0, (client.width() - area.Width()) / 2);
  const std::int32_t dy = std::max(0, (client.height() - area.Height()) / 2);
  FInfo.ShowRect = Rect(area.Left + dx, area.Top + dy, area.Right + dx, area.Bottom + dy);
  FInfo.PaintBoxRect = Rect(0, 0, PaintBox->width(), PaintBox->height());
  FShowBitmap->SetSize(FInfo.ShowRect.Width(), FInfo.ShowRect.Height());
  FRaster->BuildLines(FShowBitmap->Width(), FShowBitmap->Height(), true);
  // Fifteen pixels expressed as a fraction of the width, so the distance looks the same at every
  // zoom: 0.025 for a bitmap 600 wide. The lower bound of 1 avoids a division by zero while the
  // window has no width.
  FRaster->MaxDistance = 15.0L / std::max(1, FShowBitmap->Width());
  // Keeps the view at the same relative place: position 50 of 200 becomes 100 when the new range
  // is 400. A bar that had no range or stood at its start goes to 0.
  const auto restore = [](QScrollBar* bar, int oldPosition, int oldMaximum) {
    bar->setValue(oldMaximum != 0 && oldPosition != 0
                      ? static_cast<int>(std::lround(bar->maximum() * double(oldPosition) / oldMaximum))
                      : 0);
  };
  restore(horz, oldHorzPosition, oldHorzMaximum);
  restore(vert, oldVertPosition, oldVertMaximum);
}

// The new rectangle is valid on return, but the outputs are invalidated and drawn only when the
// posted message arrives, so several requests in a row cost one render.
void TPreviewWindowView::RequestRelayout() {
  LayoutPreviewArea();
  PostMessageEvent(this, PreviewRelayoutMessage);
}

// For callers inside an editor's notification or a loader's completion: drawing waits until they
// have returned, and repeated posts are merged in event().
void TPreviewWindowView::PostRender() { PostMessageEvent(this, PreviewRenderMessage); }

void TPreviewWindowView::RenderPreview() {
  ++FRenderCount;
  TBitmap32Imp* buffer = PaintBox->Buffer();
  FInfo.PaintBoxBitmap = buffer;
  FInfo.PaintBoxTarget = PaintBox->BufferIntf();
  buffer->Clear(ColorToColor32(clBtnFace));
  // The show bitmap starts as a checkerboard, which stays visible wherever the objects drawn over
  // it are transparent.
  DrawCheckerboard(FShowBitmap, 0, 0, 8, CheckerDark, CheckerLight);
  PaintBox->DirtyAll();
  PaintBox->InvalidateClient();
  TSlideShowObject* current = GetCurrentObject();
  IPreviewEditor* currentEditor = nullptr;
  // The list runs from back to front, so later objects cover earlier ones.
  for (TSlideShowObject* obj : ShownObjects()) {
    const IPtr<IVisible> visible = ObjectAs<IVisible>(obj);
    if (!visible) continue;
    bool draw = true;
    // Only the current object is drawn through its editor; the others draw themselves even if they
    // have one.
    IPreviewEditor* editor = obj == current ? GetEditor(obj) : nullptr;
    if (editor != nullptr) currentEditor = editor;
    // An object without a ready output is either read by a loader, and appears with a later
    // render, or prepared right here. If that preparation fails it is left out of this picture and
    // the rest is still drawn.
    if (!visible->IsOutputReady()) {
      // A file is read in the background: the object shows once it is there.
      if (IsReading(obj) || StartReading(obj))
        draw = false;
      else if (!visible->PrepareOutput(FShowBitmap))
        draw = false;
    }
    // The editor paints even if the object's picture is not there yet, so the marks can be seen
    // while a file is being read.
    if (editor != nullptr) {
      WireEditor(editor);
      editor->PaintBeforeObject(FInfo);
    }
    if (draw) {
      if (editor != nullptr && editor->DrawsObject())
        editor->DrawObject(FInfo);
      else
        visible->DrawTo(FShowBitmap, true, false);
      // The object has been drawn with the output it has. If that does not suit the shown size, a
      // better one is made meanwhile and brought in by a later render.
      RedrawAtShownSize(obj);
    }
  }
  // After all the objects, so that the marks lie over them, and before the show bitmap is copied
  // into the paint box buffer.
  if (currentEditor != nullptr) currentEditor->Paint(FInfo);
  buffer->Draw(FInfo.ShowRect.Left, FInfo.ShowRect.Top, FShowBitmap);
  // The status text and the grid go into the paint box buffer only, so the show bitmap stays free
  // of them. FReadings is tested too, because FLoadingTextShown keeps its value after the last
  // reading has ended.
  if (FLoadingTextShown && !FReadings.empty())
    DrawPreviewStatusText(FInfo.PaintBoxTarget.get(), FInfo.ShowRect, PictureLoadingText());
  FRaster->PaintGrid(FInfo);
  // The buffer holds the picture now; the box copies it on every paint.
  PaintBox->ClearDirtyRect();
}

// --- the shown objects ---

std::int32_t TPreviewWindowView::CollectShownObjects(TSlideShowObject* obj, bool includeAlways, bool climb,
                                                     std::vector<TSlideShowObject*>& list) {
  // Walks from the object backwards through its siblings and puts each find at the front of the
  // list, which gives the order from back to front: starting at C in A, B, C yields A, B, C. The
  // answer -1 means that nothing further back is wanted, either because the limit is reached or
  // because the background is covered.
  const std::int32_t limit = previewProperties != nullptr ? previewProperties->ObjectLimit : 10;
  std::int32_t count = 0;
  while (obj != nullptr) {
    const IPtr<IVisible> visible = ObjectAs<IVisible>(obj);
    const bool shown = includeAlways || obj->GetActive();
    if (visible && shown) {
      list.insert(list.begin(), obj);
      ++count;
      if (static_cast<std::int32_t>(list.size()) >= limit) return -1;
    }
    if (shown) {
      const IPtr<ICollection> collection = ObjectAs<ICollection>(obj);
      TSlideShowObjectList* children = collection ? collection->GetChildList() : nullptr;
      // Enters a collection at its last child, the one furthest to the front. Without climbing,
      // the inner walk ends at the first child, and this loop goes on with the collection's own
      // siblings.
      if (children != nullptr && children->GetCount() > 0 && !ObjectAs<IUntimedCollection>(obj))
        if (CollectShownObjects(children->Last(), false, false, list) == -1) return -1;
    }
    TSlideShowObjectList* owner = obj->GetOwnerList();
    if (owner != nullptr && obj->GetIndex() >= 1) {
      // An object that needs no background hides what comes before it, so the search can stop.
      // Passing -1 up also ends the walk of a list around this one.
      if (visible && !visible->NeedsBackground(FShowBitmap->Width(), FShowBitmap->Height())) return -1;
      obj = owner->Items(obj->GetIndex() - 1);
    } else {
      TSlideShowObject* ownerObject = owner != nullptr ? owner->GetOwnerSlideShowObject() : nullptr;
      const bool previewOption = previewProperties != nullptr ? previewProperties->PreviewOption : true;
      // At the first sibling the walk goes on behind the owner, if climbing is allowed. Under an
      // owner that is an untimed collection this happens only with PreviewOption off; without
      // properties the option counts as on.
      if (climb && ownerObject != nullptr && (!ObjectAs<IUntimedCollection>(ownerObject) || !previewOption) &&
          ownerObject->GetOwnerList() != nullptr && ownerObject->GetIndex() >= 1)
        CollectShownObjects(ownerObject->GetOwnerList()->Items(ownerObject->GetIndex() - 1), false, true, list);
      obj = nullptr;
    }
    // The exemption from the active test holds for the starting object only, so a selected but
    // inactive object can still be edited while inactive ones behind it stay hidden.
    includeAlways = false;
  }
  // Counts this level only, without children or owners. The callers here look at nothing but -1.
  return count;
}

void TPreviewWindowView::ReleasePreviewOf(TSlideShowObject* obj) {
  // The loaders go with the output, otherwise a reading begun earlier would bring the old content
  // back. The object is used directly, so callers have to know that it is alive.
  FReadings.erase(obj->GetSerial());
  FRedrawings.erase(obj->GetSerial());
  ReleaseOutputOf(obj);
}

void TPreviewWindowView::ReleaseOutputOf(TSlideShowObject* obj) {
  if (const IPtr<IVisible> visible = ObjectAs<IVisible>(obj))
    if (visible->IsOutputReady()) visible->ReleaseOutput();
}

bool TPreviewWindowView::IsReading(TSlideShowObject* obj) const {
  return obj != nullptr && FReadings.count(obj->GetSerial()) != 0;
}

bool TPreviewWindowView::StartReading(TSlideShowObject* obj) {
  const IPtr<IOutputReading> reader = ObjectAs<IOutputReading>(obj);
  // False tells RenderPreview that nothing was started and that it has to prepare the output
  // itself. True means the object will appear through ReadingDone.
  if (!reader) return false;
  std::shared_ptr<TOutputReading> reading = reader->CreateOutputReading();
  if (!reading) return false;
  // The text only for a reading that takes long: a fast one shows its
  // picture without it.
  if (FReadings.empty()) {
    // Only the first of several readings starts the delay; those that join while it is under way
    // share its timer and its text.
    FLoadingTextShown = false;
    LoadingTextTimer->start();
  }
  // The completion keeps the serial and not the pointer, since the object may be deleted before
  // the reading ends.
  const TObjectSerial serial = obj->GetSerial();
  std::unique_ptr<TPreviewLoader>& loader = FReadings[serial];
  loader = std::make_unique<TPreviewLoader>();
  // Both functions hold the shared pointer, so the reading lives until the later of them is
  // finished, even if the object has gone.
  loader->Start<bool>(
      [reading] {
        reading->Read();
        return true;
      },
      [this, serial, reading](bool&) { ReadingDone(serial, *reading); });
  return true;
}

void TPreviewWindowView::LoadingTextTimerTimer() {
  LoadingTextTimer->stop();
  // All readings ended within the delay, so the text is not needed.
  if (FReadings.empty()) return;
  FLoadingTextShown = true;
  PostRender();
}

void TPreviewWindowView::ReadingDone(TObjectSerial serial, TOutputReading& reading) {
  FReadings.erase(serial);
  // The result is handed over only if its object is still alive and still shown. For an object
  // gone or dropped from the list meanwhile it is discarded.
  for (const TShownObject& shown : FShownObjects) {
    if (shown.Serial != serial || !IsAlive(shown)) continue;
    if (const IPtr<IOutputReading> reader = ObjectAs<IOutputReading>(shown.Obj))
      reader->PrepareOutputFrom(reading, FShowBitmap);
    break;
  }
  PostRender();
}

void TPreviewWindowView::RedrawAtShownSize(TSlideShowObject* obj) {
  const TObjectSerial serial = obj->GetSerial();
  const IPtr<IOutputReading> reader = ObjectAs<IOutputReading>(obj);
  std::int32_t width = 0, height = 0;
  // No size to redraw means the output already suits the bitmap, or the object has no such
  // drawing; a drawing still noted from before is then dropped.
  if (!reader || !reader->GetOutputRedrawSize(FShowBitmap, width, height)) {
    FRedrawings.erase(serial);
    return;
  }
  const auto running = FRedrawings.find(serial);
  // A drawing of this very size is under way, or has failed and is kept as a note, so nothing is
  // started. If 800 x 450 is noted and the zoom now asks for 1600 x 900, the code below starts
  // anew.
  if (running != FRedrawings.end() && running->second.Width == width && running->second.Height == height) return;
  std::shared_ptr<TOutputReading> redrawing = reader->CreateOutputRedrawing(width, height);
  if (!redrawing) {
    FRedrawings.erase(serial);
    return;
  }
  // One of another size is dropped, and its drawing stopped.
  TRedrawing& entry = FRedrawings[serial];
  // The size is noted before the loader starts, because the comparison above relies on it in the
  // next render.
  entry.Width = width;
  entry.Height = height;
  if (!entry.Loader) entry.Loader = std::make_unique<TPreviewLoader>();
  entry.Loader->Start<bool>(
      [redrawing] {
        redrawing->Read();
        return true;
      },
      [this, serial, redrawing](bool&) { RedrawingDone(serial, *redrawing); });
}

void TPreviewWindowView::RedrawingDone(TObjectSerial serial, TOutputReading& redrawing) {
  for (const TShownObject& shown : FShownObjects) {
    if (shown.Serial != serial || !IsAlive(shown)) continue;
    const IPtr<IOutputReading> reader = ObjectAs<IOutputReading>(shown.Obj);
    if (!reader || !reader->TakeOutputRedrawing(redrawing, FShowBitmap)) {
      // A drawing that failed (too costly at that size, say) stays noted
      // with its size, so that every render does not start it again; a new
      // size, or the object's output released, tries anew.
      return;
    }
    // The note goes before the render is posted, so the next check starts without an old entry.
    FRedrawings.erase(serial);
    PostRender();
    return;
  }
  // The object is no longer shown. Without the note, a drawing can be started again if it comes
  // back.
  FRedrawings.erase(serial);
}

// With keep set, objects shown before stay in the list even if the new collection lacks them;
// otherwise their previews are released. Drawing is left to the timer in both cases, so running
// quickly through a selection does not render at each step.
void TPreviewWindowView::RebuildShownObjects(bool keep) {
  SetCurrentObject(FirstSelected());
  TSlideShowObject* current = GetCurrentObject();
  if (current == nullptr) {
    ClearShownObjects();
    RestartUpdateTimer(false);
    return;
  }
  std::vector<TSlideShowObject*> collected;
  CollectShownObjects(current, true, true, collected);
  std::vector<TShownObject> fresh;
  // The serials are taken while the collected objects are certainly alive; later uses of the list
  // check them through IsAlive.
  for (TSlideShowObject* obj : collected) fresh.push_back({obj, obj->GetSerial()});
  const auto contains = [](const std::vector<TShownObject>& list, TObjectSerial serial) {
    return std::any_of(list.begin(), list.end(), [serial](const TShownObject& s) { return s.Serial == serial; });
  };
  if (FShownObjects.empty()) {
    if (!fresh.empty()) FShownObjects = std::move(fresh);
  } else if (!fresh.empty() || keep) {
    for (const TShownObject& old : FShownObjects) {
      // Dead entries are dropped here, before the sort below, which follows both pointers. Entries
      // also found in the new collection are already listed and need no second place.
      if (!IsAlive(old) || contains(fresh, old.Serial)) continue;
      if (keep)
        fresh.push_back(old);
      else
        ReleasePreviewOf(old.Obj);
    }
    // Kept objects were appended at the end and would be drawn in front of everything, so the
    // order of the object tree has to be restored.
    if (keep)
      std::stable_sort(fresh.begin(), fresh.end(), [](const TShownObject& a, const TShownObject& b) {
        return CompareByTreePath(a.Obj, b.Obj) < 0;
      });
    FShownObjects = std::move(fresh);
  } else {
    ClearShownObjects();
  }
  RestartUpdateTimer(false);
}

// Takes the editors away along with the outputs, and goes through the shown objects only.
// SetSlideShow calls it while the old slide show is still in place.
void TPreviewWindowView::ClearShownObjects() {
  for (const TShownObject& shown : FShownObjects) {
    if (!IsAlive(shown)) continue;
    if (const IPtr<IPreviewEditorHost> host = ObjectAs<IPreviewEditorHost>(shown.Obj)) host->ReleaseEditor();
    ReleasePreviewOf(shown.Obj);
  }
  FShownObjects.clear();
  FReadings.clear();
  FRedrawings.clear();
}

void TPreviewWindowView::ReleaseShownPreviews() {
  // A reading under way stays: it reads the file, and prepares for the
  // output as it is when it comes.
  for (const TShownObject& shown : FShownObjects)
    if (IsAlive(shown)) ReleaseOutputOf(shown.Obj);
}

void TPreviewWindowView::ReleaseAllPreviews() {
  FReadings.clear();
  FRedrawings.clear();
  // With nothing shown the walk through the whole show is spared.
  if (FShownObjects.empty()) return;
  FShownObjects.clear();
  if (TSlideShow* show = GetSlideShow()) {
    // Walks all objects of the show and not the shown list, whose pointers may be dead after a
    // removal. The vector serves as a stack of lists still to visit, and the order of the visits
    // does not matter.
    std::vector<TSlideShowObjectList*> lists{show->Objects()};
    while (!lists.empty()) {
      TSlideShowObjectList* list = lists.back();
      lists.pop_back();
      for (int i = 0; i < list->GetCount(); ++i) {
        TSlideShowObject* obj = list->Items(i);
        ReleasePreviewOf(obj);
        if (const IPtr<IPreviewEditorHost> host = ObjectAs<IPreviewEditorHost>(obj)) host->ReleaseEditor();
        if (const IPtr<ICollection> collection = ObjectAs<ICollection>(obj))
          if (TSlideShowObjectList* children = collection->GetChildList()) lists.push_back(children);
      }
    }
  }
  RestartUpdateTimer(false);
}

void TPreviewWindowView::RestartUpdateTimer(bool release) {
  // Restarting moves the mark forward, so a run of changes is followed by one render after the
  // last of them. With release set, the outputs are dropped now and prepared again in that render.
  FUpdateTag = TickCountMs();
  UpdateTimer->start();
  if (release) ReleaseShownPreviews();
}

void TPreviewWindowView::UpdateTimerTimer() {
  // Not enough time since the last restart; the timer keeps running and asks again at its next
  // tick.
  if (TickCountMs() - FUpdateTag <= UpdateDelayMs) return;
  UpdateTimer->stop();
  RenderPreview();
}

bool TPreviewWindowView::event(QEvent* event) {
  if (event->type() == MessageEventType(PreviewRelayoutMessage)) {
    // Further messages of this kind still waiting are removed, so a burst of requests ends in a
    // single render. The same is done for render messages below.
    QCoreApplication::removePostedEvents(this, MessageEventType(PreviewRelayoutMessage));
    // The outputs were prepared for the old bitmap size, so they are invalidated before the
    // render.
    for (TSlideShowObject* obj : ShownObjects())
      if (const IPtr<IVisible> visible = ObjectAs<IVisible>(obj)) visible->InvalidateOutput();
    RenderPreview();
    PaintBox->InvalidateClient();
    return true;
  }
  if (event->type() == MessageEventType(PreviewRenderMessage)) {
    QCoreApplication::removePostedEvents(this, MessageEventType(PreviewRenderMessage));
    RenderPreview();
    PaintBox->InvalidateClient();
    // The current key may have been moved or replaced since the render was posted, so its time and
    // the actions are brought up to date as well.
    UpdateEditControls();
    return true;
  }
  return TSlideShowObjectPropertyViewBase::event(event);
}

// --- the mouse ---

void TPreviewWindowView::MakeEditorInfo(std::int32_t x, std::int32_t y, TPreviewEditorInfo& info,
                                        std::uint32_t shift) {
  // The editor info holds the position twice: relative to the paint box, and relative to the show
  // area. With the show area at (100, 50), a click at (130, 70) gives X = 30 and Y = 20; in the
  // margin left of or above it the values are negative.
  FInfo.PaintBoxX = x;
  FInfo.PaintBoxY = y;
  FInfo.X = x - FInfo.ShowRect.Left;
  FInfo.Y = y - FInfo.ShowRect.Top;
  FInfo.Shift = shift;
  FInfo.PaintBoxBitmap = PaintBox->Buffer();
  FInfo.PaintBoxTarget = PaintBox->BufferIntf();
  // The caller gets a copy, while FInfo keeps the position and keys for the next paint.
  info = FInfo;
}

TSlideShowObject* TPreviewWindowView::ObjectAt(std::int32_t x, std::int32_t y) {
  const std::int32_t px = x - FInfo.ShowRect.Left;
  const std::int32_t py = y - FInfo.ShowRect.Top;
  const std::vector<TSlideShowObject*> shown = ShownObjects();
  // From front to back, so the first hit is the object seen on top. Objects without an editor
  // cannot be picked, and the right and bottom edges lie outside.
  for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
    IPreviewEditor* editor = GetEditor(*it);
    if (editor == nullptr) continue;
    TRect r;
    editor->GetObjectRect(FInfo, r);
    if (px >= r.Left && px < r.Right && py >= r.Top && py < r.Bottom) return *it;
  }
  return nullptr;
}

void TPreviewWindowView::PaintBoxMouseDown(const QPoint& at, std::uint32_t shift) {
  TPreviewEditorInfo info;
  MakeEditorInfo(at.x(), at.y(), info, shift);
  if (!FSelectingClick) {
    // Set until the button is released when the press was not taken by the editor, or when there
    // is none. Moves and the release are then kept from the editor, which did not get the press as
    // its own. A second button pressed meanwhile starts nothing new.
    FSelectingClick = true;
    if (IPreviewEditor* editor = GetEditor(GetCurrentObject())) FSelectingClick = !editor->MouseDown(info);
    if (FSelectingClick && (shift & pesLeft)) {
      TSlideShowObject* picked = ObjectAt(at.x(), at.y());
      TSlideShowObjectList* selection = GetSelection();
      if (picked != nullptr && selection != nullptr && picked != FirstSelected()) {
        // An object outside the selection replaces it. One already selected is moved to the front,
        // which makes it the current object and keeps the others selected.
        const int index = selection->IndexOf(picked);
        if (index < 0) {
          selection->Clear();
          selection->Add(picked);
          DoSelectionChanged();
        } else {
          selection->Move(index, 0);
        }
        // SelectionChanged skips the rebuild for changes sent by this view, so the current object
        // and the picture are updated here.
        SetCurrentObject(picked);
        RenderPreview();
      }
    }
  }
  UpdateEditControls();
}

void TPreviewWindowView::PaintBoxMouseMove(const QPoint& at, std::uint32_t shift) {
  TPreviewEditorInfo info;
  MakeEditorInfo(at.x(), at.y(), info, shift);
  if (FSelectingClick) return;
  if (IPreviewEditor* editor = GetEditor(GetCurrentObject())) {
    editor->MouseMove(info);
    const Qt::CursorShape shape = CursorOfNumber(editor->GetCursor(info));
    // The cursor is set only when its shape differs, which spares needless changes on every mouse
    // move.
    if (PaintBox->cursor().shape() != shape) PaintBox->setCursor(shape);
  } else {
    PaintBox->unsetCursor();
  }
}

void TPreviewWindowView::PaintBoxMouseUp(const QPoint& at, std::uint32_t shift) {
  TPreviewEditorInfo info;
  MakeEditorInfo(at.x(), at.y(), info, shift);
  // Ends a selecting click without telling the editor, so the release cannot finish an action that
  // was not begun.
  if (FSelectingClick)
    FSelectingClick = false;
  else if (IPreviewEditor* editor = GetEditor(GetCurrentObject()))
    editor->MouseUp(info);
  UpdateEditControls();
}

void TPreviewWindowView::PaintBoxDblClick() {
  // Qt reports the second press as a double click and not as another press, so the editor gets no
  // MouseDown for it. Without a hook for manual input nothing happens.
  if (IPtr<IRectItemPreviewEditor> editor = Query<IRectItemPreviewEditor>(GetEditor(GetCurrentObject())))
    if (PreviewWindowHooks().ShowManualInput) PreviewWindowHooks().ShowManualInput(editor.get());
}

bool TPreviewWindowView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == PaintBox) {
    switch (event->type()) {
      case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        PaintBoxMouseDown(mouse->position().toPoint(), ShiftOf(mouse->modifiers(), mouse->buttons()));
        return true;
      }
      case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        PaintBoxMouseMove(mouse->position().toPoint(), ShiftOf(mouse->modifiers(), mouse->buttons()));
        return true;
      }
      case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // The released button still counts, as in the class library.
        PaintBoxMouseUp(mouse->position().toPoint(),
                        ShiftOf(mouse->modifiers(), mouse->buttons() | mouse->button()));
        return true;
      }
      case QEvent::MouseButtonDblClick:
        PaintBoxDblClick();
        return true;
      case QEvent::Resize:
        // Only the rectangle is noted; the event goes on to the paint box, which needs it for
        // itself.
        FInfo.PaintBoxRect = Rect(0, 0, PaintBox->width(), PaintBox->height());
        break;
      default:
        break;
    }
  } else if (watched == ScrollBox->viewport() && event->type() == QEvent::Resize) {
    // Showing a scroll bar resizes the viewport and leads here again. The layout is computed from
    // the size without bars, so the second pass gives the same area and the calls come to rest.
    LayoutPreviewArea();
    PostMessageEvent(this, PreviewRelayoutMessage);
  }
  return TSlideShowObjectPropertyViewBase::eventFilter(watched, event);
}

// --- notifications ---

void TPreviewWindowView::SetCurrentObject(TSlideShowObject* obj) {
  // Kept beside the pointer because ChangesApplied has to recognise the current object in removal
  // records, when the object itself may no longer exist.
  FCurrentSerial = obj != nullptr ? obj->GetSerial() : NoObjectSerial;
  TSlideShowObjectPropertyViewBase::SetCurrentObject(obj);
}

void TPreviewWindowView::ChangesApplied() {
  TSlideShow* show = GetSlideShow();
  TSlideShowObject* current = GetCurrentObject();
  if (show == nullptr || current == nullptr) return;
  bool rebuild = false;
  bool repaint = false;
  TUpdateList* changes = show->Changes();
  for (std::int32_t i = changes->Count() - 1; i >= 0; --i) {
    const TUpdateRecord record = changes->GetChange(i);
    // Edits made in this view name it as the sender and have been drawn already.
    if (record.Kind == ckChanged && record.Sender != this) {
      for (const TShownObject& shown : FShownObjects) {
        if (shown.Serial != record.ObjSerial || !IsAlive(shown)) continue;
        const IPtr<IVisible> visible = ObjectAs<IVisible>(shown.Obj);
        // These codes make the prepared output outdated as a whole: the editor is told, and the
        // preview is released and built again. Code 4096 further down lets the object update its
        // output in place, which needs only a repaint.
        if (record.Code & (1 | 8)) {
          if (IPreviewEditor* editor = GetEditor(shown.Obj)) editor->ObjectChanged();
          // A reading under way would bring what the object showed before.
          if (visible && (visible->IsOutputReady() || IsReading(shown.Obj))) {
            ReleasePreviewOf(shown.Obj);
            rebuild = true;
          }
        } else if ((record.Code & 4096) && visible && visible->IsOutputReady()) {
          visible->UpdateOutput(FShowBitmap);
          repaint = true;
        }
      }
    } else if (record.Kind == ckRemoved) {
      // The records' objects may be gone: they are compared by serial only.
      for (std::int32_t j = 0; j < changes->Count(); ++j)
        if (changes->GetChange(j).Kind == ckRemoved && changes->GetChange(j).ObjSerial == FCurrentSerial) {
          // The current object's removal may be in another record than the one met first, so all
          // records are searched. The pointer is cleared before the selection is evaluated again.
          SetCurrentObject(nullptr);
          break;
        }
      ReleaseAllPreviews();
      rebuild = true;
      // All previews have been released, so the remaining records have nothing left to update.
      break;
    }
  }
  if (rebuild) {
    UpdateEditControls();
    // The null sender differs from this view's own control, so SelectionChanged does rebuild the
    // shown objects.
    SelectionChanged(nullptr);
  } else if (repaint) {
    RenderPreview();
    PaintBox->DirtyAll();
    PaintBox->InvalidateClient();
  }
}

void TPreviewWindowView::SelectionChanged(ISlideShowControl* sender) {
  TSlideShowObjectPropertyViewBase::SelectionChanged(sender);
  // A click in this view has its own follow-up in PaintBoxMouseDown, so its selection change is
  // not answered with a rebuild.
  if (sender != AsSlideShowControl()) RebuildShownObjects(false);
}

void TPreviewWindowView::RefreshView() {
  LayoutPreviewArea();
  RestartUpdateTimer(true);
  UpdateToolActions();
}

void TPreviewWindowView::PropertiesChanged() {
  if (previewProperties != nullptr) {
    // The settings reach the raster before LayoutPreviewArea below builds its lines again. Without
    // a properties object the raster keeps the values it has.
    FRaster->SnapFactor = previewProperties->RasterSnap;
    FRaster->Divisions = previewProperties->RasterDivisions;
    FRaster->Visible = previewProperties->ShowRaster;
  }
  FillPresetCombo();
  LayoutPreviewArea();
  RestartUpdateTimer(true);
  UpdateToolActions();
}

void TPreviewWindowView::SetSlideShow(TSlideShow* slideShow, TSlideShowObjectList* selection) {
  // The old show's objects are released before the base class exchanges the show and the
  // selection.
  ClearShownObjects();
  TSlideShowObjectPropertyViewBase::SetSlideShow(slideShow, selection);
  LayoutPreviewArea();
  RestartUpdateTimer(true);
}

void TPreviewWindowView::CurrentObjectChanged() {
  TSlideShowObject* current = GetCurrentObject();
  if (IPtr<IMovePanEditor> movePan = GetMovePanEditor(current))
    SetEditorMode(movePan->QueryPanOption() ? 0 : FEditorMode, false);
  else
    SetEditorMode(0, false);
  if (IPreviewEditor* editor = GetEditor(current)) {
    // Marks selected in an earlier session with this editor should not be changed by the next
    // command, so the selection starts afresh.
    if (IPtr<IItemPreviewEditor> item = Query<IItemPreviewEditor>(editor)) item->ResetSelection();
    if (IPtr<IRectItemPreviewEditor> rect = Query<IRectItemPreviewEditor>(editor))
      if (PreviewWindowHooks().ManualInputFollow) PreviewWindowHooks().ManualInputFollow(rect.get());
    if (IPtr<IMoveablePreviewEditor> moveable = Query<IMoveablePreviewEditor>(editor)) {
      moveable->SetOnCopyPath([this](IPreviewEditor* sender) { CopyMovementPath(sender); });
      moveable->SetOnPastePath([this](IPreviewEditor* sender) { PasteMovementPath(sender); });
      moveable->SetOnCanPastePath([this](IPreviewEditor* sender) { return CanPasteMovementPath(sender); });
    }
  }
  UpdatePaintBoxMenu();
  UpdateEditControls();
}

// --- the copied movement path ---

namespace {
constexpr const char* CopiedMovementPathKey = "TemporaryCopiedMovementPath";
}  // namespace

TMovementPath* TPreviewWindowView::CopiedMovementPath() {
  try {
    TObject* obj = GetTemporaryClipboard()->GetObject(CopiedMovementPathKey, nullptr);
    // The clipboard holds plain objects under a name, so the class is checked before the cast. An
    // entry of another class, a missing one and an exception all count as no path.
    return obj != nullptr && obj->InheritsFrom(ClassOf<TMovementPath>()) ? static_cast<TMovementPath*>(obj) : nullptr;
  } catch (const std::exception&) {
    return nullptr;
  }
}

void TPreviewWindowView::CopyMovementPath(IPreviewEditor*) {
  const IPtr<IItemPreviewEditor> editor = GetItemEditor(GetCurrentObject());
  if (!editor) return;
  TMovementPath* copied = CopiedMovementPath();
  if (copied != nullptr) {
    // The object already stored is emptied and filled again, so the clipboard holds one path under
    // this key.
    copied->Clear();
  } else {
    copied = NewObject<TMovementPath>();
    GetTemporaryClipboard()->SetObject(CopiedMovementPathKey, copied, true);
  }
  // The keys are assigned to the copied path's own curve, so editing the source afterwards does
  // not alter what will be pasted.
  if (TTimeToRectValue* path = editor->GetPath()) copied->Curve->Assign(path);
}

void TPreviewWindowView::PasteMovementPath(IPreviewEditor*) {
  TMovementPath* copied = CopiedMovementPath();
  TSlideShowObjectList* selection = GetSelection();
  if (copied == nullptr || selection == nullptr || selection->GetCount() == 0) return;
  // One change surrounds the whole loop, so pasting into several selected objects is undone in one
  // step.
  BeginChange("");
  try {
    for (int i = 0; i < selection->GetCount(); ++i)
      if (IPtr<IItemPreviewEditor> editor = GetItemEditor(selection->Items(i)))
        editor->SetMovementPath(copied->Curve.get());
    RenderPreview();
  } catch (...) {
    EndChange();
    throw;
  }
  EndChange();
}

bool TPreviewWindowView::CanPasteMovementPath(IPreviewEditor*) { return CopiedMovementPath() != nullptr; }

void TPreviewWindowView::ClearCopiedMovementPath() {
  if (TMovementPath* copied = CopiedMovementPath()) copied->Clear();
}

// --- movement-path presets ---

namespace {
constexpr const char* PresetMovementSubFolder = "Movement/";
// The two fixed entries at the top of the combo. They carry no item data, which is how
// PresetFileOf tells them from presets.
constexpr int NoMovementItem = 0;
constexpr int OwnMovementItem = 1;

// A path of one key at time 0 over the whole area: no movement.
TOwnedObject<TTimeToRectValue> WholeAreaPresetPath() {
  TOwnedObject<TTimeToRectValue> path(NewObject<TTimeToRectValue>());
  auto* key = NewObject<TTimeRectValue>();
  key->Time = 0;
  // X and Y are the centre of the rectangle. Half the reference size with the full width and
  // height covers the area from 0 to PathReferenceSize.
  key->X = PathReferenceSize / 2;
  key->Y = PathReferenceSize / 2;
  key->Width = PathReferenceSize;
  key->Height = PathReferenceSize;
  path->AddKey(key);
  return path;
}
}  // namespace

void TPreviewWindowView::FillPresetCombo() {
  {
    const QSignalBlocker blocker(MovementPathComboBox);
    MovementPathComboBox->clear();
    // The entries' data are indexes into this list, so the two have to be emptied and filled
    // together.
    FPresetItems.clear();
    MovementPathComboBox->addItem(QString::fromStdString(LoadResString(SNoMovement)));
    MovementPathComboBox->addItem(QString::fromStdString(LoadResString(SOwnMovement)));
    AddPresetFolder(ProgramPresetsFolder + PresetMovementSubFolder);
    AddPresetFolder(AppDataPresetsFolder + PresetMovementSubFolder);
  }
  UpdateMovementCombo();
  AdjustComboDropWidth();
}

void TPreviewWindowView::AddPresetFolder(const std::string& folder) {
  std::vector<std::string> files = FindFilesByMasks(folder, "*.amp", true);
  // Sorted by the whole path without regard to case, within this folder only, so the program's
  // presets stay above the user's.
  std::stable_sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) {
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) < 0;
  });
  const QSignalBlocker blocker(MovementPathComboBox);
  for (const std::string& file : files) {
    FPresetItems.emplace_back(NewObject<TMovementPathItem>(file));
    // The data is the place in FPresetItems and not in the combo: the first preset stands at combo
    // index 2 but carries 0.
    MovementPathComboBox->addItem(QString::fromStdString(StripFileExt(ExtractFileName(file))),
                                  QVariant::fromValue(static_cast<qulonglong>(FPresetItems.size() - 1)));
  }
}

std::string TPreviewWindowView::PresetFileOf(int index) const {
  if (index < 0 || index >= MovementPathComboBox->count()) return {};
  const QVariant data = MovementPathComboBox->itemData(index);
  // An empty name also stands for no choice at all (-1) and for the two fixed entries, so callers
  // treat empty as "not a preset".
  if (!data.isValid()) return {};
  const auto item = static_cast<std::size_t>(data.toULongLong());
  return item < FPresetItems.size() ? FPresetItems[item]->FileName : std::string();
}

void TPreviewWindowView::AdjustComboDropWidth() {
  const QFontMetrics metrics(MovementPathComboBox->view()->font());
  int widest = MovementPathComboBox->width();
  for (int i = 0; i < MovementPathComboBox->count(); ++i)
    widest = std::max(widest, metrics.horizontalAdvance(MovementPathComboBox->itemText(i)));
  // The list gets room for its widest entry, a scroll bar and 10 pixels more, even if the closed
  // combo is narrower.
  MovementPathComboBox->view()->setMinimumWidth(widest + style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 10);
}

TTimeToRectValue* TPreviewWindowView::MovementPathOf(TSlideShowObject* obj) {
  if (const IPtr<IMovementPath> moving = ObjectAs<IMovementPath>(obj)) return moving->GetMovementPath();
  // Objects such as the browser's pictures offer their path only to their
  // editor; while it edits a camera pan its path is not the movement.
  const IPtr<IItemPreviewEditor> editor = GetItemEditor(obj);
  // An editor with fixed marks does hold keys, but they are layout rectangles and not a movement
  // to show or save.
  if (!editor || Query<ICantAddPointsEditor>(editor.get())) return nullptr;
  if (const IPtr<IMovePanEditor> movePan = Query<IMovePanEditor>(editor.get()))
    if (movePan->GetPanning()) return nullptr;
  return editor->GetPath();
}

void TPreviewWindowView::UpdateMovementCombo() {
  // A disabled combo has been set to no entry by UpdateToolActions, and that must stay.
  if (!MovementPathComboBox->isEnabled()) return;
  TSlideShowObject* current = GetCurrentObject();
  int index = MovementPathComboBox->currentIndex();
  if (current == nullptr) {
    index = NoMovementItem;
  } else if (ObjectAs<IMovementPath>(current) || GetItemEditor(current)) {
    TTimeToRectValue* path = MovementPathOf(current);
    // A path with one key already counts as the object's own movement. A preset just applied
    // appears this way too, since the object keeps the keys and not the preset's name.
    index = path != nullptr && path->GetCount() > 0 ? OwnMovementItem : NoMovementItem;
  }
  const QSignalBlocker blocker(MovementPathComboBox);
  MovementPathComboBox->setCurrentIndex(index);
}

void TPreviewWindowView::MovementPathComboBoxChange() {
  const int index = MovementPathComboBox->currentIndex();
  // Index and file are read once before any edit, because refreshing the controls may move the
  // combo to another entry.
  const std::string presetFile = PresetFileOf(index);
  TSlideShowObjectList* selection = GetSelection();
  BeginChange("");
  try {
    std::vector<TSlideShowObject*> objects;
    for (int i = 0; selection != nullptr && i < selection->GetCount(); ++i) objects.push_back(selection->Items(i));
    if (!presetFile.empty()) {
      TOwnedObject<TCombinedMovementPath> preset(NewObject<TCombinedMovementPath>());
      // A preset is outside input: one that does not load changes nothing.
      // A part without keys is left out: it would delete every mark of the
      // path it replaced.
      if (preset->LoadFromFile(presetFile) && preset->MovementPath && preset->PanZoomPath) {
        TTimeToRectValue* movement = preset->MovementPath->Curve.get();
        TTimeToRectValue* pan = preset->PanZoomPath->Curve.get();
        const bool hasMovement = movement->GetCount() > 0, hasPan = pan->GetCount() > 0;
        for (TSlideShowObject* obj : objects) {
          const IPtr<IItemPreviewEditor> editor = GetItemEditor(obj);
          if (!editor) continue;
          if (const IPtr<IMovePanEditor> movePan = Query<IMovePanEditor>(editor.get())) {
            const bool panning = movePan->GetPanning();
            // SetMovementPath writes to whichever path the editor is currently editing. The mode
            // is therefore switched to movement, then to pan, and finally back to what the user
            // had.
            movePan->SetPanning(false);
            if (hasMovement) editor->SetMovementPath(movement);
            movePan->SetPanning(true);
            if (hasPan) editor->SetMovementPath(pan);
            movePan->SetPanning(panning);
          } else if (hasMovement) {
            editor->SetMovementPath(movement);
          }
        }
      }
    } else if (index == NoMovementItem) {
      // Reached for the first entry only. Choosing "own movement" matches neither branch, so the
      // objects stay as they are and the picture is just drawn again.
      const TOwnedObject<TTimeToRectValue> still = WholeAreaPresetPath();
      for (TSlideShowObject* obj : objects) {
        const IPtr<IItemPreviewEditor> editor = GetItemEditor(obj);
        if (!editor) continue;
        const IPtr<IMovementPath> moving = ObjectAs<IMovementPath>(obj);
        if (moving) moving->ResetMovementPath();
        if (const IPtr<IPanZoomPath> panning = ObjectAs<IPanZoomPath>(obj)) panning->ResetPanZoomPath();
        // An object that keeps its path to its editor is reset there.
        if (!moving && MovementPathOf(obj) != nullptr) editor->SetMovementPath(still.get());
        // The marks that were selected may no longer exist in the path that was reset.
        editor->ResetSelection();
      }
    }
    RenderPreview();
  } catch (...) {
    EndChange();
    throw;
  }
  EndChange();
}

bool TPreviewWindowView::WritePresetFile(const std::string& fileName) {
  try {
    TOwnedObject<TCombinedMovementPath> preset(NewObject<TCombinedMovementPath>());
    TSlideShowObject* current = GetCurrentObject();
    TTimeToRectValue* movement = MovementPathOf(current);
    // A preset without movement would delete the marks of what it is applied to.
    if (movement == nullptr || movement->GetCount() == 0) return false;
    preset->MovementPath->Curve->Assign(movement);
    // Without a pan path this part of the preset stays without keys, and
    // MovementPathComboBoxChange leaves such a part out when it applies the preset.
    if (const IPtr<IPanZoomPath> panning = ObjectAs<IPanZoomPath>(current))
      if (TTimeToRectValue* path = panning->GetPanZoomPath()) preset->PanZoomPath->Curve->Assign(path);
    return preset->SaveToFile(fileName);
  } catch (const std::exception&) {
    return false;
  }
}

void TPreviewWindowView::SaveMovementPathActionExecute() {
  {
    TSimpleSavePresetDialogForm dialog(this);
    dialog.KindName = LoadResString(SMovementPathKind);
    dialog.Extension = "amp";
    dialog.ExportExtension = "vtMontraMovementPaths";
    dialog.SubFolder = PresetMovementSubFolder;
    dialog.ExportFilter = LoadResString(SMovementPathFilter);
    dialog.OnSave = [this](const std::string& fileName) { return WritePresetFile(fileName); };
    dialog.OnExport = ZipPresetFolderFiles;
    dialog.exec();
  }
  // Filled again however the dialog was closed, so a newly saved preset is listed.
  FillPresetCombo();
}

// --- zoom, raster, editor mode ---

void TPreviewWindowView::ZoomInActionExecute() {
  FFitToWindow = false;
  // Steps go by 0.5, with a jump between -1.5 and 1.0, since -1 would mean the same factor as 1.
  // From 67 percent (-1.5) one click leads to 100 percent and the next to 150.
  FZoom = FZoom == -1.5 ? 1.0 : std::min(FZoom + 0.5, MaxZoomStep);
  RequestRelayout();
  UpdateToolActions();
}

void TPreviewWindowView::ZoomOutActionExecute() {
  FFitToWindow = false;
  // The reverse way: 1.0 goes to -1.5 (67 percent), then to -2 (50 percent) and so on down to the
  // limit.
  FZoom = FZoom == 1.0 ? -1.5 : std::max(FZoom - 0.5, MinZoomStep);
  RequestRelayout();
  UpdateToolActions();
}

void TPreviewWindowView::ZoomNormalActionExecute() {
  FFitToWindow = true;
  // The factor is ignored while the area is fitted. Setting it to 1 makes the next zoom step start
  // from the window's size.
  FZoom = 1.0;
  RequestRelayout();
  UpdateToolActions();
}

void TPreviewWindowView::EnableRasterActionExecute() {
  FRaster->Visible = !FRaster->Visible;
  // Written back to the program's properties, where PropertiesChanged reads it, so the choice is
  // not lost when the settings are applied again.
  if (previewProperties != nullptr) previewProperties->ShowRaster = FRaster->Visible;
  UpdateToolActions();
  LayoutPreviewArea();
  RenderPreview();
}

void TPreviewWindowView::SetEditorMode(std::uint8_t mode, bool announce) {
  if (mode != FEditorMode) {
    FEditorMode = mode;
    // A real change of mode is announced even if the caller did not ask for it; a repeated mode is
    // announced only on request.
    announce = true;
  }
  LayoutPreviewArea();
  TSlideShowObject* current = GetCurrentObject();
  if (IPtr<IMovePanEditor> movePan = GetMovePanEditor(current)) {
    movePan->SetPanning(mode == 1);
    UpdatePaintBoxMenu();
    UpdateEditControls();
    RenderPreview();
  } else {
    if (mode == 1) {
      const std::string caption = current != nullptr ? current->PluginClassType()->PluginCaption() : std::string();
      const auto& names = PreviewWindowHooks().GetObjectPluginNames;
      const std::string list = names ? names(IIDOf<IPanZoomPath>(), ", ", "\"", nullptr) : std::string();
      ShowMessageBox(ReplacePlaceholder(LoadResString(SNoPanning), caption) + "\n\n" +
                         ReplacePlaceholder(LoadResString(SPanningHint), list),
                     mtInformation, MsgDlgButtons(mbOK), this);
      // The request for panning is refused after the message. FEditorMode still holds 1 at this
      // point and is set back by the CurrentObjectChanged that follows in the action.
      mode = 0;
      announce = false;
    }
    const QSignalBlocker moving(MovingEditorAction);
    // A click on the checkable pan action has already checked it, so the buttons are put back to
    // show the movement mode.
    MovingEditorAction->setChecked(true);
    PanningEditorAction->setChecked(false);
  }
  if (Query<ICantAddPointsEditor>(GetEditor(current))) {
    // Editors with fixed marks have no mode to choose, so a panel still showing from another
    // object is hidden as well.
    HideEditorMode();
    announce = false;
  }
  if (announce) ShowEditorMode(mode == 1);
}

void TPreviewWindowView::ShowEditorMode(bool panning) {
  TBitmap32Imp* box = EditorModePaintBox->Buffer();
  box->Clear(EditorModePanelColor);
  // Without the image cache, or without the picture in it, the panel appears with its text alone.
  if (IPtr<IBaseImageList> cache = TryCreateInterface<IBaseImageList>()) {
    IPtr<IBitmap32> picture;
    cache->GetFlattenedCopy(panning ? EditorModePanningImage : EditorModeMovingImage, EditorModePanelColor, picture);
    if (picture) box->Draw(0, 0, picture.get());
  }
  // The buffer holds the picture now: painting only copies it.
  EditorModePaintBox->ClearDirtyRect();
  EditorModePaintBox->InvalidateClient();
  EditorModePanel->setText(
      QStringLiteral("<p align=\"center\">%1</p>")
          .arg(QString::fromStdString(LoadResString(panning ? SPanningMode : SMovingMode))));
  // Taken from the viewport each time, since the window may have been resized while the panel was
  // hidden.
  EditorModePanel->setGeometry(0, 0, ScrollBox->viewport()->width(), 25);
  EditorModePanel->show();
  EditorModePanel->raise();
  // Starting a running timer begins its two seconds anew, so a second announcement is shown for
  // its full time.
  EditorModeTimer->start();
}

void TPreviewWindowView::HideEditorMode() {
  EditorModeTimer->stop();
  EditorModePanel->hide();
}

void TPreviewWindowView::UpdatePaintBoxMenu() {
  IPreviewEditor* editor = GetEditor(GetCurrentObject());
  QMenu* menu = editor != nullptr ? editor->GetPopupMenu() : nullptr;
  PopUpMenuToolButton->setMenu(menu);
  PopUpMenuToolButton->setEnabled(editor != nullptr);
  // The policy decides whether Qt sends the request for a menu at all; without a menu, right
  // clicks bring up nothing.
  PaintBox->setContextMenuPolicy(menu != nullptr ? Qt::CustomContextMenu : Qt::NoContextMenu);
}

void TPreviewWindowView::UpdateToolActions() {
  TSlideShowObject* current = GetCurrentObject();
  IPreviewEditor* editor = GetEditor(current);
  if (editor != nullptr) editor->PreparePopupMenu();
  const IPtr<IItemPreviewEditor> item = Query<IItemPreviewEditor>(editor);
  // Editors with fixed marks count as having no item editor here, which disables the path
  // controls, the mode actions and saving together.
  const bool hasItemEditor = item && !Query<ICantAddPointsEditor>(editor);
  const bool hasKey = hasItemEditor && item->GetCurrentKey() != nullptr;
  const IPtr<IMovePanEditor> movePan = Query<IMovePanEditor>(editor);
  const bool canPan = movePan && !movePan->QueryPanOption();
  NewPointAction->setEnabled(current != nullptr);
  for (QAction* action : {SmoothPointAction, HardPointAction, DeletePointAction}) action->setEnabled(hasKey);
  PositionTimeEdit->setEnabled(hasKey);
  PositionLabel->setEnabled(hasKey);
  SaveMovementPathAction->setEnabled(hasItemEditor);
  // The enabled state has to be set before UpdateMovementCombo is called below, because that
  // method returns at once for a disabled combo.
  MovementPathComboBox->setEnabled(hasItemEditor);
  MovementPathLabel->setEnabled(hasItemEditor);
  MovingEditorAction->setEnabled(hasItemEditor);
  PanningEditorAction->setEnabled(hasItemEditor && canPan);
  if (hasItemEditor) {
    UpdateMovementCombo();
    AdjustComboDropWidth();
  } else {
    const QSignalBlocker blocker(MovementPathComboBox);
    MovementPathComboBox->setCurrentIndex(-1);
  }
  // Clicking a checkable action toggles it. Setting the state here keeps it checked when the
  // fitted size is chosen twice in a row.
  ZoomNormalAction->setChecked(FFitToWindow);
  ZoomInAction->setEnabled(FZoom < MaxZoomStep);
  ZoomOutAction->setEnabled(FZoom > MinZoomStep);
  EnableRasterAction->setChecked(FRaster->Visible);
}

void TPreviewWindowView::UpdateEditControls() {
  UpdateToolActions();
  TSlideShowObject* current = GetCurrentObject();
  if (IPtr<IItemPreviewEditor> item = GetItemEditor(current))
    if (TTimeRectValue* key = item->GetCurrentKey()) {
      // The handler is taken off while the key's time is shown: 12500 ms appears as 12.5. With it
      // in place, showing the time would write it back and post a render, whose message calls this
      // method again.
      const auto oldChange = std::exchange(PositionTimeEdit->OnChange, nullptr);
      PositionTimeEdit->SetValue(static_cast<long double>(key->Time) / 1000);
      PositionTimeEdit->OnChange = oldChange;
    }
  const QSignalBlocker moving(MovingEditorAction);
  const QSignalBlocker panning(PanningEditorAction);
  if (IPtr<IMovePanEditor> movePan = GetMovePanEditor(current)) {
    PanningEditorAction->setChecked(movePan->GetPanning());
    MovingEditorAction->setChecked(!movePan->GetPanning());
  } else {
    MovingEditorAction->setChecked(true);
    PanningEditorAction->setChecked(false);
  }
}

// --- the plug-in and the unit ---

const TViewClass* TSlideShowPreviewWindowViewPlugin::ViewClass() { return ClassOf<TPreviewWindowView>(); }

std::string TSlideShowPreviewWindowViewPlugin::PluginDescription() {
  return LoadResString(SPreviewWindowDescription);
}

// Holds the functions the view calls for dialogs and name lists. The view tests a hook before
// calling it, so any of them can stay empty.
TPreviewWindowHooks& PreviewWindowHooks() {
  static TPreviewWindowHooks hooks;
  return hooks;
}

TSlideShowPreviewWindowProperties* GetPreviewWindowProperties() { return previewProperties; }

void InitializeSlideShowPreviewWindowView() {
  if (PluginRegistry != nullptr) PluginRegistry->RegisterPlugin(ClassOf<TSlideShowPreviewWindowViewPlugin>());
  if (TProgramProperties* list = ModuleProgramProperties()) {
    // Properties already in the list are used, so existing settings are kept. New ones are added
    // only if the list has none of this class.
    previewProperties = list->FindByClass<TSlideShowPreviewWindowProperties>();
    if (previewProperties == nullptr)
      previewProperties = static_cast<TSlideShowPreviewWindowProperties*>(
          list->AddNew(ClassOf<TPreviewWindowView>(), ClassOf<TSlideShowPreviewWindowProperties>(),
                       LoadResString(SPreviewControls), true));
  }
  if (!previewCaptionQueued) {
    previewCaptionQueued = true;
    GetAfterInitialization()->Add(&RefreshPreviewCaption);
  }
}

void FinalizeSlideShowPreviewWindowView() {
  if (PluginRegistry != nullptr) PluginRegistry->UnregisterPlugin(ClassOf<TSlideShowPreviewWindowViewPlugin>());
  // Only the reference is dropped; the object itself stays in the program's list. Clearing the
  // queue flag lets a later initialization queue the caption again.
  previewProperties = nullptr;
  previewCaptionQueued = false;
}

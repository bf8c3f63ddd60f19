/*
 * Shows files of a slide show in a grid of previews, with a tool bar for zooming, paging and
 * choosing the grid size. Execute hands the slide show and start item to Frame, showing the window
 * starts a timer, and the timer fills the grid. Buttons, keys and the frame's callbacks lead to
 * the same zoom methods. FUserZoomed links zooming with resizing: until the user zooms, a resize
 * fits the pictures again. Grid size and placement are kept in the registry. The functions at the
 * end open the form and offer it to the browser as a command hook.
 */
#include "views/preview/FileTreePreviewFormUnit.h"

#include "browser/mainwindow/BrowserCommandHooks.h"
#include "framework/FileNameInt.h"
#include "framework/GlobalPaths.h"
#include "framework/Localizer.h"
#include "framework/ui/FormPosition.h"
#include "framework/ui/MessageBoxes.h"
#include "framework/ui/WindowPlacement.h"
#include "platform/Registry.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObject.h"
#include "views/preview/BaseFilePreviewFrameUnit.h"
#include "views/preview/FileTreePreviewFrameUnit.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace {

constexpr TResourceString SPreviewCaption{"FileTreePreviewFormUnit.SPreviewCaption", "Vorschau"};
constexpr TResourceString SZoomOut{"FileTreePreviewFormUnit.SZoomOut", "Verkleinern"};
constexpr TResourceString SZoomIn{"FileTreePreviewFormUnit.SZoomIn", "Vergrößern"};
constexpr TResourceString SZoomNormal{"FileTreePreviewFormUnit.SZoomNormal", "Originalgröße"};
constexpr TResourceString SPreviousPictures{"FileTreePreviewFormUnit.SPreviousPictures",
                                            "Vorherige Bilder anzeigen"};
constexpr TResourceString SNextPictures{"FileTreePreviewFormUnit.SNextPictures", "Folgende Bilder anzeigen"};
constexpr TResourceString SPictureCount{"FileTreePreviewFormUnit.SPictureCount", "Anzahl der Vorschaubilder"};
constexpr TResourceString SNoFileName{
    "FileTreePreviewFormUnit.SNoFileName",
    "Die Originalansicht steht nur für dateibasierte Objekte zur Verfügung. Dieses Objekt besitzt keinen "
    "Dateinamen."};
constexpr TResourceString SFileNotFound{"FileTreePreviewFormUnit.SFileNotFound",
                                        "Die Datei \"%s\" kann nicht gefunden werden."};
constexpr TResourceString SNoOriginalView{"FileTreePreviewFormUnit.SNoOriginalView",
                                          "Originalansicht bei diesem Objekt nicht möglich."};

// A grid size read from the registry: below 2 (or unreadable) one, at most five.
int ReadGridSize(const TRegistry& registry, const char* name) {
  // Rows and columns are read by separate calls, so one unreadable value does not spoil the other.
  // A stored 0 gives 1, and a number above MaxCells gives MaxCells.
  try {
    if (!registry.ValueExists(name)) return 1;
    return std::clamp(registry.ReadInteger(name), 1, TTablePicker::MaxCells);
  } catch (const std::exception&) {
    return 1;
  }
}

// Steps compare with a little room: 1/3 is no exact double.
constexpr double ZoomEpsilon = 1e-9;

}  // namespace

// --- TTablePicker ---

TTablePicker::TTablePicker(QWidget* parent) : QWidget(parent) {
  // Without tracking, Qt sends move events only while a button is held, and the highlight would
  // not follow the mouse.
  setMouseTracking(true);
  setToolTip(QString::fromStdString(LoadResString(SPictureCount)));
}

QSize TTablePicker::sizeHint() const { return QSize(MaxCells * CellSize + 1, MaxCells * CellSize + 1); }

// Gives column and row counted from 0, or (-1, -1) outside the grid. Both parts are negative
// together, so callers need to test only one.
QPoint TTablePicker::CellAt(QPointF position) const {
  const int col = static_cast<int>(position.x()) / CellSize;
  const int row = static_cast<int>(position.y()) / CellSize;
  if (col < 0 || row < 0 || col >= MaxCells || row >= MaxCells) return QPoint(-1, -1);
  return QPoint(col, row);
}

void TTablePicker::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  for (int row = 0; row < MaxCells; ++row)
    for (int col = 0; col < MaxCells; ++col) {
      const QRect cell(col * CellSize, row * CellSize, CellSize, CellSize);
      // The cells from the top left corner to the mouse light up, showing the grid that a click
      // would choose. With FHot at (2, 1) these are columns 0 to 2 in rows 0 and 1, six cells. At
      // (-1, -1) the test fails for every cell.
      const bool hot = FHot.x() >= col && FHot.y() >= row;
      painter.fillRect(cell.adjusted(1, 1, -1, -1), hot ? palette().highlight() : palette().base());
      painter.setPen(palette().color(QPalette::Mid));
      painter.drawRect(cell.adjusted(0, 0, -1, -1));
    }
}

void TTablePicker::mouseMoveEvent(QMouseEvent* event) {
  FHot = CellAt(event->position());
  update();
}

void TTablePicker::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint cell = CellAt(event->position());
  if (cell.x() < 0) return;
  // The cell is counted from 0 with the column first, while OnPick expects counts with the rows
  // first: cell (2, 1) is reported as 2 rows and 3 columns.
  if (OnPick) OnPick(cell.y() + 1, cell.x() + 1);
}

void TTablePicker::leaveEvent(QEvent*) {
  // No move event arrives once the mouse is outside, so the highlight has to be cleared here.
  FHot = QPoint(-1, -1);
  update();
}

// --- TFileTreePreviewForm ---

const double TFileTreePreviewForm::ZoomSteps[30] = {
    1.0 / 16, 1.0 / 15, 1.0 / 14, 1.0 / 13, 1.0 / 12, 1.0 / 11, 1.0 / 10, 1.0 / 9, 1.0 / 8, 1.0 / 7,
    1.0 / 6,  1.0 / 5,  1.0 / 4,  1.0 / 3,  1.0 / 2,  1,        2,        3,       4,       5,
    6,        7,        8,        9,        10,       11,       12,       14,      15,      16};

TFileTreePreviewForm::TFileTreePreviewForm(QWidget* parent) : QDialog(parent) {
  setObjectName("FileTreePreviewForm");
  setWindowTitle(QString::fromStdString(LoadResString(SPreviewCaption)));
  setWindowFlag(Qt::WindowStaysOnTopHint);
  setWindowFlag(Qt::WindowMaximizeButtonHint);
  resize(735, 489);
  setMinimumSize(300, 250);

  Frame = new TFileTreePreviewFrame(this);
  Frame->setObjectName("FileTreePreviewFrame");
  ToolBar = new QToolBar(this);
  ToolBar->setObjectName("ToolBar");
  QStyle* style = QApplication::style();
  // Captures by reference, which is fine because it is only called within this constructor.
  const auto addAction = [&](const char* name, const TResourceString& caption, QStyle::StandardPixmap icon) {
    QAction* action = ToolBar->addAction(style->standardIcon(icon), QString::fromStdString(LoadResString(caption)));
    action->setObjectName(name);
    return action;
  };
  ZoomOutAction = addAction("ZoomOutAction", SZoomOut, QStyle::SP_ArrowDown);
  ZoomInAction = addAction("ZoomInAction", SZoomIn, QStyle::SP_ArrowUp);
  ZoomNormalAction = addAction("ZoomNormalAction", SZoomNormal, QStyle::SP_TitleBarNormalButton);
  ToolBar->addSeparator();
  PreviousAction = addAction("PreviousAction", SPreviousPictures, QStyle::SP_ArrowLeft);
  NextAction = addAction("NextAction", SNextPictures, QStyle::SP_ArrowRight);
  ToolBar->addSeparator();
  TableButton = new QToolButton(ToolBar);
  TableButton->setObjectName("TableButton");
  TableButton->setText(QString::fromStdString(LoadResString(SPictureCount)));
  TableButton->setToolTip(TableButton->text());
  TableButton->setIcon(style->standardIcon(QStyle::SP_FileDialogListView));
  TableButton->setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(TableButton);
  TablePicker = new TTablePicker(menu);
  auto* pickerAction = new QWidgetAction(menu);
  pickerAction->setDefaultWidget(TablePicker);
  menu->addAction(pickerAction);
  TableButton->setMenu(menu);
  ToolBar->addWidget(TableButton);
  // The picker sits in the menu as a widget, and a click on it triggers no menu action that would
  // close the menu. So the menu is closed here, before the grid is rebuilt.
  TablePicker->OnPick = [this, menu](int rows, int cols) {
    menu->close();
    SetGrid(rows, cols);
  };

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(Frame, 1);
  layout->addWidget(ToolBar);

  // Delays the first filling of the grid until half a second after the window is shown. Being
  // single-shot, it fires once for each start, and showEvent starts it.
  StartTimer = new QTimer(this);
  StartTimer->setInterval(500);
  StartTimer->setSingleShot(true);

  QObject::connect(ZoomOutAction, &QAction::triggered, this, [this] { ZoomOutActionExecute(); });
  QObject::connect(ZoomInAction, &QAction::triggered, this, [this] { ZoomInActionExecute(); });
  QObject::connect(ZoomNormalAction, &QAction::triggered, this, [this] { ZoomNormalActionExecute(); });
  // The buttons' enabled state is not tied to the frame, so each change of page has to be followed
  // by UpdateActions.
  QObject::connect(PreviousAction, &QAction::triggered, this, [this] {
    Frame->PreviousPage();
    UpdateActions();
  });
  QObject::connect(NextAction, &QAction::triggered, this, [this] {
    Frame->NextPage();
    UpdateActions();
  });
  QObject::connect(StartTimer, &QTimer::timeout, this, [this] { StartTimerTimer(); });

  // A single picture is the default when the key does not exist yet. The size is set before
  // Execute gives the frame its content.
  int rows = 1;
  int cols = 1;
  TRegistry registry;
  registry.SetRootKey(HKEY_CURRENT_USER);
  if (registry.OpenKeyReadOnly(RegistryKey())) {
    rows = ReadGridSize(registry, "Rows");
    cols = ReadGridSize(registry, "Cols");
  }
  Frame->SetRows(rows);
  Frame->SetCols(cols);

  // Key preview: the window sees its children's keys first.
  qApp->installEventFilter(this);
  CentreOnScreen(this);
}

// Counterpart of installEventFilter in the constructor, done before the child widgets are
// destroyed.
TFileTreePreviewForm::~TFileTreePreviewForm() { qApp->removeEventFilter(this); }

std::string TFileTreePreviewForm::RegistryKey() {
  const IPtr<IApplicationInfo> info = FindApplicationInfo();
  // The application's key is put in front as it is, with no separator added. Without application
  // information the key is the bare name.
  return (info ? info->GetRegistryKey() : std::string()) + "TFileTreePreviewForm";
}

// Finds the first step above the given zoom, relying on ZoomSteps being in ascending order. The
// zoom need not be a step itself: 0.4 goes to 1/2, and 1 goes to 2. From 16 upwards the value
// comes back unchanged.
double TFileTreePreviewForm::NextZoomStep(double zoom) {
  if (zoom >= 16 - ZoomEpsilon) return zoom;
  for (double step : ZoomSteps)
    if (step > zoom + ZoomEpsilon) return step;
  return zoom;
}

// Searches from the large end for the first step below the given zoom: 0.4 goes to 1/3, and 1 goes
// to 1/2. At 1/16 or less the value comes back unchanged, so zooming out never enlarges a picture
// that was fitted smaller than that.
double TFileTreePreviewForm::PreviousZoomStep(double zoom) {
  if (zoom <= 1.0 / 16 + ZoomEpsilon) return zoom;
  for (int i = 29; i >= 0; --i)
    if (ZoomSteps[i] < zoom - ZoomEpsilon) return ZoomSteps[i];
  return zoom;
}

// The callbacks are set before the frame gets its root and start item. In modal mode the call
// returns after the window is closed, otherwise at once, so the result says nothing about what was
// shown.
bool TFileTreePreviewForm::Execute(TSlideShowObject* obj, TSlideShow* slideShow, bool modal) {
  Frame->OnZoomIn = [this](TObject*) { ZoomInActionExecute(); };
  Frame->OnZoomOut = [this](TObject*) { ZoomOutActionExecute(); };
  Frame->OnZoomNormal = [this](TObject*) { ZoomNormalActionExecute(); };
  // A new page drops the user's zoom choice, and resizing fits the pictures again.
  Frame->OnPageChanged = [this](TObject*) { FUserZoomed = false; };
  Frame->OnZoomChanged = [this] { UpdateCaption(); };
  Frame->SetRoot(slideShow);
  Frame->SetStartItem(obj);
  // The caption starts without a percentage; UpdateCaption adds it when the frame reports a zoom
  // change.
  setWindowTitle(QString::fromStdString(LoadResString(SPreviewCaption)));
  if (modal) {
    exec();
  } else {
    show();
  }
  return true;
}

void TFileTreePreviewForm::ZoomInActionExecute() {
  // The frames may have different zooms after fitting. The step is taken from GetMinZoom and then
  // applied to all, so they share one factor from here on: a minimum of 0.3 puts every frame at
  // 1/3.
  Frame->SetZoomAll(NextZoomStep(Frame->GetMinZoom()));
  // From now on resizeEvent leaves the zoom alone, until a change of page clears the flag.
  FUserZoomed = true;
}

void TFileTreePreviewForm::ZoomOutActionExecute() {
  Frame->SetZoomAll(PreviousZoomStep(Frame->GetMinZoom()));
  FUserZoomed = true;
}

void TFileTreePreviewForm::ZoomNormalActionExecute() {
  Frame->SetZoomAll(1.0);
  FUserZoomed = true;
}

// Clamps both counts to what the picker can offer and refills the grid. The number of pictures on
// a page affects whether there are others before or after, so the buttons are updated last.
void TFileTreePreviewForm::SetGrid(int rows, int cols) {
  Frame->SetRows(std::clamp(rows, 1, TTablePicker::MaxCells));
  Frame->SetCols(std::clamp(cols, 1, TTablePicker::MaxCells));
  Frame->FillFromFirst();
  UpdateActions();
}

// Disabling an action also blocks its key, since HandleKey goes through trigger, which does
// nothing for a disabled action.
void TFileTreePreviewForm::UpdateActions() {
  PreviousAction->setEnabled(Frame->HasPrevious());
  NextAction->setEnabled(Frame->HasNext());
}

void TFileTreePreviewForm::StartTimerTimer() {
  StartTimer->stop();
  Frame->FillFromFirst();
  UpdateActions();
}

void TFileTreePreviewForm::UpdateCaption() {
  // Rounded to whole percent: 1/3 shows as 33%, and 1/8, which is 12.5, as 13%.
  const long percent = std::lround(Frame->GetMinZoom() * 100);
  setWindowTitle(QString::fromStdString(LoadResString(SPreviewCaption) + " (" + std::to_string(percent) + "%)"));
}

// Returns true when the key is used up and must not reach the focused control. The paging keys
// count as used even on the first or last page, where the disabled action ignores them.
bool TFileTreePreviewForm::HandleKey(int key, Qt::KeyboardModifiers modifiers) {
  const bool keypad = modifiers & Qt::KeypadModifier;
  switch (key) {
    case Qt::Key_Escape:
      // close leads to closeEvent, so leaving by Escape saves the settings too.
      close();
      return true;
    case Qt::Key_PageDown:
    case Qt::Key_Right:
      NextAction->trigger();
      return true;
    case Qt::Key_PageUp:
    case Qt::Key_Left:
      PreviousAction->trigger();
      return true;
    case Qt::Key_Minus:
      // Plus and minus act only on the number pad; those of the main keyboard go on to the focused
      // widget.
      if (!keypad) return false;
      ZoomOutActionExecute();
      return true;
    case Qt::Key_Plus:
      if (!keypad) return false;
      ZoomInActionExecute();
      return true;
    default:
      return false;
  }
}

// The filter is installed on the application and so sees the events of every window. Only key
// presses for this window and the children inside it are handled. The grid menu is a window of its
// own, so its keys stay with the menu.
bool TFileTreePreviewForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget != nullptr && (widget == this || isAncestorOf(widget)) && widget->window() == this) {
      const auto* key = static_cast<QKeyEvent*>(event);
      if (HandleKey(key->key(), key->modifiers())) return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TFileTreePreviewForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The stored placement is applied only the first time; a form that is hidden and shown again
  // stays where the user left it. If no placement is stored, the centring done in the constructor
  // remains.
  if (FFirstActivation) {
    FFirstActivation = false;
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    if (registry.OpenKeyReadOnly(RegistryKey())) {
      try {
        if (registry.ValueExists("Geometry")) {
          const std::vector<std::uint8_t> geometry = registry.ReadBinaryData("Geometry");
          RestoreWindowPlacement(this,
                                 QByteArray(reinterpret_cast<const char*>(geometry.data()),
                                            static_cast<qsizetype>(geometry.size())),
                                 minimumSize());
        }
      } catch (const std::exception&) {
        // A placement that cannot be read leaves the window centred.
      }
    }
  }
  // Started on every show, not just the first, so showing the form again refills the grid.
  StartTimer->start();
}

void TFileTreePreviewForm::SaveSettings() {
  if (FSaved) return;
  // Set before the writing starts, so there is one attempt for each form even if it fails or the
  // form is closed again.
  FSaved = true;
  try {
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    if (!registry.OpenKey(RegistryKey(), true)) return;
    registry.WriteInteger("Rows", Frame->Rows());
    registry.WriteInteger("Cols", Frame->Cols());
    // The constructor reads the two counts back, and showEvent reads the geometry; the value names
    // must agree in all these places.
    const QByteArray geometry = saveGeometry();
    registry.WriteBinaryData("Geometry", geometry.constData(), static_cast<int>(geometry.size()));
  } catch (const std::exception&) {
    // The grid size is a convenience: a registry that refuses it changes nothing.
  }
}

void TFileTreePreviewForm::closeEvent(QCloseEvent* event) {
  SaveSettings();
  QDialog::closeEvent(event);
}

void TFileTreePreviewForm::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // Fits again only while no zoom has been chosen, so a factor the user picked survives a change
  // of window size.
  if (!FUserZoomed) Frame->ZoomAllToFit();
}

// --- entry points ---

void ShowPreviewForm(TSlideShowObject* obj, TSlideShow* slideShow, bool modal) {
  auto* form = new TFileTreePreviewForm(QApplication::activeWindow());
  if (modal) {
    // The keys go back where they were. Asked for even when Qt already
    // counts the window it came from as active again: without a desktop
    // that hands the input focus back, the server sends it to the root
    // window once the dialog's window is gone, and the window of the
    // view the command came from is left inactive a moment later.
    const QPointer<QWidget> cameFrom = QApplication::activeWindow();
    // Both pointers are QPointers, which become null if their widget is destroyed while the dialog
    // runs. They have to be taken before Execute, as the dialog changes the focus.
    const QPointer<QWidget> focused = QApplication::focusWidget();
    form->Execute(obj, slideShow, true);
    // exec has returned, so the form can be deleted here. It must not carry WA_DeleteOnClose as
    // well, or it would be deleted twice.
    delete form;
    // The focus is handed back only if the old window is still visible and no other modal dialog
    // is open, which would otherwise lose its place in front.
    if (cameFrom && cameFrom->isVisible() && QApplication::activeModalWidget() == nullptr) {
      cameFrom->activateWindow();
      if (focused && focused->isVisible() && focused->window() == cameFrom) focused->setFocus(Qt::OtherFocusReason);
    }
    return;
  }
  // The call returns while the window is still open, so the form has to delete itself when it is
  // closed.
  form->setAttribute(Qt::WA_DeleteOnClose);
  form->Execute(obj, slideShow, false);
  form->activateWindow();
  form->raise();
}

// Opens the preview modally for an object that has a file. The result is false when there is no
// object, no file name or no file found. It is true for a file whose kind has no preview, even
// though only a message appears.
bool ShowOriginalView(TSlideShowObject* obj) {
  if (obj == nullptr) return false;
  const IPtr<IFilename> file = Query<IFilename>(static_cast<ITreeItem*>(obj));
  if (!file) {
    ShowMessageBox(LoadResString(SNoFileName), mtInformation, MsgDlgButtons(mbOK));
    return false;
  }
  const IPtr<IStringList> stored = file->GetStoredFileNames();
  // Only the first stored name is used; a missing or empty list gives an empty name.
  const std::string storedName = stored && stored->GetCount() > 0 ? stored->Get(0) : std::string();
  TSlideShow* slideShow = obj->GetSlideShow();
  std::string name;
  if (slideShow != nullptr) {
    name = slideShow->ResolveFileName(storedName);
  } else {
    // The overload with an error code returns false instead of throwing when the path cannot be
    // checked. The name then stays empty and the user gets the message that the file was not
    // found.
    std::error_code error;
    if (!storedName.empty() && std::filesystem::exists(storedName, error)) name = storedName;
  }
  if (name.empty()) {
    ShowMessageBox(LoadResString(SFileNotFound, storedName), mtError, MsgDlgButtons(mbOK));
    return false;
  }
  if (PreviewKindOfFile(name) == pkNone) {
    ShowMessageBox(LoadResString(SNoOriginalView), mtInformation, MsgDlgButtons(mbOK));
    return true;
  }
  if (slideShow != nullptr) ShowPreviewForm(obj, slideShow, true);
  return true;
}

namespace {

// Adapts ShowOriginalView to the hook's signature by dropping the result. As a plain function it
// also has an address by which the hook can be recognised later.
void ShowOriginalViewHook(TSlideShowObject* obj) { ShowOriginalView(obj); }

bool IsOwnOriginalViewHook() {
  using THook = void (*)(TSlideShowObject*);
  // target gives null when the hook is empty or holds something other than a plain function
  // pointer of this type. Only then is the address itself compared.
  const auto* target = BrowserCommandHooks().ShowOriginalView.target<THook>();
  return target != nullptr && *target == &ShowOriginalViewHook;
}

}  // namespace

void InitializeFileTreePreviewForm() {
  TBrowserCommandHooks& hooks = BrowserCommandHooks();
  // A hook that is already set is left in place.
  if (!hooks.ShowOriginalView) hooks.ShowOriginalView = &ShowOriginalViewHook;
}

void FinalizeFileTreePreviewForm() {
  // Clears the hook only if it still holds the function set above, so a hook installed by other
  // code survives.
  if (IsOwnOriginalViewHook()) BrowserCommandHooks().ShowOriginalView = nullptr;
}

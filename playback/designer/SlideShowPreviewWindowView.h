#pragma once
// The layout designer's working area, "Vorschau": the current object as it
// will look on the show area, over the objects that lie below it, on a
// checkerboard at the show's aspect. A click picks an object; the current
// object's editor takes the mouse and draws over the picture. Around it:
// zoom, a snap raster, the time of the current path mark and the switch
// between movement path and camera pan.
//
// Redraws are scheduled: requests restart a 500 ms wait on the program's
// clock, and relayout and repaint requests are posted events of which a
// burst is served once. A picture file is read in the background (the area
// says "Das Bild wird geladen..." meanwhile) and drawn once it is there; a
// reading whose object is no longer shown, or changed, is dropped. Main
// thread only.

#include "framework/vcl/ImgList.h"
#include "slideshow/ObjectSerials.h"
#include "slideshow/PreviewEditorInt.h"
#include "slideshow/Raster.h"
#include "slideshow/SlideShowObjectInterfaces.h"
#include "views/docking/ViewPlugin.h"
#include "views/info/SlideShowControlViewUnit.h"
#include "views/preview/PreviewLoader.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QScrollArea;
class QTimer;
class QToolBar;
class QToolButton;
class TBitmap32Imp;
class TMovementPath;
class TMovementPathItem;
class TSlideShowPreviewWindowProperties;
class TVantoSpinEdit;
class TWinPaintBox32;

// The snap raster as the preview shows it: stippled lines over the show area.
class TPreviewRaster : public TRaster {
  BV_CLASS(TPreviewRaster, TRaster)
public:
  TPreviewRaster() = default;
  // Nothing while the raster is hidden.
  virtual void PaintGrid(TPreviewEditorInfo& info);
};

// The messages the view posts to itself.
inline constexpr int PreviewRelayoutMessage = 1025;
inline constexpr int PreviewRenderMessage = 1026;

class TPreviewWindowView : public TSlideShowObjectPropertyViewBase {
  BV_CLASS(TPreviewWindowView, TSlideShowObjectPropertyViewBase)
public:
  // A redraw follows this long after the last request.
  static constexpr std::int64_t UpdateDelayMs = 500;
  // "Das Bild wird geladen..." shows once a reading has run this long.
  static constexpr int LoadingTextDelayMs = 200;

  explicit TPreviewWindowView(QWidget* parent);
  ~TPreviewWindowView() override;

  static std::string DefaultCaption();

  // ISlideShowControl.
  void ChangesApplied() override;
  void RefreshView() override;
  void PropertiesChanged() override;
  void SelectionChanged(ISlideShowControl* sender) override;
  void SetSlideShow(TSlideShow* slideShow, TSlideShowObjectList* selection) override;
  void CurrentObjectChanged() override;
  // Notes the object's serial: a removed current object is recognised in
  // the change records without touching it.
  void SetCurrentObject(TSlideShowObject* obj) override;
  // Each selected object becomes an undo step of its own.
  void BeginChange(const std::string& caption) override;

  virtual void HandleEditorChange(IPreviewEditor* sender, std::int32_t code);
  virtual void ShowNoMovementPathMessage(IPreviewEditor* sender);
  virtual void UpdateToolActions();
  virtual void UpdateEditControls();
  virtual void LayoutPreviewArea();
  virtual void MakeEditorInfo(std::int32_t x, std::int32_t y, TPreviewEditorInfo& info, std::uint32_t shift);
  virtual void UpdatePaintBoxMenu();
  virtual void ShowEditorMode(bool panning);
  virtual void HideEditorMode();
  virtual void SetEditorMode(std::uint8_t mode, bool announce);
  virtual void PostRender();
  void RequestRelayout();

  // The copied movement path lives in the program's temporary clipboard, so
  // every preview view sees the same one and it outlives them.
  virtual void CopyMovementPath(IPreviewEditor* sender);
  virtual void PasteMovementPath(IPreviewEditor* sender);
  virtual bool CanPasteMovementPath(IPreviewEditor* sender);
  virtual void ClearCopiedMovementPath();
  // Nil when none was copied (or there is no clipboard).
  static TMovementPath* CopiedMovementPath();

  // Drawing and the shown objects.
  void RenderPreview();
  void RebuildShownObjects(bool keep);
  // Inserts obj and the objects drawn before it at the front of list; the
  // number inserted, or -1 when the walk was cut off.
  std::int32_t CollectShownObjects(TSlideShowObject* obj, bool includeAlways, bool climb,
                                   std::vector<TSlideShowObject*>& list);
  void ClearShownObjects();
  void ReleaseShownPreviews();
  void ReleaseAllPreviews();
  void RestartUpdateTimer(bool release);
  void UpdateTimerTimer();
  // The loading text's delay is over: shown while readings still run.
  void LoadingTextTimerTimer();
  // The topmost shown object whose editor's rectangle holds the point; nil for none.
  TSlideShowObject* ObjectAt(std::int32_t x, std::int32_t y);

  // The current object's editor and its narrower interfaces; nil for none.
  IPreviewEditor* GetEditor(TSlideShowObject* obj);
  IPtr<IItemPreviewEditor> GetItemEditor(TSlideShowObject* obj);
  IPtr<IMovePanEditor> GetMovePanEditor(TSlideShowObject* obj);

  void ZoomInActionExecute();
  void ZoomOutActionExecute();
  void ZoomNormalActionExecute();
  void EnableRasterActionExecute();

  // The shown objects, lowest first (those gone since are left out).
  std::vector<TSlideShowObject*> ShownObjects() const;
  double Zoom() const { return FZoom; }
  bool FitToWindow() const { return FFitToWindow; }
  std::uint8_t EditorMode() const { return FEditorMode; }
  const TPreviewEditorInfo& Info() const { return FInfo; }
  TPreviewRaster* Raster() const { return FRaster.get(); }
  // Times RenderPreview ran.
  int RenderCount() const { return FRenderCount; }
  // The object's file is being read for the preview.
  bool IsReading(TSlideShowObject* obj) const;

  QToolBar* ToolBar;
  QAction* ZoomInAction;
  QAction* ZoomOutAction;
  QAction* ZoomNormalAction;
  QAction* EnableRasterAction;
  QAction* MovingEditorAction;
  QAction* PanningEditorAction;
  QAction* NewPointAction;
  QAction* DeletePointAction;
  QAction* SmoothPointAction;
  QAction* HardPointAction;
  QAction* SaveMovementPathAction;
  QToolButton* PopUpMenuToolButton;
  QFrame* PositionPanel;
  QLabel* PositionLabel;
  TVantoSpinEdit* PositionTimeEdit;
  QFrame* MovementPathPanel;
  QLabel* MovementPathLabel;
  QComboBox* MovementPathComboBox;
  QScrollArea* ScrollBox;
  TWinPaintBox32* PaintBox;
  QLabel* EditorModePanel;
  TWinPaintBox32* EditorModePaintBox;
  // The tool bar's pictures and their disabled look (drawn over the button
  // face), by the image indexes below.
  TCustomImageList* ImageList() const { return FImageList.get(); }
  TCustomImageList* DisabledImageList() const { return FDisabledImageList.get(); }
  enum TImageIndex : int {
    iiZoomIn, iiZoomOut, iiZoomNormal, iiRaster, iiMoving, iiPanning, iiNewPoint, iiDeletePoint,
    iiSmoothPoint, iiHardPoint, iiSavePath, iiPointMenu
  };
  QTimer* UpdateTimer;
  QTimer* EditorModeTimer;
  QTimer* LoadingTextTimer;

  // The movement-path presets: "Keine Bewegung", "Eigene Bewegung", then
  // the ".amp" files of the program's and the user's "Movement/" folders.
  virtual void FillPresetCombo();
  // Every "*.amp" below the folder, sorted by full path ignoring case.
  virtual void AddPresetFolder(const std::string& folder);
  // Shows whether the current object moves (only while the combo is enabled).
  virtual void UpdateMovementCombo();
  // The object's movement path: its own (IMovementPath), else the one its
  // item editor edits (not while that editor pans); nil for none.
  TTimeToRectValue* MovementPathOf(TSlideShowObject* obj);
  virtual void AdjustComboDropWidth();
  // Applies the chosen preset (or no movement) to the selected objects, in
  // one change.
  virtual void MovementPathComboBoxChange();
  // Asks for a name and saves or exports the current object's movement.
  virtual void SaveMovementPathActionExecute();
  // The current object's movement and camera pan as a preset file; false
  // when the object has no movement to store or the file could not be
  // written (the old file then stays).
  virtual bool WritePresetFile(const std::string& fileName);
  // The preset file of a combo item; "" for the two fixed items.
  std::string PresetFileOf(int index) const;

protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  struct TShownObject {
    TSlideShowObject* Obj;
    TObjectSerial Serial;
  };

  void PaintBoxMouseDown(const QPoint& at, std::uint32_t shift);
  void PaintBoxMouseMove(const QPoint& at, std::uint32_t shift);
  void PaintBoxMouseUp(const QPoint& at, std::uint32_t shift);
  void PaintBoxDblClick();
  void HandleEditorNotifyThunk(IInterface* sender, std::intptr_t code, std::intptr_t userValue);
  void HandleEditorNotify(IInterface* sender, std::intptr_t code);
  void WireEditor(IPreviewEditor* editor);
  // Drops a reading of obj's file too.
  void ReleasePreviewOf(TSlideShowObject* obj);
  void ReleaseOutputOf(TSlideShowObject* obj);
  // Starts reading obj's file in the background; false when obj reads
  // nothing that way.
  bool StartReading(TSlideShowObject* obj);
  void ReadingDone(TObjectSerial serial, TOutputReading& reading);
  // Has obj's output drawn again in the background at the size it shows at
  // (a metafile), unless that drawing is under way; drops one of another
  // size.
  void RedrawAtShownSize(TSlideShowObject* obj);
  void RedrawingDone(TObjectSerial serial, TOutputReading& redrawing);
  bool IsAlive(const TShownObject& shown) const;
  TSlideShowObject* FirstSelected() const;

  std::uint8_t FEditorMode = 0;
  bool FSelectingClick = false;
  std::vector<TShownObject> FShownObjects;
  double FZoom = 1.0;
  bool FFitToWindow = true;
  TPreviewEditorInfo FInfo;
  // Held by FInfo.ShowTarget.
  TBitmap32Imp* FShowBitmap = nullptr;
  TOwnedObject<TPreviewRaster> FRaster;
  TOwnedObject<TCustomImageList> FImageList;
  TOwnedObject<TCustomImageList> FDisabledImageList;
  TObjectSerial FCurrentSerial = NoObjectSerial;
  std::int64_t FUpdateTag = 0;
  int FRenderCount = 0;
  // The objects of the combo's preset items.
  std::vector<TOwnedObject<TMovementPathItem>> FPresetItems;
  // The readings of shown objects' files under way, by the objects' serials.
  std::map<TObjectSerial, std::unique_ptr<TPreviewLoader>> FReadings;
  bool FLoadingTextShown = false;
  // The redrawings of shown objects' outputs under way, or failed, by the
  // objects' serials, with the size each draws at.
  struct TRedrawing {
    std::unique_ptr<TPreviewLoader> Loader;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
  };
  std::map<TObjectSerial, TRedrawing> FRedrawings;
};

class TSlideShowPreviewWindowViewPlugin : public TViewPlugin {
  BV_CLASS(TSlideShowPreviewWindowViewPlugin, TViewPlugin)
public:
  TSlideShowPreviewWindowViewPlugin() = default;
  static const TViewClass* ViewClass();
  static std::string PluginDescription();
};

// Hooks the layout designer's later parts fill (each empty until then): the
// manual input dialog shown for a rectangle editor and made to follow a new
// one (when it is open), and the tool-box names of the object classes that
// support an interface, named by its interface name.
struct TPreviewWindowHooks {
  std::function<void(IRectItemPreviewEditor* editor)> ShowManualInput;
  std::function<void(IRectItemPreviewEditor* editor)> ManualInputFollow;
  std::function<std::string(const TGUID& iid, const std::string& separator, const std::string& quote,
                            const TGUID* excluded)>
      GetObjectPluginNames;
};
TPreviewWindowHooks& PreviewWindowHooks();

// The settings every preview view reads; nil outside start-up and shut-down.
TSlideShowPreviewWindowProperties* GetPreviewWindowProperties();

void InitializeSlideShowPreviewWindowView();
void FinalizeSlideShowPreviewWindowView();

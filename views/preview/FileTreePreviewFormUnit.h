#pragma once
// The preview window "Vorschau": a slideshow's pictures, sounds and movies
// themselves in a grid, paged through the slideshow tree and zoomed
// together, with the grid size kept in the registry. ShowOriginalView opens
// it at an object.

#include <QDialog>

#include <cstdint>
#include <string>

class QAction;
class QTimer;
class QToolBar;
class QToolButton;
class TFileTreePreviewFrame;
class TSlideShow;
class TSlideShowObject;

// A picker of rows and columns up to 5 x 5: the cell under the mouse and
// those above and to its left light up; a click chooses.
class TTablePicker : public QWidget {
public:
  static constexpr int MaxCells = 5;
  static constexpr int CellSize = 18;

  explicit TTablePicker(QWidget* parent = nullptr);
  QSize sizeHint() const override;

  std::function<void(int rows, int cols)> OnPick;

protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

private:
  QPoint CellAt(QPointF position) const;
  QPoint FHot{-1, -1};
};

class TFileTreePreviewForm : public QDialog {
public:
  // The 30 zoom steps shared by all frames, from 1/16 to 16.
  static const double ZoomSteps[30];

  // Reads "Rows" and "Cols" from the registry.
  explicit TFileTreePreviewForm(QWidget* parent = nullptr);
  ~TFileTreePreviewForm() override;

  // Shows the slideshow from obj on, modally or not. True.
  bool Execute(TSlideShowObject* obj, TSlideShow* slideShow, bool modal);

  // The registry key of the window's placement and grid size.
  static std::string RegistryKey();
  // The step after and before zoom (staying at the ends).
  static double NextZoomStep(double zoom);
  static double PreviousZoomStep(double zoom);

  void ZoomInActionExecute();
  void ZoomOutActionExecute();
  void ZoomNormalActionExecute();
  // Sets the grid (each at most 5), fills from the first item.
  void SetGrid(int rows, int cols);
  void UpdateActions();
  // The tick of the 500 ms start timer.
  void StartTimerTimer();
  bool UserZoomed() const { return FUserZoomed; }

  TFileTreePreviewFrame* Frame;
  QToolBar* ToolBar;
  QAction* ZoomOutAction;
  QAction* ZoomInAction;
  QAction* ZoomNormalAction;
  QAction* PreviousAction;
  QAction* NextAction;
  QToolButton* TableButton;
  TTablePicker* TablePicker;
  QTimer* StartTimer;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  bool HandleKey(int key, Qt::KeyboardModifiers modifiers);
  void UpdateCaption();
  void SaveSettings();

  bool FUserZoomed = false;
  bool FFirstActivation = true;
  bool FSaved = false;
};

// The window for obj's slideshow; modal ones are freed afterwards, others
// get the focus and free themselves when closed.
void ShowPreviewForm(TSlideShowObject* obj, TSlideShow* slideShow, bool modal);
// The full-size preview of an object's file. False when the object has no
// file or the file is missing (after telling the user).
bool ShowOriginalView(TSlideShowObject* obj);

// Fills the browser's full-size hook (start-up) and empties it again.
void InitializeFileTreePreviewForm();
void FinalizeFileTreePreviewForm();

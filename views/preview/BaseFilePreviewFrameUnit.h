#pragma once
// The common frame of the full-size previews: one file, a zoom factor and
// the file's name shown at the bottom. The multi-file preview makes, places
// and zooms these frames; descendants show a picture, a sound or a movie.

#include "framework/vcl/NotifyEvent.h"
#include "framework/vcl/Object.h"

#include <QWidget>

#include <functional>
#include <string>

class QVBoxLayout;
class TFileLabel;

class TBaseFilePreviewFrame : public QWidget, public TObject {
  BV_CLASS(TBaseFilePreviewFrame, TObject)
public:
  explicit TBaseFilePreviewFrame(QWidget* parent = nullptr);

  // Fires OnZoomChanged when the factor changes.
  virtual void SetZoom(double zoom);
  virtual double GetZoom();
  // Shown in FilenameLabel.
  virtual void SetFileName(const std::string& name);
  virtual double GetFitZoom();
  // Loads the named file; nothing here. OnLoaded follows once the file is
  // loaded (or failed to load): at once, or later for a load that runs in
  // the background.
  virtual void LoadFile();
  // Once the frame is placed.
  virtual void Prepare();

  const std::string& FileName() const { return FFileName; }
  bool Loaded() const { return FLoaded; }

  std::function<void()> OnZoomChanged;
  TNotifyEvent OnWheelDown;
  TNotifyEvent OnWheelUp;
  // Asks for the original size (the multi-file preview's 100 %).
  TNotifyEvent OnZoomNormal;
  std::function<void()> OnLoaded;

  TFileLabel* FilenameLabel;

protected:
  // Puts the frame's own content above the file label, filling the rest.
  void SetContent(QWidget* content);
  void DoLoaded();

  double FZoom = 1.0;
  bool FLoaded = false;
  std::string FFileName;

private:
  QVBoxLayout* FLayout;
};

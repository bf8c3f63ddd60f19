#pragma once
// The abstract picture of the class library: something with a size that
// loads from and saves to a stream. Concrete picture classes (the bitmap, the
// picture readers) derive from it and are made by class reference:
//
//   TGraphicClass cls = TPicture::FindGraphicClass("bmp");
//   std::unique_ptr<TGraphic> graphic(CreateAs<TGraphic>(cls));
//
// Drawing is not part of this layer: the pictures library draws bitmaps onto
// a QPainter.

#include "framework/vcl/NotifyEvent.h"
#include "framework/vcl/Persistent.h"
#include "framework/vcl/Types.h"

#include <cstdint>
#include <functional>
#include <string>

class TStream;

// Bad picture data, an unknown picture format, or a picture class that
// cannot do what was asked.
class EInvalidGraphic : public Exception {
public:
  using Exception::Exception;
};

// An operation a picture cannot carry out in its state (a scan line outside
// the picture, an unknown pixel format).
class EInvalidGraphicOperation : public Exception {
public:
  using Exception::Exception;
};

// A class reference to a TGraphic descendant.
using TGraphicClass = const TClass*;

// Where a long operation (loading a large picture) stands.
enum TProgressStage { psStarting, psRunning, psEnding };

// Reported while a picture loads: percentDone 0 to 100; redrawNow when the
// rows inside rect are ready to be shown; message says what is being done.
using TProgressEvent = std::function<void(TObject* sender, TProgressStage stage, std::uint8_t percentDone,
                                          bool redrawNow, const TRect& rect, const std::string& message)>;

class TGraphic : public TPersistent {
  BV_CLASS(TGraphic, TPersistent)
public:
  virtual int GetWidth() const = 0;
  virtual int GetHeight() const = 0;
  virtual void SetWidth(int width) = 0;
  virtual void SetHeight(int height) = 0;
  int Width() const { return GetWidth(); }
  int Height() const { return GetHeight(); }

  // True when there is no picture to show.
  virtual bool GetEmpty() const = 0;
  bool Empty() const { return GetEmpty(); }

  virtual bool GetTransparent() const { return FTransparent; }
  virtual void SetTransparent(bool transparent);
  bool Transparent() const { return GetTransparent(); }

  // Set by every change; setting it to true reports a change.
  bool GetModified() const { return FModified; }
  void SetModified(bool modified);

  // Reads the picture from the stream's current position; bad data raises
  // EInvalidGraphic (or the stream's read error) and leaves the picture as
  // it was.
  virtual void LoadFromStream(TStream* stream) = 0;
  virtual void SaveToStream(TStream* stream) = 0;
  // The file is read through a file stream; saving replaces the file only
  // when every byte was written.
  virtual void LoadFromFile(const std::string& fileName);
  virtual void SaveToFile(const std::string& fileName);

  TNotifyEvent OnChange;
  TProgressEvent OnProgress;

protected:
  // Marks the picture modified and fires OnChange.
  virtual void Changed();
  // Fires OnProgress.
  virtual void Progress(TObject* sender, TProgressStage stage, std::uint8_t percentDone, bool redrawNow,
                        const TRect& rect, const std::string& message);

  bool FTransparent = false;

private:
  bool FModified = false;
};

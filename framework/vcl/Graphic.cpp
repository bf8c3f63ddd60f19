/*
 * Carries the change, progress and file handling that picture classes share. Setters funnel into
 * Changed, which raises the modified flag and then calls OnChange; the file methods open a stream
 * and hand it to the virtual stream methods.
 */
#include "framework/vcl/Graphic.h"

#include "framework/vcl/FileStream.h"
#include "framework/vcl/SafeFileStream.h"

#include <memory>

void TGraphic::SetTransparent(bool transparent) {
  if (transparent == FTransparent) return;
  FTransparent = transparent;
  Changed();
}

void TGraphic::SetModified(bool modified) {
  if (modified)
    Changed();
  else
    FModified = false;
}

void TGraphic::Changed() {
  // The flag is set before the handler runs, so a handler already sees the picture as modified and
  // may clear the flag itself.
  FModified = true;
  if (OnChange) OnChange(this);
}

void TGraphic::Progress(TObject* sender, TProgressStage stage, std::uint8_t percentDone, bool redrawNow,
                        const TRect& rect, const std::string& message) {
  if (OnProgress) OnProgress(sender, stage, percentDone, redrawNow, rect, message);
}

void TGraphic::LoadFromFile(const std::string& fileName) {
  // A picture is a regular file: a FIFO named like one would hold the reader
  // for good.
  std::unique_ptr<TFileStream> file(
      NewObject<TFileStream>(fileName, fmOpenRead | fmShareDenyWrite | fmRegularFileOnly));
  LoadFromStream(file.get());
}

void TGraphic::SaveToFile(const std::string& fileName) {
  std::unique_ptr<TSafeFileStream> file(NewObject<TSafeFileStream>(fileName));
  SaveToStream(file.get());
  // An exception from SaveToStream skips this call and leaves the new contents uncommitted.
  file->Commit();
}

#pragma once
// The picture objects of a slideshow: TPicSlideShowObject shows a picture
// file in its layout rectangle, TExtPicSlideShowObject adds the effects of
// TBaseExtBitmapSlideShowObject. Both keep a file name, load the picture in
// the preparation stages of the player (1 load, 2 into pixels, 10 scale, and
// 11 the transition for the effects class), make their thumbnails and draw a
// placeholder with an explanation when the file is missing.
//
// Stored after the bitmap data (and effects): the file name as a string.
// Documents of version 775 and older continue with one byte (1: metadata
// stored with the object) and, for 1, a sub-chunk holding an inner
// sub-chunk: empty up to version 768, else the EXIF block, the IPTC block
// and the JPEG comment as three strings (or nothing).

#include "framework/Localizer.h"
#include "framework/vcl/Picture.h"
#include "slideshow/BaseExtBitmapSlideShowObject.h"
#include "slideshow/MetafileRedrawing.h"

#include <cstdint>
#include <memory>
#include <string>

class TStringList;
class TThumbnailProperties;

// The program-wide switch that lets a new file name reload the object's
// metadata. On from start; the main window turns it off.
void SetPictureMetaDataSwitch(bool value);
bool GetPictureMetaDataSwitch();

// The extensions of every registered picture format, upper case, without
// "SCR", sorted and each once. Built on the first call or with refresh;
// kept for the program's life.
TStringList& GetPictureExtensionList(bool refresh = false);
// A copy the caller owns.
std::unique_ptr<TStringList> CopyPictureExtensionList();
// The file-dialog filter of the picture formats: pairs sorted, equal masks
// once, neighbours of the same description merged; optionally led by
// "Alle Bilder" and ended by "Alle Dateien".
std::string BuildPictureFilter(bool allPictures, bool allFiles);

// The file name, picture and stored-metadata flag the two picture classes
// share, and what they do with them.
class TPictureFileData {
public:
  explicit TPictureFileData(TBaseBitmapSlideShowObject* owner) : FOwner(owner) {}

  std::string GetFileName();
  // Answers whether the name changed.
  bool SetFileName(const std::string& name);
  IPtr<IStringList> GetFileNames();
  void ReplaceFileName(const std::string& oldName, const std::string& newName);
  IPtr<IStringList> GetStoredFileNames();
  IPtr<IStringList> GetResolvedFileNames();
  std::string GetDisplayName();
  std::string GetLongDisplayName();
  void Assign(const TPictureFileData& source);
  bool Write(TOrvStreamWinTypes* stream);
  // Raises on bad data.
  void Read(TOrvStreamWinTypes* stream);
  // Stages 1 and 2.
  void FillStage(TSlideShowPlayerInterface* target, std::int32_t stage);
  bool ExecuteStep(TSlideShowPlayerInterface* target, std::int32_t key, bool& handled);
  // A file that failed to load is not read again until the output is
  // released.
  bool PrepareOutput(TBitmap32* target);
  // Nil while the picture is loaded already, after a failed load, or when
  // the file cannot be found.
  std::unique_ptr<TOutputReading> CreateOutputReading();
  // The picture a reading of CreateOutputReading's read, or the failure.
  void TakeOutputReading(TOutputReading& reading);
  bool MakeThumbnail(TThumbnailInfo* info);
  bool IsThumbnailValid(TThumbnailInfo* info, TThumbnailHelper* thumbnail);
  bool IsStillPicture();
  // The base placeholder, then the explanation.
  void DrawPlaceholderText(TBitmap32* target, const TRect& rect);
  // The layout designer changed the object: the bitmap follows the picture.
  void EditorChanged();

  TOwnedObject<TPicture> Picture;
  std::string FileName;
  std::uint8_t StoredMetaData = 0;

private:
  TBaseBitmapSlideShowObject* FOwner;
};

// What the two picture classes share on top of their bases (TBase: the plain
// or the effects bitmap object): the file name, the picture and their
// reading, in the background too (IOutputReading), through the shared file
// data.
template <class TBase>
class TPictureFileObject : public TBase, public IPictureFilename, public IOutputReading {
public:
  std::string GetDisplayName() override { return FData.GetDisplayName(); }
  std::string GetLongDisplayName() override { return FData.GetLongDisplayName(); }

  // IFilename, IPictureFilename
  std::string GetFileName() override { return FData.GetFileName(); }
  IPtr<IStringList> GetFileNames() override { return FData.GetFileNames(); }
  void ReplaceFileName(const std::string& oldName, const std::string& newName) override {
    FData.ReplaceFileName(oldName, newName);
  }
  IPtr<IStringList> GetStoredFileNames() override { return FData.GetStoredFileNames(); }
  std::string GetSortFileName() override { return FData.FileName; }
  void SetStoredFileName(const std::string& name) override { this->SetFileName(name); }
  bool IsDocumentFile() override { return true; }
  IPtr<IStringList> GetResolvedFileNames() override { return FData.GetResolvedFileNames(); }

  const std::string& GetStoredName() const { return FData.FileName; }
  std::uint8_t GetStoredMetaData() const { return FData.StoredMetaData; }
  TPicture* GetPicture() const { return FData.Picture.get(); }

  bool PrepareOutput(TBitmap32* target) override { return FData.PrepareOutput(target); }
  bool IsOutputReady() override { return this->FBitmap != nullptr || this->GetLoadFailed(); }
  // IOutputReading
  std::unique_ptr<TOutputReading> CreateOutputReading() override { return FData.CreateOutputReading(); }
  bool PrepareOutputFrom(TOutputReading& reading, TBitmap32* target) override {
    FData.TakeOutputReading(reading);
    return PrepareOutput(target);
  }
  bool GetOutputRedrawSize(TBitmap32* target, std::int32_t& width, std::int32_t& height) override {
    return MetafileRedrawSize(*this, target, width, height);
  }
  std::unique_ptr<TOutputReading> CreateOutputRedrawing(std::int32_t width, std::int32_t height) override {
    return CreateMetafileRedrawing(*this, width, height);
  }
  bool TakeOutputRedrawing(TOutputReading& redrawing, TBitmap32* target) override {
    return TakeMetafileRedrawing(*this, redrawing, target);
  }

  bool CanHaveThumbnail() override { return !FData.FileName.empty(); }
  bool HasThumbnail() override { return !FData.FileName.empty() && TBase::HasThumbnail(); }
  bool IsStillPicture() override { return FData.IsStillPicture(); }
  bool IsThumbnailValid(TThumbnailInfo* info) override {
    return FData.IsThumbnailValid(info, this->FThumbnail.get());
  }

  bool WriteData(TOrvStreamWinTypes* stream) override {
    const bool result = TBase::WriteData(stream);
    try {
      return FData.Write(stream) && result;
    } catch (...) {
      return false;
    }
  }
  bool ReadData(TOrvStreamWinTypes* stream) override {
    if (!TBase::ReadData(stream)) return false;
    try {
      FData.Read(stream);
      return true;
    } catch (...) {
      return false;
    }
  }
  void SetFileName(const std::string& name) override { FData.SetFileName(name); }

  void FillInitializationStage(TSlideShowPlayerInterface* target, std::int32_t stage) override {
    TBase::FillInitializationStage(target, stage);
    FData.FillStage(target, stage);
  }
  bool ExecuteInitializationStep(TBitmap32* source, TSlideShowPlayerInterface* target, std::int32_t key) override {
    bool handled = false;
    const bool ok = FData.ExecuteStep(target, key, handled);
    if (handled) {
      this->CreatePlayState();
      return ok;
    }
    return TBase::ExecuteInitializationStep(source, target, key);
  }
  // The base's, then the picture is freed.
  void StopPlaying() override {
    TBase::StopPlaying();
    FData.Picture.reset();
  }
  // The base's placeholder, then the explanation.
  void DrawPlaceholder(TBitmap32* target, const TRect& rect) override {
    TBase::DrawPlaceholder(target, rect);
    FData.DrawPlaceholderText(target, rect);
  }

protected:
  void OnEditorChange() override { FData.EditorChanged(); }

  TPictureFileData FData{this};
};

class TPicSlideShowObject : public TPictureFileObject<TBaseBitmapSlideShowObject> {
  BV_CLASS(TPicSlideShowObject, TBaseBitmapSlideShowObject)
  BV_INTERFACES(TBaseBitmapSlideShowObject, IPictureFilename, Via<IFilename, IPictureFilename>, IOutputReading)
public:
  TPicSlideShowObject();

  static std::string PluginCaption() { return ResourceString("PicSlideShowObject.SBild", "Bild"); }
  static std::string PluginDescription() {
    return ResourceString("PicSlideShowObject.SBildDescription", "Eine beliebige Grafikdatei");
  }
  static std::unique_ptr<TStringList> CreateExtensionList() { return CopyPictureExtensionList(); }
  static std::string GetFileFilter() { return BuildPictureFilter(true, true); }

  void AssignBase(TSlideShowObject* source) override;
  // Exceptions give False.
  bool MakeThumbnail(TThumbnailInfo* info) override;
};

class TExtPicSlideShowObject : public TPictureFileObject<TBaseExtBitmapSlideShowObject> {
  BV_CLASS(TExtPicSlideShowObject, TBaseExtBitmapSlideShowObject)
  BV_INTERFACES(TBaseExtBitmapSlideShowObject, IPictureFilename, Via<IFilename, IPictureFilename>, IOutputReading)
public:
  TExtPicSlideShowObject();

  static std::string PluginCaption() {
    return ResourceString("PicSlideShowObject.SBildMitEffekten", "Bild mit Effekten");
  }
  static std::string PluginDescription() {
    return ResourceString("PicSlideShowObject.SBildMitEffektenDescription",
                          "Eine beliebige Grafikdatei, der Effekte, wie animierte Transparenz oder Bewegungspfade "
                          "zugeordnet werden können.");
  }
  static std::unique_ptr<TStringList> CreateExtensionList() { return CopyPictureExtensionList(); }
  static std::string GetFileFilter() { return BuildPictureFilter(true, true); }
  std::string GetPropertyFrameClassName() override { return "TExtPicSlideShowObjectPropertyFrame"; }

  void AssignBase(TSlideShowObject* source) override;
  // Exceptions pass to the caller (the thumbnail thread).
  bool MakeThumbnail(TThumbnailInfo* info) override { return FData.MakeThumbnail(info); }
  // The base's thumbnail with the effects badge (the PNG resource
  // "TExtPicSlideShowObjectThumbnailBitmapFX") over its top-left corner at
  // half the badge's size; without the resource the thumbnail alone.
  TOwnedObject<TBitmap32Imp> GetThumbnailBitmap(std::int32_t width, std::int32_t height) override;
};

// Registers the picture classes (the effects class as a plug-in, both by
// name) and takes them out again.
void RegisterPicSlideShowObjectClasses();
void UnregisterPicSlideShowObjectClasses();

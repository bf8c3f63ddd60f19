// libFuzzer target: the bytes as a slideshow document and as an object list
// on the clipboard.
//
// (a) A new document reads the bytes (LoadFromStream) with an extra-data
// handler like the browser's (chunks 1281 consumed, all others kept). What
// it read must write (SaveToStream), the written document must read back
// complete and the same, and a document read from written bytes must write
// those bytes again.
// (b) The bytes go on the clipboard under the object-list MIME type and are
// pasted at the end of the top list of a document that holds a collection
// already. The document must then write and read back the same, and undoing
// the paste must leave the document as it was before.
// (c) The bytes as a music play-list file: what was read must write, read
// back the same and write the same bytes again.
//
// Small object classes of the target's own make reading reach object code:
// an object with a number and a text after the base data (it offers
// IFilename, so stored metadata is read), a collection, an object with a
// thumbnail, and a plug-in whose settings every new document gets; playable
// collections (plain, parallel, untimed), an object prepared in stages, an
// event and two actions (one with settings). Documents read are also played
// a little: start times, preparation, the events' actions, a copy. Every
// document carries the standard settings (general, info, thumbnail, logo);
// a player class derived from the player core lets the general settings'
// player class be found, the library's transitions their exclusion list.
// The library's picture objects (plain and with effects) are read and written
// like every class; they are played as copies that name a picture the target
// wrote itself (or one that is missing), since the names in the input must
// never choose a file to read. Text objects are played as copies too, on a
// small output: prepared, laid out and drawn in frames and as the preview, with
// an entry and exit effect class of the target's own in their effect slots.
// Picture-text-sound objects play like pictures, with their caption baked in,
// their sound part built and released, and their still pictures drawn.
// Sound objects, placeholders, the music settings and the sound-fade action
// are the library's own; a sound object prepares without a sound system (so
// no stored name opens a file) and draws the waveform it read as its
// thumbnail.
// Last, a copy of the document is played whole through the player core,
// headless (a small buffer, its own show time, a pull-mode sound system of
// its own): every picture, sound and play-list name in the copy is first
// renamed to the target's own files, so no name in the input opens a file.
//
// With BRISVUE_WRITE_SEEDS=<folder> the binary writes its seed documents
// into that folder and exits (fuzz/seeds/SlideShowDocumentFuzzer/ holds
// them):
//   BRISVUE_WRITE_SEEDS=fuzz/seeds/SlideShowDocumentFuzzer build/hfuzz/fuzz/SlideShowDocumentFuzzer

#include "fuzz/FuzzFault.h"
#include "fuzz/SlideshowFuzzSetUp.h"

#include "framework/ClipboardFormats.h"
#include "framework/FrameworkUnits.h"
#include "framework/OrvStreamTools.h"
#include "framework/Plugins.h"
#include "framework/Properties.h"
#include "framework/StringListImp.h"
#include "framework/vcl/Bitmap.h"
#include "framework/vcl/ClassRegistry.h"
#include "framework/vcl/MemoryStream.h"
#include "pictures/Bitmap32.h"
#include "pictures/JPEGCommentMetaData.h"
#include "pictures/JpegCodec.h"
#include "pictures/MetaDataInt.h"
#include "pictures/PicturesUnits.h"
#include "pictures/SoundWaveData.h"
#include "pictures/ThumbnailHelper.h"
#include "platform/MainThread.h"
#include "playback/player/SlideShowPlayer.h"
#include "slideshow/FolderSlideShowObject.h"
#include "slideshow/HighPriorityEvent.h"
#include "slideshow/MusicProperties.h"
#include "slideshow/PicSlideShowObject.h"
#include "slideshow/PicTextSoundCompositeSlideShowObject.h"
#include "slideshow/PlayableSlideShowObject.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowInfoProperties.h"
#include "slideshow/SlideShowLogoProperties.h"
#include "slideshow/SlideShowObjectEvents.h"
#include "slideshow/SlideShowPlayerInterface.h"
#include "slideshow/SlideShowProperties.h"
#include "slideshow/SlideShowThumbnailInfo.h"
#include "slideshow/SlideShowUndoList.h"
#include "slideshow/SlideshowUnits.h"
#include "slideshow/SoundSlideShowObject.h"
#include "slideshow/SoundSystem.h"
#include "slideshow/StandardSlideShowPlayerProperties.h"
#include "slideshow/TextSlideShowObject.h"
#include "slideshow/ThumbnailProperties.h"
#include "slideshow/TransitionPlugin.h"
#include "slideshow/VisibleSlideShowObject.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr const char* kTarget = "SlideShowDocumentFuzzer";
constexpr std::int32_t kViewStateChunk = 1281;

void Check(bool ok, const char* what) {
  if (!ok) FuzzFault(kTarget, what);
}

// A number and a text after the base data. It offers IFilename so that the
// base reads stored metadata; it names no sort file, so the metadata never
// loads from a file: only what the document stores counts.
class TDocFuzzObject : public TSlideShowObject, public IFilename {
  BV_CLASS(TDocFuzzObject, TSlideShowObject)
  BV_INTERFACES(TSlideShowObject, IFilename)
public:
  TDocFuzzObject() = default;

  bool WriteData(TOrvStreamWinTypes* stream) override {
    if (!Inherited::WriteData(stream)) return false;
    WriteOwnData(stream);
    return true;
  }
  bool ReadData(TOrvStreamWinTypes* stream) override {
    if (!Inherited::ReadData(stream)) return false;
    try {
      Number = stream->GetInteger();
      Text = stream->GetString();
      return true;
    } catch (...) {
      return false;
    }
  }
  // What the class stores after the base data (the seeds write old
  // documents with it).
  void WriteOwnData(TOrvStreamWinTypes* stream) {
    stream->WriteInteger(Number);
    stream->WriteString(Text);
  }

  std::string GetFileName() override { return Text; }
  void SetFileName(const std::string& name) override { Text = name; }
  IPtr<IStringList> GetFileNames() override {
    IPtr<IStringList> names(NewObject<TInterfacedStringList>());
    names->Add(Text);
    return names;
  }
  void ReplaceFileName(const std::string& oldName, const std::string& newName) override {
    if (Text == oldName) Text = newName;
  }
  IPtr<IStringList> GetStoredFileNames() override { return GetFileNames(); }
  std::string GetSortFileName() override { return {}; }
  void SetStoredFileName(const std::string&) override {}
  bool IsDocumentFile() override { return false; }

  std::int32_t Number = 0;
  std::string Text;
};

class TDocFuzzCollection : public TDocFuzzObject, public ICollection {
  BV_CLASS(TDocFuzzCollection, TDocFuzzObject)
  BV_INTERFACES(TDocFuzzObject, ICollection)
  BV_SLIDESHOW_OBJECT_METHODS
public:
  TDocFuzzCollection() = default;

  TSlideShowObjectList* GetChildList() override { return FChildren.get(); }
  TSlideShowObjectList* CreateChildList() override {
    if (!FChildren) FChildren.reset(NewObject<TSlideShowObjectList>(this));
    return FChildren.get();
  }

private:
  TOwnedObject<TSlideShowObjectList> FChildren;
};

// A thumbnail that is a text in one sub-chunk.
class TDocFuzzThumbObject : public TDocFuzzObject, public IThumbnail {
  BV_CLASS(TDocFuzzThumbObject, TDocFuzzObject)
  BV_INTERFACES(TDocFuzzObject, IThumbnail)
public:
  TDocFuzzThumbObject() = default;

  bool CanHaveThumbnail() override { return true; }
  bool IsStillPicture() override { return true; }
  TOwnedObject<TBitmap32Imp> GetThumbnailBitmap(std::int32_t, std::int32_t) override { return nullptr; }
  void GetThumbnailInterface(std::int32_t, std::int32_t, IPtr<IBitmap32>& bitmap) override { bitmap = nullptr; }
  void InvalidateThumbnail() override {}
  bool MakeThumbnail(TThumbnailInfo*) override { return false; }
  bool IsThumbnailValid(TThumbnailInfo*) override { return !Thumbnail.empty(); }
  bool HasThumbnail() override { return !Thumbnail.empty(); }
  TThumbnailHelper* GetThumbnailData() override { return nullptr; }
  bool WriteThumbnail(TOrvStream* stream) override {
    stream->BeginWriteSubChunk();
    if (!Thumbnail.empty()) stream->WriteString(Thumbnail);
    stream->EndWriteSubChunk();
    return true;
  }
  bool ReadThumbnail(TOrvStream* stream) override {
    Thumbnail.clear();
    if (stream->BeginReadSubChunk() > 0) Thumbnail = stream->GetString();
    stream->EndReadSubChunk();
    return true;
  }
  void FreeThumbnail() override { Thumbnail.clear(); }
  std::uint32_t GetThumbnailLastUsed() override { return 0; }
  bool CanMakeThumbnailInThread() override { return false; }

  std::string Thumbnail;
};

// Written into some seeds, never registered: the reader leaves it out.
class TDocFuzzStranger : public TDocFuzzCollection {
  BV_CLASS(TDocFuzzStranger, TDocFuzzCollection)
public:
  TDocFuzzStranger() = default;
};

// Settings with a few values in one sub-chunk.
class TDocFuzzSettings : public TProperties {
  BV_CLASS(TDocFuzzSettings, TProperties)
public:
  TDocFuzzSettings() = default;

  bool SaveToOrvStream(TOrvStream* stream) override {
    stream->BeginWriteSubChunk();
    stream->WriteInteger(Number);
    stream->WriteString(Text);
    stream->WriteBoolean(Flag);
    stream->EndWriteSubChunk();
    return true;
  }
  bool LoadFromOrvStream(TOrvStream* stream) override {
    stream->BeginReadSubChunk();
    Number = stream->GetInteger();
    Text = stream->GetString();
    Flag = stream->GetBoolean();
    stream->EndReadSubChunk();
    return true;
  }

  std::int32_t Number = 0;
  std::string Text;
  bool Flag = false;
};

class TDocFuzzSettingsProvider : public TInterfacedPlugin, public IPropertiesClassProvider {
  BV_CLASS(TDocFuzzSettingsProvider, TInterfacedPlugin)
  BV_INTERFACES(TInterfacedPlugin, IPropertiesClassProvider)
public:
  TDocFuzzSettingsProvider() = default;
  const TClass* GetPropertiesClass() override { return ClassOf<TDocFuzzSettings>(); }
  std::string GetPropertiesCaption() override { return "Fuzz-Einstellungen"; }
};

// A player plug-in: what the general settings name as their player class.
class TDocFuzzPlayerPlugin : public TSlideShowPlayer {
  BV_CLASS(TDocFuzzPlayerPlugin, TSlideShowPlayer)
public:
  TDocFuzzPlayerPlugin() = default;
};

// Every document carries the settings of the players with a navigation bar.
class TDocFuzzPlayerSettingsProvider : public TInterfacedPlugin, public IPropertiesClassProvider {
  BV_CLASS(TDocFuzzPlayerSettingsProvider, TInterfacedPlugin)
  BV_INTERFACES(TInterfacedPlugin, IPropertiesClassProvider)
public:
  TDocFuzzPlayerSettingsProvider() = default;
  const TClass* GetPropertiesClass() override { return ClassOf<TStandardSlideShowPlayerProperties>(); }
  std::string GetPropertiesCaption() override { return "Player"; }
};

// A document with an extra-data handler like the browser's: chunks 1281 hold
// the application's own data (here one text each) and are consumed and
// written again; every other chunk goes to the unknown-chunk event and is
// kept by the document.
struct TFuzzDocument {
  TOwnedObject<TSlideShow> Show{NewObject<TSlideShow>()};
  std::vector<std::string> ViewStates;

  TFuzzDocument() {
    Show->OnReadExtraData = [this](TObject*, TOrvStreamWinTypes* stream) {
      for (std::int32_t i = 0; i < stream->ChunkCount() && !stream->EndOfStream(); ++i) {
        TChunkHeader header;
        stream->BeginReadChunk(header);
        try {
          if (header.Id == kViewStateChunk)
            ViewStates.push_back(stream->GetString());
          else
            stream->DoUnknownChunk(header);
        } catch (...) {
          stream->EndReadChunk();
          throw;
        }
        stream->EndReadChunk();
      }
    };
    Show->OnWriteExtraData = [this](TObject*, TOrvStreamWinTypes* stream) {
      for (const std::string& state : ViewStates) {
        stream->BeginWriteChunk(kViewStateChunk);
        stream->WriteString(state);
        stream->EndWriteChunk();
      }
    };
  }
};

std::string Hex(const void* data, std::int64_t size) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  for (std::int64_t i = 0; i < size; ++i) {
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 15];
  }
  return text;
}

// An entry and exit effect: a duration, and the text drawn again where the
// object asks.
class TDocFuzzTextEffect : public TVectorTextEffect, public IVectorTextEntryEffect, public IVectorTextExitEffect {
  BV_CLASS(TDocFuzzTextEffect, TVectorTextEffect)
  BV_INTERFACES(TVectorTextEffect, IVectorTextEntryEffect, IVectorTextExitEffect)
public:
  TDocFuzzTextEffect() = default;
  std::int32_t GetDuration() override { return Duration; }
  void Begin() override {}
  void Prepare(const TRect&, TVectorText* renderer) override { FRenderer = renderer; }
  TOwnedObject<TRectList> DrawEffect(TBitmap32* target, TFixed left, TFixed top, std::int32_t) override {
    if (FRenderer == nullptr) return nullptr;
    return FRenderer->Draw(left, top, false, 0, target);
  }
  void Stop() override { FRenderer = nullptr; }
  bool WriteData(TOrvStreamWinTypes* stream) override {
    stream->WriteInteger(Duration);
    return true;
  }
  bool ReadData(TOrvStreamWinTypes* stream) override {
    try {
      Duration = stream->GetInteger();
      return true;
    } catch (...) {
      return false;
    }
  }
  std::int32_t Duration = 0;

private:
  TVectorText* FRenderer = nullptr;
};

std::string Quoted(const std::string& text) { return "\"" + Hex(text.data(), std::int64_t(text.size())) + "\""; }

// The stored metadata containers that hold data, with their tags. Those
// without data are written but not read back: the stored flag says the
// object has no metadata.
void DescribeMetaData(TMetaData* metaData, std::string& out) {
  IPtr<IInterfaceList> containers = metaData->GetContainers();
  for (int i = 0; i < containers->GetCount(); ++i) {
    IPtr<IMetaDataContainer> container = Query<IMetaDataContainer>(containers->Get(i));
    if (!container || !container->HasData()) continue;
    out += "{meta";
    if (IPtr<IInterfaceIdent> ident = Query<IInterfaceIdent>(container)) out += GUIDToString(ident->GetIdent());
    IPtr<IInterfaceList> lists = container->GetTagLists();
    for (int j = 0; lists && j < lists->GetCount(); ++j) {
      IPtr<IMetaDataTagList> list = Query<IMetaDataTagList>(lists->Get(j));
      if (!list) continue;
      out += " " + Quoted(list->GetName()) + ":";
      if (IPtr<IInterfaceList> tags = Query<IInterfaceList>(list))
        for (int k = 0; k < tags->GetCount(); ++k)
          if (IPtr<IMetaDataTag> tag = Query<IMetaDataTag>(tags->Get(k)))
            out += " " + Quoted(tag->GetName()) + "=" + Quoted(tag->GetValue());
    }
    out += "}";
  }
}

void DescribeKeys(TTimeToValue* curve, std::string& out) {
  if (curve == nullptr) {
    out += "none";
    return;
  }
  out += std::to_string(curve->GetCount()) + ":";
  for (int i = 0; i < curve->GetCount(); ++i) {
    TOwnedObject<TMemoryStream> stored(NewObject<TMemoryStream>());
    TOwnedObject<TOrvStreamWinTypes> stream(NewObject<TOrvStreamWinTypes>(stored.get(), omEmbedded));
    Check(curve->GetKey(i)->SaveToStream(stream.get()), "a key does not write");
    stream.reset();
    out += Hex(stored->Memory(), stored->GetSize()) + ";";
  }
}

// What the picture classes keep besides the base data.
void DescribePicture(TSlideShowObject* obj, std::string& out) {
  auto* picture = static_cast<TBaseBitmapSlideShowObject*>(obj);
  out += "{pic " + std::to_string(picture->GetAlignment()) + "," + std::to_string(picture->GetDrawMode()) + "," +
         (picture->GetFillBackground() ? "fill" : "nofill") + ",layout ";
  DescribeKeys(picture->GetPosition(), out);
  if (obj->InheritsFrom(ClassOf<TPicSlideShowObject>()))
    out += ",name" + Quoted(static_cast<TPicSlideShowObject*>(obj)->GetStoredName());
  if (obj->InheritsFrom(ClassOf<TExtPicSlideShowObject>())) {
    auto* effects = static_cast<TExtPicSlideShowObject*>(obj);
    out += ",name" + Quoted(effects->GetStoredName()) + ",alpha ";
    DescribeKeys(effects->GetTransparencyCurve(), out);
    out += ",pan ";
    DescribeKeys(effects->GetPanZoomPath(), out);
    out += ",transition ";
    out += effects->GetTransition() ? effects->GetTransition()->ClassName() : std::string("none");
  }
  out += "}";
}

// What the text classes keep besides the base data.
void DescribeText(TSlideShowObject* obj, std::string& out) {
  auto* text = static_cast<TTextSlideShowObject*>(obj);
  TOwnedObject<TMemoryStream> font(NewObject<TMemoryStream>());
  {
    TOwnedObject<TOrvStreamWinTypes> stream(NewObject<TOrvStreamWinTypes>(font.get(), omEmbedded));
    stream->WriteFont(text->GetFont());
  }
  out += "{text" + Quoted(text->GetText()) + ",font " + Hex(font->Memory(), font->GetSize()) + "," +
         std::to_string(text->GetTextColor()) + "," + std::to_string(text->GetEffectColor()) + "," +
         std::to_string(text->GetStyle()) + "," + std::to_string(text->GetAlignment()) + "," +
         (text->GetAntialiased() ? "aa" : "noaa") + "," + std::to_string(text->GetPlacementMode()) + ",alpha ";
  DescribeKeys(text->GetTransparencyCurve(), out);
  out += ",path ";
  DescribeKeys(text->GetMovementPath(), out);
  out += "," + std::to_string(text->PathOption) + ",effects ";
  if (TComplexVectorTextEffect* effects = text->GetEffects()) {
    out += Quoted(effects->Name);
    for (const TOwnedObject<TVectorTextEffect>* slot : {&effects->EffectA, &effects->EffectB}) {
      out += " ";
      if (!*slot)
        out += "none";
      else if ((*slot)->InheritsFrom(ClassOf<TDocFuzzTextEffect>()))
        out += std::to_string(static_cast<TDocFuzzTextEffect*>(slot->get())->Duration);
      else
        out += (*slot)->ClassName();
    }
  } else {
    out += "none";
  }
  out += "}";
}

// What the picture-text-sound objects keep besides the picture's data.
void DescribeComposite(TSlideShowObject* obj, std::string& out) {
  auto* composite = static_cast<TPicTextSoundCompositeSlideShowObject*>(obj);
  TOwnedObject<TMemoryStream> font(NewObject<TMemoryStream>());
  {
    TOwnedObject<TOrvStreamWinTypes> stream(NewObject<TOrvStreamWinTypes>(font.get(), omEmbedded));
    stream->WriteFont(composite->GetFont());
  }
  TVectorText* renderer = composite->GetCaptionRenderer();
  const TDoubleRect& rect = composite->GetCaptionRect();
  out += "{composite transition ";
  out += composite->GetTransition() ? composite->GetTransition()->ClassName() : std::string("none");
  out += ",caption" + Quoted(composite->GetCaption()) + ",font " + Hex(font->Memory(), font->GetSize()) + "," +
         std::to_string(renderer->TextColor) + "," + std::to_string(renderer->EffectColor) + "," +
         std::to_string(renderer->Style) + "," + std::to_string(renderer->Alignment) + "," +
         (renderer->Antialiased ? "aa" : "noaa") + "," + std::to_string(composite->GetCaptionPlacement()) + ",rect " +
         Hex(&rect, sizeof rect) + (composite->GetShowCaption() ? ",shown" : ",hidden") + ",sound" +
         Quoted(composite->GetSoundFileName()) + "," + std::to_string(composite->SoundLength) + "," +
         (composite->UseSoundLength ? "own" : "notown") + "," + (composite->DuckMusic ? "duck" : "noduck") + "," +
         std::to_string(composite->Volume) + "," + std::to_string(composite->EndMode) + "," +
         std::to_string(composite->FadeOutTime) + "}";
}

// What the sound classes keep besides the base data.
void DescribeSound(TSlideShowObject* obj, std::string& out) {
  auto* sound = static_cast<TSoundSlideShowObject*>(obj);
  out += "{sound" + Quoted(sound->FileName) + "," + std::to_string(sound->SoundLength) + "," +
         (sound->UseSoundLength ? "own" : "set") + "," + (sound->DuckMusic ? "duck" : "noduck") + "," +
         std::to_string(sound->Volume) + "," + std::to_string(sound->EndMode) + "," +
         std::to_string(sound->FadeOutTime) + "," + std::to_string(sound->StartPosition) + ",volume ";
  DescribeKeys(sound->VolumeCurve.get(), out);
  TOwnedObject<TMemoryStream> thumbnail(NewObject<TMemoryStream>());
  {
    TOwnedObject<TOrvStreamWinTypes> stream(NewObject<TOrvStreamWinTypes>(thumbnail.get(), omEmbedded));
    Check(sound->WriteThumbnail(stream.get()), "a sound's thumbnail does not write");
  }
  out += ",wave " + Hex(thumbnail->Memory(), thumbnail->GetSize()) + "}";
}

void DescribeList(TSlideShowObjectList* list, std::string& out) {
  for (int i = 0; i < list->GetCount(); ++i) {
    TSlideShowObject* obj = list->Items(i);
    out += i > 0 ? " " : "";
    out += obj->ClassName();
    out += GUIDToString(obj->GetGuid());
    out += obj->GetActive() ? "+" : "-";
    out += "#" + std::to_string(obj->GetIndex());
    if (obj->InheritsFrom(ClassOf<TDocFuzzObject>())) {
      auto* fuzz = static_cast<TDocFuzzObject*>(obj);
      out += "(" + std::to_string(fuzz->Number) + "," + Quoted(fuzz->Text) + ")";
    }
    if (obj->InheritsFrom(ClassOf<TPlayableSlideShowObject>())) {
      auto* playable = static_cast<TPlayableSlideShowObject*>(obj);
      TSlideShowObjectEventList* events = playable->GetEvents();
      out += "(" + std::to_string(playable->GetDuration()) + "," + std::to_string(playable->GetStartOffset()) + "," +
             Quoted(playable->GetKeywords()) + ",events " + std::to_string(events ? events->GetCount() : -1) + ")";
    }
    if (obj->InheritsFrom(ClassOf<TDocFuzzThumbObject>()))
      out += "thumb" + Quoted(static_cast<TDocFuzzThumbObject*>(obj)->Thumbnail);
    if (obj->InheritsFrom(ClassOf<TBaseBitmapSlideShowObject>())) DescribePicture(obj, out);
    if (obj->InheritsFrom(ClassOf<TTextSlideShowObject>())) DescribeText(obj, out);
    if (obj->InheritsFrom(ClassOf<TPicTextSoundCompositeSlideShowObject>())) DescribeComposite(obj, out);
    if (obj->InheritsFrom(ClassOf<TSoundSlideShowObject>())) DescribeSound(obj, out);
    if (obj->InheritsFrom(ClassOf<TDummySlideShowObject>()))
      out += "{title" + Quoted(static_cast<TDummySlideShowObject*>(obj)->Title) + "}";
    DescribeMetaData(obj->GetMetaData(), out);
    if (TSlideShowObjectList* children = obj->GetChildList()) {
      out += "[";
      DescribeList(children, out);
      out += "]";
    }
  }
}

// What a document holds, as far as its file keeps it.
std::string Describe(const TFuzzDocument& doc) {
  std::string out;
  TPropertiesList* settings = doc.Show->PropertiesList();
  for (int i = 0; i < settings->GetCount(); ++i) {
    TProperties* properties = settings->GetProperties(i);
    out += properties->ClassName();
    if (properties->InheritsFrom(ClassOf<TDocFuzzSettings>())) {
      auto* fuzz = static_cast<TDocFuzzSettings*>(properties);
      out += "(" + std::to_string(fuzz->Number) + "," + Quoted(fuzz->Text) + "," + (fuzz->Flag ? "1" : "0") + ")";
    } else {
      // Whatever the settings keep, as they store it.
      TOwnedObject<TMemoryStream> stored(NewObject<TMemoryStream>());
      Check(properties->SaveToStream(stored.get(), SlideShowFileType, SlideShowFileVersion), "settings do not write");
      out += "=" + Hex(stored->Memory(), stored->GetSize());
    }
    out += "\n";
  }
  DescribeList(doc.Show->Objects(), out);
  out += "\n";
  for (const std::string& state : doc.ViewStates) out += "view" + Quoted(state) + "\n";
  TExtraData* extra = doc.Show->ExtraData();
  for (int i = 0; i < extra->Count(); ++i) {
    TExtraDataStream* item = extra->Items(i);
    out += "extra" + std::to_string(item->Id) + Quoted(std::string(static_cast<const char*>(item->Stream->Memory()),
                                                                    std::size_t(item->Stream->GetSize()))) + "\n";
  }
  return out;
}

std::vector<std::uint8_t> Save(TFuzzDocument& doc, const char* failure) {
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  Check(doc.Show->SaveToStream(memory.get()), failure);
  const auto* data = static_cast<const std::uint8_t*>(memory->Memory());
  return std::vector<std::uint8_t>(data, data + memory->GetSize());
}

std::int32_t Load(TFuzzDocument& doc, const std::uint8_t* data, std::size_t size) {
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  if (size > 0) memory->WriteBuffer(data, std::int64_t(size));
  memory->SetPosition(0);
  return doc.Show->LoadFromStream(memory.get());
}

// --- playable objects, events and actions ---

class TDocFuzzActionSettings : public TProperties {
  BV_CLASS(TDocFuzzActionSettings, TProperties)
public:
  TDocFuzzActionSettings() = default;
  bool SaveToOrvStream(TOrvStream* stream) override {
    stream->WriteInteger(Number);
    stream->WriteString(Text);
    return true;
  }
  bool LoadFromOrvStream(TOrvStream* stream) override {
    Number = stream->GetInteger();
    Text = stream->GetString();
    return true;
  }
  std::int32_t Number = 0;
  std::string Text;
};

// An action whose settings it reads when it runs.
class TDocFuzzAction : public TSlideShowObjectEventAction {
  BV_CLASS(TDocFuzzAction, TSlideShowObjectEventAction)
public:
  TDocFuzzAction() = default;
  static const TPropertiesClass* GetPropertiesClass() { return ClassOf<TDocFuzzActionSettings>(); }
  void Execute(TSlideShowPlayerInterface*, TSlideShowObject* obj, TSlideShowObjectEvent*) override {
    if (obj) obj->GetDuration();
  }
};

class TDocFuzzPlainAction : public TSlideShowObjectEventAction {
  BV_CLASS(TDocFuzzPlainAction, TSlideShowObjectEventAction)
public:
  TDocFuzzPlainAction() = default;
};

class TDocFuzzEvent : public TSlideShowObjectEvent {
  BV_CLASS(TDocFuzzEvent, TSlideShowObjectEvent)
public:
  TDocFuzzEvent() = default;
  static const TPropertiesClass* GetPropertiesClass() { return ClassOf<TDocFuzzActionSettings>(); }
};

// Prepared in two stages of one step each.
class TDocFuzzStaged : public TVisibleSlideShowObject {
  BV_CLASS(TDocFuzzStaged, TVisibleSlideShowObject)
public:
  TDocFuzzStaged() = default;
  std::int32_t GetInitializationStageCount() override { return 2; }
  void FillInitializationStage(TSlideShowPlayerInterface* player, std::int32_t stage) override {
    Inherited::FillInitializationStage(player, stage);
    GetInitializationList()->Add(
        NewObject<TSlideShowObjectInitialization>(stage, GetDuration() % 7, GetStartOffset()));
  }
};

class TDocFuzzPlayableCollection : public TPlayableSlideShowObject, public ICollection {
  BV_CLASS(TDocFuzzPlayableCollection, TPlayableSlideShowObject)
  BV_INTERFACES(TPlayableSlideShowObject, ICollection)
  BV_SLIDESHOW_OBJECT_METHODS
public:
  TDocFuzzPlayableCollection() = default;
  TSlideShowObjectList* GetChildList() override { return FChildren.get(); }
  TSlideShowObjectList* CreateChildList() override {
    if (!FChildren) FChildren.reset(NewObject<TSlideShowObjectList>(this));
    return FChildren.get();
  }

private:
  TOwnedObject<TSlideShowObjectList> FChildren;
};

class TDocFuzzParallel : public TDocFuzzPlayableCollection, public IParallelCollection {
  BV_CLASS(TDocFuzzParallel, TDocFuzzPlayableCollection)
  BV_INTERFACES(TDocFuzzPlayableCollection, IParallelCollection)
public:
  TDocFuzzParallel() = default;
};

class TDocFuzzUntimed : public TDocFuzzPlayableCollection, public IUntimedCollection {
  BV_CLASS(TDocFuzzUntimed, TDocFuzzPlayableCollection)
  BV_INTERFACES(TDocFuzzPlayableCollection, IUntimedCollection)
public:
  TDocFuzzUntimed() = default;
};

// The player as the objects see it, showing nothing.
struct TDocFuzzPlayer : TSlideShowPlayerInterface {
  std::int64_t GetShowTime() override { return 0; }
  TRect GetOutputRect() override { return {}; }
  TBitmap32* GetBackBuffer() override { return nullptr; }
  TBitmap32* GetStaticLayer() override { return nullptr; }
  TBenchmark* GetBenchmark() override { return nullptr; }
  TSlideShow* GetSlideShow() override { return nullptr; }
  THighPriorityEventList* GetHighPriorityEvents() override { return &Events; }
  TSoundSystem* GetSoundSystem() override { return nullptr; }
  void FadeSounds(std::int32_t volume, std::int32_t duration) override { Fades.FadeSounds(volume, duration); }
  void FadeMusic(std::int32_t volume, std::int32_t duration) override { Fades.FadeMusic(volume, duration); }
  void FadeAll(std::int32_t volume, std::int32_t duration) override { Fades.FadeAll(volume, duration); }
  THighPriorityEventList Events;
  TPlayerSoundFades Fades{this};
};

// The picture the copies of picture objects name, written at start, and a
// name beside it that no file has.
std::string FixturePicture;
std::string MissingPicture;
// A short sound the copies of sound objects and play-list items name.
std::string FixtureSound;

// A small output with a back buffer, for the picture objects' frames.
struct TDocFuzzPicturePlayer : TDocFuzzPlayer {
  std::int64_t GetShowTime() override { return ShowTime; }
  TRect GetOutputRect() override { return {0, 0, 48, 36}; }
  TBitmap32* GetBackBuffer() override { return &BackBuffer; }
  TSlideShow* GetSlideShow() override { return Show; }
  std::int64_t ShowTime = 0;
  TBitmap32 BackBuffer;
  TSlideShow* Show = nullptr;
};

template <class T>
bool RenameCopy(TSlideShowObject* copy, const std::string& name) {
  if (!copy->InheritsFrom(ClassOf<T>())) return false;
  static_cast<T*>(copy)->SetFileName(name);
  return true;
}

// Longer captions are played cut to this many bytes, as texts are.
constexpr std::size_t kMaxPlayedCaption = 64;

// A picture object is played as a copy in a document of its own, naming the
// fixture picture (or the missing one): loading, preparation for a small
// output with the stored layout, pan-and-zoom and transparency, frames at a
// few times, and a thumbnail as the thumbnail threads make them.
void PlayPicture(TSlideShowObject* obj, bool missing) {
  TFuzzDocument scratch;
  TOwnedObject<TSlideShowObject> owned = obj->Clone();
  TSlideShowObject* copy = owned.get();
  const std::string& name = missing ? MissingPicture : FixturePicture;
  if (!RenameCopy<TPicSlideShowObject>(copy, name) && !RenameCopy<TExtPicSlideShowObject>(copy, name)) return;
  scratch.Show->Objects()->Add(owned.release());
  auto* playable = static_cast<TPlayableSlideShowObject*>(copy);
  TDocFuzzPicturePlayer player;
  player.Show = scratch.Show.get();
  player.BackBuffer.SetSize(48, 36);
  TBitmap32 output;
  output.SetSize(48, 36);
  playable->ComputeStartTime();
  // A layout far outside the output may be prepared up to the picture limits,
  // which takes seconds: such pictures are read and written, not played.
  const TDoubleRect layout = static_cast<TBaseBitmapSlideShowObject*>(copy)->GetLayoutRect();
  bool playableLayout = true;
  for (double edge : {layout.Left, layout.Top, layout.Right, layout.Bottom})
    if (!(std::abs(edge) <= 8)) playableLayout = false;
  TPicTextSoundCompositeSlideShowObject* composite =
      copy->InheritsFrom(ClassOf<TPicTextSoundCompositeSlideShowObject>())
          ? static_cast<TPicTextSoundCompositeSlideShowObject*>(copy)
          : nullptr;
  if (composite != nullptr && composite->GetCaption().size() > kMaxPlayedCaption)
    composite->SetCaption(composite->GetCaption().substr(0, kMaxPlayedCaption));
  // A picture that failed to load plays as the placeholder.
  const bool initialized = playableLayout && playable->Initialize(&output, &player);
  if (initialized || (playableLayout && static_cast<TBaseBitmapSlideShowObject*>(copy)->GetLoadFailed()))
    for (std::int64_t time : {0, 700, 86400000}) {
      player.ShowTime = time;
      playable->PlayFrame(&player, false);
    }
  if (composite != nullptr) {
    composite->BuildParts();
    composite->DrawTo(&output, false, false);
    composite->ReleasePlayback();
  }
  playable->StopPlaying();
  if (composite != nullptr && playableLayout) {
    composite->PrepareOutput(&output);
    composite->DrawTo(&output, true, true);
    composite->ReleaseOutput();
  }
  TSlideShowThumbnailInfo info(copy);
  try {
    static_cast<TBaseBitmapSlideShowObject*>(copy)->MakeThumbnail(&info);
  } catch (...) {
    // The thumbnail threads catch what the picture with effects lets pass.
  }
}

// The picture player with a second layer, which texts drawn as static
// also go into.
struct TDocFuzzTextPlayer : TDocFuzzPicturePlayer {
  TBitmap32* GetStaticLayer() override { return &StaticLayer; }
  TBitmap32 StaticLayer;
};

// Longer texts are played cut to this many bytes: the renderer's cost grows
// with the text, not its correctness.
constexpr std::size_t kMaxPlayedText = 64;

// A text object is played as a copy in a document of its own (quality mode
// on for every other text, so the character bitmaps are drawn too): the
// preparation stages for a small output, frames before, during and after
// its effects, the preview's picture and a release.
void PlayText(TSlideShowObject* obj, bool quality) {
  TFuzzDocument scratch;
  scratch.Show->SlideShowProperties()->QualityMode = quality ? 1 : 0;
  TOwnedObject<TSlideShowObject> owned = obj->Clone();
  auto* text = static_cast<TTextSlideShowObject*>(owned.get());
  if (text->GetText().size() > kMaxPlayedText) text->SetText(text->GetText().substr(0, kMaxPlayedText));
  scratch.Show->Objects()->Add(owned.release());
  TDocFuzzTextPlayer player;
  player.Show = scratch.Show.get();
  player.BackBuffer.SetSize(48, 36);
  player.StaticLayer.SetSize(48, 36);
  TBitmap32 output;
  output.SetSize(48, 36);
  text->ComputeStartTime();
  text->SetDrawFlag(true);
  if (text->Initialize(&output, &player))
    for (std::int64_t time : {0, 300, 2000, 86400000}) {
      player.ShowTime = time;
      text->PlayFrame(&player, true);
    }
  text->StopPlaying();
  text->PrepareOutput(&output);
  text->DrawTo(&output, true, quality);
  text->ReleaseOutput();
}

// Start times, preparation, the events' actions and a copy of every
// playable object.
void Play(TSlideShow* show) {
  TDocFuzzPlayer player;
  int pictures = 0;
  int texts = 0;
  for (TSlideShowObject* obj = show->GetNextObject(nullptr); obj; obj = show->GetNextObject(obj)) {
    obj->GetDisplayName();
    if (obj->InheritsFrom(ClassOf<TBaseBitmapSlideShowObject>())) {
      PlayPicture(obj, ++pictures % 3 == 0);
      continue;
    }
    if (obj->InheritsFrom(ClassOf<TTextSlideShowObject>())) {
      PlayText(obj, ++texts % 2 == 0);
      continue;
    }
    if (!obj->InheritsFrom(ClassOf<TPlayableSlideShowObject>())) continue;
    if (obj->InheritsFrom(ClassOf<TSoundSlideShowObject>()))
      static_cast<TSoundSlideShowObject*>(obj)->GetThumbnailBitmap(32, 16);
    auto* playable = static_cast<TPlayableSlideShowObject*>(obj);
    playable->ComputeStartTime();
    playable->Initialize(nullptr, &player);
    if (TSlideShowObjectEventList* events = playable->GetEvents())
      for (int i = 0; i < events->GetCount(); ++i) playable->RunEventActions(&player, events->GetItem(i));
    TOwnedObject<TSlideShowObject> copy = playable->Clone();
    playable->StopPlaying();
  }
}

// The player core, headless: its own show time, a small buffer and
// background, nothing shown, every end question answered "end", and a sound
// system of its own in pull mode that no other code sees.
class TDocFuzzShowPlayer : public TSlideShowPlayer {
  BV_CLASS(TDocFuzzShowPlayer, TSlideShowPlayer)
public:
  TDocFuzzShowPlayer() {
    Buffer.SetSize(48, 36);
    Back.SetSize(48, 36);
  }
  std::int64_t GetShowTime() override { return ShowTime; }
  std::int64_t GetOwnMusicTime() override { return ShowTime; }
  void SetShowClock(std::int64_t t) override { ShowTime = t; }
  void SetMusicClock(std::int64_t t) override { ShowTime = t; }
  TBitmap32* GetBackBuffer() override { return &Buffer; }
  TBitmap32* GetBackground() override { return &Back; }
  void FlushRect(const TRect&) override {}
  std::int32_t AskContinue() override { return 1; }
  // The processor measure only times a loop: not per input.
  void MeasureCPU() override {}
  TSoundSystem* GetSoundSystem() override { return Sounds; }

  std::int64_t ShowTime = 0;
  TBitmap32 Buffer;
  TBitmap32 Back;
  static TSoundSystem* Sounds;
};
TSoundSystem* TDocFuzzShowPlayer::Sounds = nullptr;

// Shows larger than this are read, written and played per object only.
constexpr int kMaxPlayedShowObjects = 40;

// Makes a copy of a document safe to play whole: every picture, sound and
// play-list name becomes one of the target's own files (or the missing
// one), texts and captions are cut as the per-object path cuts them. False
// when the show is too large, or holds a picture whose layout lies so far
// outside the output that preparing it takes seconds.
bool MakePlayableCopy(TSlideShow* show) {
  int count = 0;
  int pictures = 0;
  for (TSlideShowObject* obj = show->GetNextObject(nullptr); obj; obj = show->GetNextObject(obj)) {
    if (++count > kMaxPlayedShowObjects) return false;
    if (obj->InheritsFrom(ClassOf<TBaseBitmapSlideShowObject>())) {
      const TDoubleRect layout = static_cast<TBaseBitmapSlideShowObject*>(obj)->GetLayoutRect();
      for (double edge : {layout.Left, layout.Top, layout.Right, layout.Bottom})
        if (!(std::abs(edge) <= 8)) return false;
      const std::string& name = ++pictures % 3 == 0 ? MissingPicture : FixturePicture;
      RenameCopy<TPicSlideShowObject>(obj, name) || RenameCopy<TExtPicSlideShowObject>(obj, name);
      if (obj->InheritsFrom(ClassOf<TPicTextSoundCompositeSlideShowObject>())) {
        auto* composite = static_cast<TPicTextSoundCompositeSlideShowObject*>(obj);
        if (composite->GetCaption().size() > kMaxPlayedCaption)
          composite->SetCaption(composite->GetCaption().substr(0, kMaxPlayedCaption));
        if (!composite->GetSoundFileName().empty()) composite->SetSoundFileName(FixtureSound);
      }
    } else if (obj->InheritsFrom(ClassOf<TTextSlideShowObject>())) {
      auto* text = static_cast<TTextSlideShowObject*>(obj);
      if (text->GetText().size() > kMaxPlayedText) text->SetText(text->GetText().substr(0, kMaxPlayedText));
    } else if (obj->InheritsFrom(ClassOf<TSoundSlideShowObject>())) {
      static_cast<TSoundSlideShowObject*>(obj)->SetFileName(FixtureSound);
    }
  }
  if (TMusicProperties* music = show->MusicProperties()) {
    TMusicPlayList* list = music->PlayList.get();
    for (int i = 0; i < list->GetCount(); ++i) list->GetItem(i)->FileName = FixtureSound;
  }
  return true;
}

// The document, as written and read back into a copy made safe, played
// whole through the player core: start, a few frames 40 ms apart, a seek to
// half its length, the next slide, a few more frames, and the stop.
void PlayShow(TFuzzDocument& doc) {
  const std::vector<std::uint8_t> written = Save(doc, "what was read does not write");
  TFuzzDocument copy;
  if (Load(copy, written.data(), written.size()) != rsComplete) return;
  if (!MakePlayableCopy(copy.Show.get())) return;
  TOwnedObject<TDocFuzzShowPlayer> player(NewObject<TDocFuzzShowPlayer>());
  player->SetSlideShow(copy.Show.get(), false);
  player->StartPlayback(false, nullptr);
  player->StartClocks(0);
  auto frames = [&player](int count) {
    for (int i = 0; i < count && !player->Closing; ++i) {
      player->IdleStep();
      player->ShowTime += 40;
    }
  };
  frames(4);
  player->GoToTime(player->TotalDuration / 2, false);
  frames(3);
  player->NextSlide(false);
  frames(3);
  player->StopPlayback();
}

// Writes the document and reads what it wrote into again, which must read
// complete and hold the same.
std::vector<std::uint8_t> WriteAndReadBack(TFuzzDocument& doc, TFuzzDocument& again, const char* writeFailure) {
  const std::vector<std::uint8_t> written = Save(doc, writeFailure);
  const std::int32_t flags = Load(again, written.data(), written.size());
  if (flags != rsComplete)
    FuzzMismatch(kTarget, ("the written document reads back with flags " + std::to_string(flags)).c_str(),
                 Describe(doc), Describe(again));
  const std::string before = Describe(doc);
  const std::string after = Describe(again);
  if (before != after) FuzzMismatch(kTarget, "the written document reads back differently", before, after);
  return written;
}

// The document must write, and what it wrote must read back complete and the
// same. A document read from written bytes is a fixed point: it writes the
// bytes it was read from. (The first document need not be: what it read
// and does not keep, such as metadata containers without data, may still be
// written once.)
void CheckRoundTrip(TFuzzDocument& doc, const char* writeFailure) {
  TFuzzDocument again;
  WriteAndReadBack(doc, again, writeFailure);
  TFuzzDocument third;
  const std::vector<std::uint8_t> written = WriteAndReadBack(again, third, "the document read back does not write");
  Check(Save(third, "the document read back twice does not write") == written,
        "the document read back writes other bytes");
}

QString ObjectListMimeType() {
  return QString::fromStdString(ClipboardFormatMimeType(ClipboardFormatRegistrationName(pcfSlideShowObjectList, 0)));
}

void CheckDocument(const std::uint8_t* data, std::size_t size) {
  TFuzzDocument doc;
  Load(doc, data, size);
  Play(doc.Show.get());
  CheckRoundTrip(doc, "what was read does not write");
  PlayShow(doc);
}

void CheckPaste(const std::uint8_t* data, std::size_t size) {
  auto* mime = new QMimeData;
  mime->setData(ObjectListMimeType(), QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
  QGuiApplication::clipboard()->setMimeData(mime);

  TFuzzDocument doc;
  auto* first = NewObject<TDocFuzzCollection>();
  first->Text = "da";
  first->CreateChildList()->Add(NewObject<TDocFuzzObject>());
  doc.Show->Objects()->Add(first);
  const std::string before = Describe(doc);
  doc.Show->Objects()->PasteFromClipboard(-1, true);
  CheckRoundTrip(doc, "the pasted objects do not write");
  if (doc.Show->UndoList()->CanUndo()) {
    Check(doc.Show->UndoList()->Undo(), "the paste cannot be undone");
    const std::string after = Describe(doc);
    if (after != before) FuzzMismatch(kTarget, "undoing the paste leaves another document", before, after);
  }
}

// --- play-list files ---

std::string DescribePlayList(TMusicPlayList* list) {
  std::string out;
  for (int i = 0; i < list->GetCount(); ++i) {
    TOwnedObject<TMemoryStream> stored(NewObject<TMemoryStream>());
    TOwnedObject<TOrvStreamWinTypes> stream(NewObject<TOrvStreamWinTypes>(stored.get(), omEmbedded));
    stream->SetFileType(MusicPlayListFileType);
    Check(list->GetItem(i)->SaveToStream(stream.get()), "a play-list item does not write");
    stream.reset();
    out += Hex(stored->Memory(), stored->GetSize()) + "\n";
  }
  return out;
}

std::vector<std::uint8_t> SavePlayList(TMusicPlayList* list, const char* failure) {
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  {
    TOwnedObject<TOrvStreamWinTypes> container(NewObject<TOrvStreamWinTypes>(memory.get(), omCreate));
    Check(list->SaveToContainer(container.get()), failure);
    container->Close();
  }
  const auto* data = static_cast<const std::uint8_t*>(memory->Memory());
  return std::vector<std::uint8_t>(data, data + memory->GetSize());
}

bool LoadPlayList(TMusicPlayList* list, const std::uint8_t* data, std::size_t size) {
  try {
    TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
    if (size > 0) memory->WriteBuffer(data, std::int64_t(size));
    memory->SetPosition(0);
    TOwnedObject<TOrvStreamWinTypes> container(NewObject<TOrvStreamWinTypes>(memory.get(), omRead));
    return list->LoadFromContainer(container.get());
  } catch (const Exception&) {
    return false;  // no container at all
  }
}

void CheckPlayList(const std::uint8_t* data, std::size_t size) {
  TOwnedObject<TMusicPlayList> list(NewObject<TMusicPlayList>());
  LoadPlayList(list.get(), data, size);
  list->GetTotalDuration();
  const std::vector<std::uint8_t> written = SavePlayList(list.get(), "a play list read does not write");
  TOwnedObject<TMusicPlayList> again(NewObject<TMusicPlayList>());
  Check(LoadPlayList(again.get(), written.data(), written.size()), "a written play list does not read back");
  const std::string before = DescribePlayList(list.get());
  const std::string after = DescribePlayList(again.get());
  if (before != after) FuzzMismatch(kTarget, "a written play list reads back differently", before, after);
  Check(SavePlayList(again.get(), "a play list read back does not write") == written,
        "a play list read back writes other bytes");
}

// --- seeds ---

TDocFuzzObject* Obj(const std::string& text, std::int32_t number, bool active = true) {
  auto* obj = NewObject<TDocFuzzObject>();
  obj->Text = text;
  obj->Number = number;
  obj->SetActive(active);
  return obj;
}

template <class T = TDocFuzzCollection>
T* Collection(const std::string& text) {
  auto* obj = NewObject<T>();
  obj->Text = text;
  return obj;
}

TDocFuzzThumbObject* Thumb(const std::string& text, const std::string& thumbnail) {
  auto* obj = NewObject<TDocFuzzThumbObject>();
  obj->Text = text;
  obj->Thumbnail = thumbnail;
  return obj;
}

// a, c[ c1, e[], d[ d1 ] ], -b, t (thumbnail), f (no child list)
void AddTree(TSlideShowObjectList* list) {
  list->Add(Obj("a.jpg", 1000));
  TDocFuzzCollection* c = Collection("c");
  list->Add(c);
  c->CreateChildList()->Add(Obj("c1", 2500));
  TDocFuzzCollection* e = Collection("e");
  c->GetChildList()->Add(e);
  e->CreateChildList();
  TDocFuzzCollection* d = Collection("d");
  c->GetChildList()->Add(d);
  d->CreateChildList()->Add(Thumb("d1", "Vorschau d1"));
  list->Add(Obj("b", 7, false));
  list->Add(Thumb("t", "Vorschau"));
  list->Add(Collection("f"));
}

TDocFuzzSettings* SettingsOf(TFuzzDocument& doc) {
  return doc.Show->PropertiesList()->FindByClass<TDocFuzzSettings>();
}

void WriteFile(const std::string& folder, const std::string& name, const std::vector<std::uint8_t>& bytes) {
  std::ofstream file(folder + "/" + name, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  Check(bool(file), "a seed cannot be written");
}

std::vector<std::uint8_t> BytesOf(TMemoryStream* memory) {
  const auto* data = static_cast<const std::uint8_t*>(memory->Memory());
  return std::vector<std::uint8_t>(data, data + memory->GetSize());
}

// The document as a file of the given version, written by the current writer.
std::vector<std::uint8_t> SaveAsVersion(TFuzzDocument& doc, std::int32_t version) {
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  TOwnedObject<TOrvStreamWinTypes> container(NewObject<TOrvStreamWinTypes>(memory.get(), omCreate));
  container->SetFileType(SlideShowFileType);
  container->SetFileVersion(version);
  Check(doc.Show->WriteSlideShow(container.get()), "a seed document does not write");
  container->Close();
  container.reset();
  return BytesOf(memory.get());
}

// The object list of a document as versions before 777 stored it: no GUID,
// and before 776 no metadata either.
void WriteOldList(TOrvStreamWinTypes* stream, TSlideShowObjectList* list, std::int32_t version) {
  stream->BeginWriteChunk(SlideShowListChunk);
  stream->WriteInteger(list->GetCount());
  stream->EndWriteChunk();
  for (int i = 0; i < list->GetCount(); ++i) {
    auto* obj = static_cast<TDocFuzzObject*>(list->Items(i));
    stream->BeginWriteChunk(SlideShowObjectChunk);
    stream->WriteString(obj->ClassName());
    if (version >= 776) obj->GetMetaData()->SaveToStream(stream);
    stream->WriteBoolean(obj->GetActive());
    obj->WriteOwnData(stream);
    stream->EndWriteChunk();
    if (TSlideShowObjectList* children = obj->GetChildList()) WriteOldList(stream, children, version);
  }
}

std::vector<std::uint8_t> SaveOld(TFuzzDocument& doc, std::int32_t version) {
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  TOwnedObject<TOrvStreamWinTypes> container(NewObject<TOrvStreamWinTypes>(memory.get(), omCreate));
  container->SetFileType(SlideShowFileType);
  container->SetFileVersion(version);
  TPropertiesList* settings = doc.Show->PropertiesList();
  for (int i = 0; i < settings->GetCount(); ++i) {
    container->BeginWriteChunk(SlideShowSettingsChunk);
    container->WriteString(settings->GetProperties(i)->ClassName());
    settings->GetProperties(i)->SaveToOrvStream(container.get());
    container->EndWriteChunk();
  }
  WriteOldList(container.get(), doc.Show->Objects(), version);
  container->Close();
  container.reset();
  return BytesOf(memory.get());
}

// The document with its thumbnail settings as older files stored them: their
// sub-chunk ends after the saver's data.
std::vector<std::uint8_t> SaveWithOlderThumbnailSettings(TFuzzDocument& doc) {
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  TOwnedObject<TOrvStreamWinTypes> container(NewObject<TOrvStreamWinTypes>(memory.get(), omCreate));
  container->SetFileType(SlideShowFileType);
  container->SetFileVersion(SlideShowFileVersion);
  TPropertiesList* settings = doc.Show->PropertiesList();
  for (int i = 0; i < settings->GetCount(); ++i) {
    TProperties* properties = settings->GetProperties(i);
    container->BeginWriteChunk(SlideShowSettingsChunk);
    container->WriteString(properties->ClassName());
    if (properties->InheritsFrom(ClassOf<TThumbnailProperties>())) {
      auto* thumbnails = static_cast<TThumbnailProperties*>(properties);
      container->WriteInteger(thumbnails->Width);
      container->WriteInteger(thumbnails->Height);
      container->BeginWriteSubChunk();
      container->WriteString(thumbnails->JpegSaver()->ClassName());
      thumbnails->JpegSaver()->SaveOptions(container.get());
      container->EndWriteSubChunk();
    } else {
      properties->SaveToOrvStream(container.get());
    }
    container->EndWriteChunk();
  }
  Check(doc.Show->Objects()->WriteList(container.get()), "a seed list does not write");
  container->Close();
  container.reset();
  return BytesOf(memory.get());
}

// The objects of a list as the clipboard holds them.
std::vector<std::uint8_t> ClipboardBytes(TSlideShowObjectList* list) {
  Check(list->CopyToClipboard(), "a seed list cannot be copied");
  const QByteArray bytes = QGuiApplication::clipboard()->mimeData()->data(ObjectListMimeType());
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

TTimeRectValue* PictureKey(std::int32_t time, double l, double t, double r, double b, std::uint8_t flag = 1) {
  auto* key = NewObject<TTimeRectValue>();
  key->Time = time;
  RelativeToRectKey(TDoubleRect{l, t, r, b}, key);
  key->KeyFlag = flag;
  return key;
}

// The picture classes with their stored data: name, alignment, draw mode,
// fill and layout; with effects a transparency curve, pan-and-zoom and
// movement paths and a transition; metadata, and a thumbnail made from the
// fixture picture.
void AddPictures(TSlideShowObjectList* list) {
  auto* plain = NewObject<TPicSlideShowObject>();
  plain->SetFileName("bilder/a.jpg");
  plain->SetAlignment(6);
  plain->SetDrawMode(3);
  plain->SetFillBackground(true);
  plain->GetPosition()->ClearKeys();
  plain->GetPosition()->AddKey(PictureKey(0, 0.1, 0.1, 0.9, 0.9));
  list->Add(plain);

  auto* effects = NewObject<TExtPicSlideShowObject>();
  effects->SetFileName("?pack.dat?1024");
  TTimeToIntegerValue* curve = effects->CreateTransparencyCurve();
  for (auto [time, value] : {std::pair{0, 0}, std::pair{800, 255}, std::pair{4000, 128}}) {
    auto* key = NewObject<TTimeIntegerValue>();
    key->Time = time;
    key->Value = value;
    curve->AddKey(key);
  }
  effects->GetPanZoomPath()->AddKey(PictureKey(2500, 0.25, 0.25, 0.75, 0.75, 0));
  effects->GetMovementPath()->AddKey(PictureKey(3000, -0.5, 0, 0.5, 1));
  if (const TClass* alpha = GetClass("TAlphablendingTransitionPlugin"))
    effects->SetTransition(CreateAs<TTransitionPlugin>(alpha));
  list->Add(effects);

  auto* thumbnailed = NewObject<TExtPicSlideShowObject>();
  thumbnailed->SetFileName(FixturePicture);
  thumbnailed->SetTransition(nullptr);
  auto* comment = NewObject<TJPEGCommentMetaDataContainer>();
  comment->SetJPEGComment(std::string("\x00\x07Strand\x00", 10));
  thumbnailed->GetMetaData()->GetContainers()->Add(Query<IInterface>(comment).get());
  list->Add(thumbnailed);
  TSlideShowThumbnailInfo info(thumbnailed);
  Check(thumbnailed->MakeThumbnail(&info), "the fixture picture makes no thumbnail");
}

// A small picture for the picture objects to load.
void WriteFixturePicture() {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("brisvue-docfuzz-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  FixturePicture = (folder / "bild.jpg").string();
  MissingPicture = (folder / "fehlt.jpg").string();
  TOwnedObject<TBitmap> picture(NewObject<TBitmap>());
  picture->SetPixelFormat(pf24bit);
  picture->SetSize(40, 30);
  for (int y = 0; y < 30; ++y) {
    std::uint8_t* row = picture->ScanLine(y);
    for (int x = 0; x < 40; ++x) {
      row[3 * x] = std::uint8_t(x * 6);
      row[3 * x + 1] = std::uint8_t(y * 8);
      row[3 * x + 2] = std::uint8_t((x ^ y) * 4);
    }
  }
  TJpegEncodeSettings settings;
  settings.Quality = 80;
  std::ofstream(FixturePicture, std::ios::binary) << EncodeJpeg(*picture, settings);
  // A quarter second of a quiet saw tone: 16-bit mono PCM at 8 kHz.
  FixtureSound = (folder / "ton.wav").string();
  std::string wave;
  auto put = [&wave](std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) wave.push_back(char((value >> (8 * i)) & 0xFF));
  };
  const std::uint32_t samples = 2000;
  wave += "RIFF";
  put(36 + samples * 2, 4);
  wave += "WAVEfmt ";
  put(16, 4);
  put(1, 2);
  put(1, 2);
  put(8000, 4);
  put(16000, 4);
  put(2, 2);
  put(16, 2);
  wave += "data";
  put(samples * 2, 4);
  for (std::uint32_t i = 0; i < samples; ++i) put(std::uint16_t((i % 80) * 100), 2);
  std::ofstream(FixtureSound, std::ios::binary) << wave;
  static std::string removeAtExit;
  removeAtExit = folder.string();
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(removeAtExit, ignored);
  });
}

TTextSlideShowObject* TextObject(const std::string& text, std::uint8_t placement) {
  auto* obj = NewObject<TTextSlideShowObject>();
  obj->SetText(text);
  obj->SetPlacementMode(placement);
  obj->SetDuration(3000);
  return obj;
}

// Text objects in every placement and style, with variables, right-to-left
// and joined scripts, line breaks, a transparency curve, a movement path and
// effects (one slot of the target's effect class, one of no known class).
void AddTexts(TSlideShowObjectList* list) {
  TTextSlideShowObject* title = TextObject("Titel %dateiname%\r\nzweite Zeile", tpmTop);
  TFont font = *title->GetFont();
  font.Name = "Times New Roman";
  font.Size = 36;
  font.Style = TFontStyles{fsBold, fsItalic};
  title->SetFont(font);
  title->SetStyle(vtsShadow);
  title->SetAlignment(vtaCenter);
  list->Add(title);

  TTextSlideShowObject* caption = TextObject(
      "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7 and Latin-Text", tpmBottom);
  caption->SetStyle(vtsEmbossed);
  caption->SetAlignment(vtaRight);
  caption->SetTextColor(0x80FFCC00);
  caption->SetEffectColor(0xFF000080);
  caption->SetAntialiased(false);
  TTimeToIntegerValue* curve = caption->CreateTransparencyCurve();
  for (auto [time, value] : {std::pair{0, 0}, std::pair{500, 255}, std::pair{2500, 0}}) {
    auto* key = NewObject<TTimeIntegerValue>();
    key->Time = time;
    key->Value = value;
    curve->AddKey(key);
  }
  list->Add(caption);

  TTextSlideShowObject* moving = TextObject("unterwegs", tpmLayoutRect);
  moving->SetLayoutRect(TDoubleRect{0.1, 0.6, 0.5, 0.8});
  moving->GetMovementPath()->AddKey(PictureKey(1500, 0.5, 0.1, 0.9, 0.3));
  moving->PathOption = 0;
  auto* effects = NewObject<TComplexVectorTextEffect>();
  effects->Name = "Einflug";
  auto* entry = NewObject<TDocFuzzTextEffect>();
  entry->Duration = 400;
  effects->EffectA.reset(entry);
  auto* exit = NewObject<TDocFuzzTextEffect>();
  exit->Duration = 600;
  effects->EffectB.reset(exit);
  moving->SetEffects(effects);
  list->Add(moving);

  list->Add(TextObject("", tpmCentered));
}

// A text object whose movement is stored in the older point form (the
// fourth sub-chunk), in a document of its own.
std::vector<std::uint8_t> SaveTextWithPointMovement(TFuzzDocument& doc) {
  TOwnedObject<TTextSlideShowObject> text(TextObject("Punkte", tpmLayoutRect));
  text->SetLayoutRect(TDoubleRect{0.2, 0.2, 0.6, 0.4});
  TOwnedObject<TTimeToVector2DValue> points(NewObject<TTimeToVector2DValue>());
  for (auto [time, x] : {std::pair{0, 200000}, std::pair{1200, 700000}}) {
    auto* point = NewObject<TTimeVector2DValue>();
    point->Time = time;
    point->X = x;
    point->Y = 400000;
    points->AddKey(point);
  }
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  TOwnedObject<TOrvStreamWinTypes> container(NewObject<TOrvStreamWinTypes>(memory.get(), omCreate));
  container->SetFileType(SlideShowFileType);
  container->SetFileVersion(SlideShowFileVersion);
  TPropertiesList* settings = doc.Show->PropertiesList();
  for (int i = 0; i < settings->GetCount(); ++i) {
    container->BeginWriteChunk(SlideShowSettingsChunk);
    container->WriteString(settings->GetProperties(i)->ClassName());
    settings->GetProperties(i)->SaveToOrvStream(container.get());
    container->EndWriteChunk();
  }
  container->BeginWriteChunk(SlideShowListChunk);
  container->WriteInteger(1);
  container->EndWriteChunk();
  container->BeginWriteChunk(SlideShowObjectChunk);
  container->WriteString(text->ClassName());
  Check(text->TBaseSimpleTextSlideShowObject::WriteData(container.get()), "a seed text does not write");
  for (int chunk = 1; chunk <= 5; ++chunk) {
    container->BeginWriteSubChunk();
    if (chunk == 4) Check(points->SaveToStream(container.get()), "a seed point curve does not write");
    container->EndWriteSubChunk();
  }
  container->EndWriteChunk();
  container->Close();
  container.reset();
  return BytesOf(memory.get());
}

// Picture-text-sound objects: every caption placement, a sound, a caption
// reaching outside its picture, a hidden caption and no transition.
void AddComposites(TSlideShowObjectList* list) {
  const char* captions[] = {"Ganz %dateiname%", "Mitte\r\nzweite Zeile", "Unten",
                            "Im Rechteck \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d", "Unter dem Bild"};
  for (std::uint8_t placement = cpWholeOutput; placement <= cpBelowPicture; ++placement) {
    auto* composite = NewObject<TPicTextSoundCompositeSlideShowObject>();
    composite->SetFileName(placement % 2 == 0 ? "bilder/a.jpg" : FixturePicture);
    composite->SetCaption(captions[placement]);
    composite->SetCaptionPlacement(placement);
    composite->SetPosition(TDoubleRect{0.2, 0.1, 0.8, 0.6});
    composite->SetFillBackground(placement % 2 == 0);
    list->Add(composite);
  }
  auto* sounding = static_cast<TPicTextSoundCompositeSlideShowObject*>(list->Items(list->GetCount() - 2));
  sounding->SetCaptionRect(TDoubleRect{0.6, 0.7, 0.95, 0.95});
  sounding->SetSoundFileName("musik/ton.wav");
  sounding->SoundLength = 7500;
  sounding->UseSoundLength = false;
  sounding->Volume = 180;
  sounding->EndMode = 2;
  sounding->FadeOutTime = 600;
  TFont font = *sounding->GetFont();
  font.Name = "Courier New";
  font.Size = 28;
  sounding->SetCaptionFont(font);
  sounding->SetCaptionStyle(vtsEmbossed);
  sounding->SetCaptionAlignment(vtaCenter);
  sounding->SetCaptionTextColor(0xFFFFCC00);
  sounding->SetCaptionAntialiased(false);
  auto* hidden = NewObject<TPicTextSoundCompositeSlideShowObject>();
  hidden->SetFileName(FixturePicture);
  hidden->SetCaption("versteckt");
  hidden->SetShowCaption(false);
  hidden->SetTransition(nullptr);
  hidden->DuckMusic = false;
  list->Add(hidden);
}

TOwnedObject<TSoundWaveData> SeedWave(std::int32_t count, std::int32_t totalMs) {
  TOwnedObject<TSoundWaveData> wave(NewObject<TSoundWaveData>());
  wave->SetSize(count);
  wave->SetTotalMs(totalMs);
  for (std::int32_t i = 0; i < count; ++i) wave->SetPeak(i, std::int8_t((i * 37) % 256 - 128));
  return wave;
}

TTimeToIntegerValue* SeedVolumeLine(TTimeToIntegerValue* curve) {
  for (auto [time, value] : {std::pair{0, 255}, std::pair{1500, 80}, std::pair{4000, 200}}) {
    auto* key = NewObject<TTimeIntegerValue>();
    key->Time = time;
    key->Value = value;
    curve->AddKey(key);
  }
  return curve;
}

TFadeSoundAction* SeedFade(std::uint8_t target, std::int32_t volume, std::int32_t duration) {
  auto* action = NewObject<TFadeSoundAction>();
  action->Settings()->Target = target;
  action->Settings()->Volume = volume;
  action->Settings()->Duration = duration;
  return action;
}

// Background music away from the defaults, with a play list of a file and a
// web address; sound objects with and without ducking, a volume line and a
// waveform; a placeholder; sound fades of every target on their events.
void AddSounds(TFuzzDocument& doc) {
  TMusicProperties* music = doc.Show->MusicProperties();
  Check(music != nullptr, "a new document lacks music settings");
  music->EndFadeTime = 1500;
  music->LoopPlayList = false;
  music->MusicVolume = 200;
  music->MusicClock = true;
  music->DuckFadeTime = 250;
  music->DuckVolume = 60;
  music->OwnSoundLists = true;
  auto* song = NewObject<TMusicPlayListItem>();
  song->FileName = "musik/lied.mp3";
  song->Volume = 180;
  song->StartPosition = 1000;
  song->EndPosition = 20000;
  song->FadeIn = 500;
  song->FadeOut = 800;
  song->Gap = 0;
  song->Length = 30000;
  song->Delay = 200;
  SeedVolumeLine(song->CreateVolumeCurve());
  song->GetThumbnail()->SetWaveData(SeedWave(40, 30000).release());
  music->PlayList->Add(song);
  auto* radio = NewObject<TMusicPlayListItem>();
  radio->FileName = "https://radio.example/strom.ogg";
  radio->Length = -1;
  music->PlayList->Add(radio);

  TSlideShowObjectList* list = doc.Show->Objects();
  auto* sound = NewObject<TSoundSlideShowObject>();
  sound->FileName = "klang.wav";
  sound->SoundLength = 10000;
  sound->StartPosition = 2000;
  sound->UseSoundLength = false;
  sound->Volume = 200;
  sound->EndMode = 0;
  sound->FadeOutTime = 700;
  sound->SetDuration(6000);
  SeedVolumeLine(sound->CreateVolumeCurve());
  sound->SoundThumbnail()->SetWaveData(SeedWave(120, 10000).release());
  auto* started = NewObject<TSlideShowObjectEventObjectStarted>();
  started->CreateActions()->Add(SeedFade(0, 100, 500));
  started->CreateActions()->Add(SeedFade(3, 255, 0));
  sound->CreateEvents()->Add(started);
  list->Add(sound);

  auto* midi = NewObject<TSoundSlideShowObject>();
  midi->FileName = "/musik/stück.mid";
  midi->DuckMusic = false;
  midi->EndMode = 2;
  list->Add(midi);

  auto* dummy = NewObject<TDummySlideShowObject>();
  dummy->Title = "Pause";
  dummy->SetDuration(2500);
  auto* timer = NewObject<TSlideShowObjectEventTimer>();
  timer->CreateActions()->Add(SeedFade(1, 40, 1000));
  timer->CreateActions()->Add(SeedFade(2, 0, 3000));
  dummy->CreateEvents()->Add(timer);
  list->Add(dummy);
}

void WriteSeeds(const std::string& folder) {
  {
    TFuzzDocument doc;
    AddComposites(doc.Show->Objects());
    WriteFile(folder, "composites.qelt", Save(doc, "a seed document does not write"));
    WriteFile(folder, "composites-version-777.qelt", SaveAsVersion(doc, 777));
    WriteFile(folder, "list-composites.qelk", ClipboardBytes(doc.Show->Objects()));
  }
  {
    TFuzzDocument doc;
    AddSounds(doc);
    WriteFile(folder, "sounds.qelt", Save(doc, "a seed document does not write"));
    WriteFile(folder, "sounds-version-772.qelt", SaveAsVersion(doc, 772));
    WriteFile(folder, "sounds-version-771.qelt", SaveAsVersion(doc, 771));
    WriteFile(folder, "list-sounds.qelk", ClipboardBytes(doc.Show->Objects()));
    WriteFile(folder, "play-list-file.bin",
              SavePlayList(doc.Show->MusicProperties()->PlayList.get(), "a seed play list does not write"));
  }
  {
    TFuzzDocument doc;
    AddTexts(doc.Show->Objects());
    WriteFile(folder, "texts.qelt", Save(doc, "a seed document does not write"));
    WriteFile(folder, "texts-version-777.qelt", SaveAsVersion(doc, 777));
    WriteFile(folder, "list-texts.qelk", ClipboardBytes(doc.Show->Objects()));
  }
  {
    TFuzzDocument doc;
    WriteFile(folder, "text-point-movement.qelt", SaveTextWithPointMovement(doc));
  }
  {
    TFuzzDocument doc;
    AddPictures(doc.Show->Objects());
    WriteFile(folder, "pictures.qelt", Save(doc, "a seed document does not write"));
    WriteFile(folder, "list-pictures.qelk", ClipboardBytes(doc.Show->Objects()));
  }
  {
    // The repository view's document: pictures under absolute names (one
    // gone), the first with its thumbnail, at the repository's size.
    TFuzzDocument doc;
    doc.Show->ThumbnailProperties()->SetThumbnailWidth(96);
    doc.Show->ThumbnailProperties()->SetThumbnailHeight(72);
    for (const std::string& name : {FixturePicture, MissingPicture}) {
      auto* picture = NewObject<TPicSlideShowObject>();
      picture->SetFileName(name);
      doc.Show->Objects()->Add(picture);
    }
    auto* first = static_cast<TPicSlideShowObject*>(doc.Show->Objects()->First());
    TSlideShowThumbnailInfo info(first);
    Check(first->MakeThumbnail(&info), "the fixture picture makes no thumbnail");
    WriteFile(folder, "repository.qelt", Save(doc, "the repository seed does not write"));
  }
  {
    TFuzzDocument doc;
    WriteFile(folder, "empty.qelt", Save(doc, "the empty document does not write"));
  }
  {
    TFuzzDocument doc;
    AddTree(doc.Show->Objects());
    WriteFile(folder, "nested.qelt", Save(doc, "a seed document does not write"));
    WriteFile(folder, "version-777.qelt", SaveAsVersion(doc, 777));
    WriteFile(folder, "version-779.qelt", SaveAsVersion(doc, 779));
    WriteFile(folder, "version-776.qelt", SaveOld(doc, 776));
    WriteFile(folder, "version-775.qelt", SaveOld(doc, 775));
    WriteFile(folder, "list-nested.qelk", ClipboardBytes(doc.Show->Objects()));
  }
  {
    TFuzzDocument doc;
    TDocFuzzSettings* settings = SettingsOf(doc);
    settings->Number = 42;
    settings->Text = "Einstellung";
    settings->Flag = true;
    doc.Show->Objects()->Add(Obj("x", 1));
    WriteFile(folder, "settings.qelt", Save(doc, "a seed document does not write"));
  }
  {
    TFuzzDocument doc;
    doc.Show->Objects()->Add(Thumb("t", "Vorschau"));
    doc.ViewStates.push_back("Ansicht");
    auto* kept = NewObject<TMemoryStream>();
    kept->WriteBuffer("behalten", 8);
    doc.Show->ExtraData()->Add(kept, 4711);
    WriteFile(folder, "extra-data.qelt", Save(doc, "a seed document does not write"));
  }
  {
    TFuzzDocument doc;
    doc.Show->Objects()->Add(Obj("vorher", 1));
    TDocFuzzStranger* stranger = Collection<TDocFuzzStranger>("fremd");
    stranger->CreateChildList()->Add(Obj("kind", 2));
    doc.Show->Objects()->Add(stranger);
    doc.Show->Objects()->Add(Obj("nachher", 3));
    WriteFile(folder, "unknown-class.qelt", Save(doc, "a seed document does not write"));
    WriteFile(folder, "list-unknown-class.qelk", ClipboardBytes(doc.Show->Objects()));
  }
  {
    TFuzzDocument doc;
    TDocFuzzObject* obj = Obj("bild.jpg", 5);
    auto* comment = NewObject<TJPEGCommentMetaDataContainer>();
    comment->SetJPEGComment(std::string("\x00\x0bKommentar\x00", 12));
    obj->GetMetaData()->GetContainers()->Add(Query<IInterface>(comment).get());
    doc.Show->Objects()->Add(obj);
    doc.Show->Objects()->Add(Collection("leer"));
    WriteFile(folder, "metadata-no-thumbnail.qelt", Save(doc, "a seed document does not write"));
  }
  {
    TFuzzDocument doc;
    auto* parallel = NewObject<TDocFuzzParallel>();
    doc.Show->Objects()->Add(parallel);
    auto* staged = NewObject<TDocFuzzStaged>();
    staged->SetDuration(1000);
    staged->SetStartOffset(30);
    staged->SetKeywords("Urlaub");
    parallel->CreateChildList()->Add(staged);
    auto* event = NewObject<TDocFuzzEvent>();
    event->CreateActions()->Add(NewObject<TDocFuzzAction>());
    event->CreateActions()->Add(NewObject<TDocFuzzPlainAction>());
    staged->CreateEvents()->Add(event);
    staged->GetEvents()->Add(NewObject<TSlideShowObjectEventObjectStarted>());
    staged->GetEvents()->Add(NewObject<TSlideShowObjectEventTimer>());
    auto* untimed = NewObject<TDocFuzzUntimed>();
    doc.Show->Objects()->Add(untimed);
    untimed->CreateChildList()->Add(NewObject<TVisibleSlideShowObject>());
    auto* finished = NewObject<TSlideShowObjectEventObjectFinished>();
    finished->CreateActions()->Add(NewObject<TDocFuzzPlainAction>());
    auto* visible = NewObject<TDocFuzzStaged>();
    visible->CreateEvents()->Add(finished);
    untimed->GetChildList()->Add(visible);
    auto* folderObject = NewObject<TFolderSlideShowObject>();
    folderObject->FolderPath = "C:\\Bilder\\Urlaub\\";
    doc.Show->Objects()->Add(folderObject);
    auto* root = NewObject<TRootFolderSlideShowObject>();
    root->FolderPath = "/home/bilder";
    root->FolderCaption = "..";
    doc.Show->Objects()->Add(root);
    doc.Show->Objects()->Add(NewObject<TPlayableSlideShowObject>());
    WriteFile(folder, "playable.qelt", Save(doc, "a seed document does not write"));
    WriteFile(folder, "list-playable.qelk", ClipboardBytes(doc.Show->Objects()));
  }
  {
    // Every standard settings object away from its defaults.
    TFuzzDocument doc;
    TSlideShow* show = doc.Show.get();
    TSlideShowProperties* general = show->SlideShowProperties();
    Check(general && show->InfoProperties() && show->ThumbnailProperties() && show->LogoProperties(),
          "a new document lacks standard settings");
    general->DefaultDuration = 3500;
    general->QualityMode = 5;
    general->CustomResampler = srLanczos;
    general->FastResampler = srLinear;
    general->EndAction = 2;
    general->EndFlag = false;
    general->AspectX = 16;
    general->AspectY = 9;
    general->Shuffle = true;
    general->NoTransitions = true;
    general->Transitions = {ClassOf<TRandomTransitionPlugin>()};
    if (const TClass* alpha = GetClass("TAlphablendingTransitionPlugin")) general->Transitions.push_back(alpha);
    general->PlayerClass = ClassOf<TDocFuzzPlayerPlugin>();
    if (auto* bar = show->PropertiesList()->FindByClass<TStandardSlideShowPlayerProperties>()) {
      bar->NavigationMode = 3;
      bar->BarOverPicture = false;
      bar->ShowBarInMode3 = true;
      bar->Buttons = 21;
      bar->ClickNavigation = true;
      bar->StartPaused = true;
      bar->InitialDueOnly = true;
      bar->DisplayWidth = 1024;
    }
    show->SetInfoText0("Titel");
    show->SetInfoText1("Autor");
    show->SetInfoText2("Ort");
    show->SetInfoText3("Jahr");
    auto* info = NewObject<TMemoryStream>();
    info->WriteBuffer("Info-Daten", 10);
    show->InfoProperties()->SetInfoData(info);
    TThumbnailProperties* thumbnails = show->ThumbnailProperties();
    thumbnails->Expert = true;
    thumbnails->SetThumbnailWidth(200);
    thumbnails->SetThumbnailHeight(150);
    thumbnails->Size = 160;
    thumbnails->RatioX = 16;
    thumbnails->RatioY = 9;
    thumbnails->KeepRatio = false;
    thumbnails->JpegSaver()->SetQuality(65);
    TSlideShowLogoProperties* logo = show->LogoProperties();
    logo->LogoKind = lkFile;
    logo->LogoFileName = "logo.png";
    logo->LogoDuration = 2500;
    logo->LogoFlag1 = false;
    show->Objects()->Add(Obj("x", 1));
    WriteFile(folder, "standard-settings.qelt", Save(doc, "a seed document does not write"));
    WriteFile(folder, "older-thumbnail-settings.qelt", SaveWithOlderThumbnailSettings(doc));
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetUpSlideshowForFuzzing("SlideShowDocumentFuzzer");
  if (GetClass("TSlideShowProperties") == nullptr) RegisterSlideShowSettingsClasses();
  if (GetClass("TSlideShowPlayer") == nullptr) RegisterClass(ClassOf<TSlideShowPlayer>());
  PluginRegistry->RegisterPlugin(ClassOf<TDocFuzzPlayerPlugin>());
  PluginRegistry->RegisterPlugin(ClassOf<TDocFuzzPlayerSettingsProvider>());
  PluginRegistry->RegisterPlugin(ClassOf<TDocFuzzObject>());
  PluginRegistry->RegisterPlugin(ClassOf<TDocFuzzSettingsProvider>());
  // Known only to the class registry.
  RegisterClass(ClassOf<TDocFuzzCollection>());
  RegisterClass(ClassOf<TDocFuzzThumbObject>());
  PluginRegistry->RegisterPlugin(ClassOf<TDocFuzzAction>());
  PluginRegistry->RegisterPlugin(ClassOf<TDocFuzzPlainAction>());
  PluginRegistry->RegisterPlugin(ClassOf<TDocFuzzEvent>());
  RegisterClass(ClassOf<TDocFuzzTextEffect>());
  const TClass* byName[] = {ClassOf<TDocFuzzStaged>(),  ClassOf<TDocFuzzPlayableCollection>(),
                            ClassOf<TDocFuzzParallel>(), ClassOf<TDocFuzzUntimed>(),
                            ClassOf<TPlayableSlideShowObject>(), ClassOf<TVisibleSlideShowObject>()};
  for (const TClass* cls : byName) RegisterClass(cls);
  WriteFixturePicture();
  TDocFuzzShowPlayer::Sounds =
      CreateSoundSystemInstance(false, false, 13, 32, DefaultSoundLibraryPath(), 8000, false, true, true);
  {
    // The fonts load with the first text drawn (the placeholder's, a text
    // object's in three scripts): here, not inside a run, where they would
    // count as leaked.
    TOwnedObject<TPicSlideShowObject> warmUp(NewObject<TPicSlideShowObject>());
    PlayPicture(warmUp.get(), true);
    TOwnedObject<TTextSlideShowObject> text(
        TextObject("Anlauf \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7", tpmTop));
    PlayText(text.get(), true);
  }
  if (const char* folder = std::getenv("BRISVUE_WRITE_SEEDS")) {
    WriteSeeds(folder);
    std::exit(0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CheckDocument(data, size);
  CheckPaste(data, size);
  CheckPlayList(data, size);
  return 0;
}

#pragma once
// Writes slideshow files of the older generation from their byte layout,
// over our own container writer (file type 1281, a version below 768), for
// the import's tests and the fuzz target's seeds. Only tests write this form.
//
// Chunks: 256 settings (versions 512 and up may add a longer part), 257 the
// picture list, 258 the details of every picture, 261 a transition by its
// old name, 274 and 275 the info texts and data. Each writer can also make
// the damaged forms the tests need: a count other than the entries written,
// a chunk whose stored length is shorter than its data.

#include "framework/OrvStreamWinTypes.h"
#include "framework/vcl/Font.h"
#include "framework/vcl/MemoryStream.h"
#include "framework/vcl/OwnedObject.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace oldshow {

struct TOldSettings {
  std::int32_t DefaultDuration = 4000;
  bool Shuffle = true;
  bool FullScreen = false;
  bool BarFromStart = true;
  bool MusicEnabled = false;
  std::string MusicFiles = "C:\\Musik\\eins.mp3\r\n\r\nzwei.ogg\r\n";
  bool LoopPlayList = false;
  bool Transitions = false;
  // From version 512 on, when LongPart is set.
  bool LongPart = true;
  std::string LogoFileName = "logo.png";
  std::uint8_t LogoKind = 2;
  bool AutoStart = false;
  std::uint8_t EndChoice = 5;
  std::int32_t LogoDuration = 2500;
  std::int32_t ThumbnailWidth = 160;
  std::int32_t ThumbnailHeight = 120;
  bool EndFlag = false;
};

struct TOldPicture {
  std::string FileName = "bild.jpg";
  std::string Caption = "Am Strand";
  bool Active = true;
  bool ScaleToLayout = true;
  bool KeepAspect = false;
  bool ShowCaption = true;
  TColor Background = 0x00336699;
};

struct TOldDetails {
  std::uint8_t CaptionAlignment = 1;
  std::uint8_t CaptionMode = 5;
  std::array<long double, 4> CaptionRect{0.1L, 0.7L, 0.9L, 0.95L};
  std::uint8_t CaptionStyle = 2;
  TColor EffectColor = 0x00112233;
  std::optional<TFont> Font = [] {
    TFont font;
    font.Name = "Times New Roman";
    font.Size = 18;
    font.Style = TFontStyles{fsBold};
    font.Color = 0x00FF8000;
    return font;
  }();
  std::int32_t Duration = 7000;
  std::int32_t TransitionIndex = 6;
  std::string Keywords = "Urlaub;Meer";
  std::string SoundFile = "welle.wav";
  std::uint8_t SoundMode = 0;
  std::uint8_t PictureAlignment = 3;
  std::array<long double, 4> PictureRect{0.0L, 0.0L, 0.5L, 0.6L};
  std::uint8_t AutoPosition = 0;
};

class TOldSlideShowWriter {
public:
  explicit TOldSlideShowWriter(std::int32_t version, std::int32_t fileType = 1281)
      : FVersion(version), FMemory(NewObject<TMemoryStream>()),
        FStream(NewObject<TOrvStreamWinTypes>(FMemory.get(), omCreate)) {
    FStream->SetFileType(fileType);
    FStream->SetFileVersion(version);
  }

  std::int32_t Version() const { return FVersion; }

  // A chunk of the id whose data payload writes; its stored length is cut
  // bytes shorter than what was written.
  TOldSlideShowWriter& Chunk(std::int32_t id, const std::function<void(TOrvStreamWinTypes*)>& payload,
                             std::int32_t cut = 0) {
    const std::int64_t start = FStream->WriteChunkPlaceholder();
    payload(FStream.get());
    const std::int64_t length = FStream->DistanceFrom(start);
    const std::int64_t end = FStream->GetPosition();
    FStream->Seek(start);
    FStream->WriteChunkHeader(id, length - cut);
    FStream->IncChunkCount();
    FStream->Seek(end);
    return *this;
  }

  TOldSlideShowWriter& Settings(const TOldSettings& s) {
    return Chunk(256, [&](TOrvStreamWinTypes* w) {
      w->WriteInteger(s.DefaultDuration);
      w->WriteBoolean(s.Shuffle);
      w->WriteBoolean(true);
      w->WriteBoolean(false);
      w->WriteBoolean(s.FullScreen);
      w->WriteBoolean(s.BarFromStart);
      w->WriteBoolean(true);
      w->WriteBoolean(s.MusicEnabled);
      w->WriteString(s.MusicFiles);
      w->WriteBoolean(s.LoopPlayList);
      w->WriteBoolean(s.Transitions);
      if (FVersion <= 511 || !s.LongPart) return;
      w->WriteInteger(3);
      w->WriteBuffer("abc", 3);
      for (int i = 0; i < 3; ++i) w->WriteBoolean(true);
      w->WriteString(s.LogoFileName);
      w->WriteByte(s.LogoKind);
      w->WriteBoolean(s.AutoStart);
      w->WriteByte(s.EndChoice);
      w->WriteBoolean(true);
      w->WriteInteger(s.LogoDuration);
      w->WriteInteger(s.ThumbnailWidth);
      w->WriteInteger(s.ThumbnailHeight);
      w->WriteBoolean(s.EndFlag);
      w->WriteBoolean(true);
      w->WriteInteger(11);
      w->WriteInteger(22);
      w->WriteBoolean(true);
    });
  }

  TOldSlideShowWriter& Pictures(const std::vector<TOldPicture>& pictures, std::optional<std::int32_t> count = {},
                                std::int32_t cut = 0) {
    return Chunk(
        257,
        [&](TOrvStreamWinTypes* w) {
          w->WriteInteger(count.value_or(std::int32_t(pictures.size())));
          for (const TOldPicture& p : pictures) {
            w->WriteString(p.FileName);
            w->WriteString(p.Caption);
            w->WriteBoolean(p.Active);
            w->WriteBoolean(p.ScaleToLayout);
            w->WriteBoolean(p.KeepAspect);
            w->WriteBoolean(true);
            w->WriteBoolean(p.ShowCaption);
            w->WriteColor(p.Background);
          }
        },
        cut);
  }

  TOldSlideShowWriter& Details(const std::vector<TOldDetails>& details, std::optional<std::int32_t> count = {},
                               std::int32_t cut = 0) {
    return Chunk(
        258,
        [&](TOrvStreamWinTypes* w) {
          w->WriteInteger(count.value_or(std::int32_t(details.size())));
          for (const TOldDetails& d : details) {
            w->WriteByte(d.CaptionAlignment);
            w->WriteByte(d.CaptionMode);
            for (long double edge : d.CaptionRect) w->WriteExtended(edge);
            w->WriteByte(d.CaptionStyle);
            w->WriteColor(d.EffectColor);
            w->WriteColor(0x00ABCDEF);
            w->WriteFont(d.Font ? &*d.Font : nullptr);
            w->WriteInteger(77);
            w->WriteInteger(d.Duration);
            w->WriteInteger(d.TransitionIndex);
            w->WriteString(d.Keywords);
            w->WriteString(d.SoundFile);
            w->WriteByte(d.SoundMode);
            w->WriteBoolean(true);
            w->WriteBoolean(false);
            w->WriteByte(d.PictureAlignment);
            for (long double edge : d.PictureRect) w->WriteExtended(edge);
            w->WriteByte(d.AutoPosition);
          }
        },
        cut);
  }

  TOldSlideShowWriter& Transition(std::int32_t index, const std::string& name) {
    return Chunk(261, [&](TOrvStreamWinTypes* w) {
      w->WriteInteger(index);
      w->WriteString(name);
    });
  }

  // Chunk 274 with size stored as given and data written as given.
  TOldSlideShowWriter& Info(const std::string& text1, const std::string& text2, std::int32_t size,
                            const std::string& data) {
    return Chunk(274, [&](TOrvStreamWinTypes* w) {
      w->WriteString(text1);
      w->WriteString(text2);
      w->WriteInteger(99);
      w->WriteInteger(size);
      w->WriteBuffer(data.data(), std::int64_t(data.size()));
    });
  }

  TOldSlideShowWriter& Info3(const std::string& text3) {
    return Chunk(275, [&](TOrvStreamWinTypes* w) { w->WriteString(text3); });
  }

  // The finished file's bytes (the writer is done afterwards).
  std::string Bytes() {
    if (!FClosed) {
      FStream->Close();
      FClosed = true;
    }
    return std::string(static_cast<const char*>(FMemory->Memory()), std::size_t(FMemory->GetSize()));
  }

  // Writes the bytes (cut to keep bytes when given) into the file.
  std::string SaveTo(const std::string& fileName, std::optional<std::size_t> keep = {}) {
    std::string bytes = Bytes();
    if (keep) bytes.resize(*keep);
    std::ofstream(fileName, std::ios::binary) << bytes;
    return fileName;
  }

private:
  std::int32_t FVersion;
  TOwnedObject<TMemoryStream> FMemory;
  TOwnedObject<TOrvStreamWinTypes> FStream;
  bool FClosed = false;
};

// The golden file of a version: settings, two pictures with their details,
// a transition by name, the info chunks, and a chunk of an unknown id that
// the import skips. Without longPart the settings end after the transitions
// switch in every version.
inline TOldSlideShowWriter& WriteGoldenOldSlideShow(TOldSlideShowWriter& writer, bool longPart = true) {
  TOldPicture second;
  second.FileName = "C:\\Bilder\\zwei.png";
  second.Caption = "Zweites Bild";
  second.Active = false;
  second.ScaleToLayout = false;
  second.KeepAspect = true;
  second.ShowCaption = false;
  second.Background = 0xFF00000F;  // the button face, a system colour
  TOldDetails secondDetails;
  secondDetails.CaptionAlignment = 2;
  secondDetails.CaptionMode = 1;
  secondDetails.CaptionStyle = 3;
  secondDetails.EffectColor = 0xFF000008;  // window text
  secondDetails.Font->Color = 0xFF000005;  // window
  secondDetails.Duration = 3000;
  secondDetails.TransitionIndex = 31;
  secondDetails.Keywords.clear();
  secondDetails.SoundFile.clear();
  secondDetails.SoundMode = 2;
  secondDetails.PictureAlignment = 4;
  secondDetails.PictureRect = {0.0L, 0.0L, 0.5L, 0.5L};
  secondDetails.AutoPosition = 1;
  TOldSettings settings;
  settings.LongPart = longPart;
  writer.Settings(settings)
      .Pictures({TOldPicture{}, second})
      .Chunk(300, [](TOrvStreamWinTypes* w) { w->WriteInteger(-5); })
      .Details({TOldDetails{}, secondDetails})
      .Transition(0, "ttpboxradartransition")
      .Info("Titel", "Autor", 4, "DATA")
      .Info3("Dritter Text");
  return writer;
}

}  // namespace oldshow

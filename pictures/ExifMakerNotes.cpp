/*
 * Decodes a camera maker's note in two steps: it settles where the directory stands and how it is
 * read, then turns each entry with a usable row into a tag. The layout follows from the camera
 * make and, for Nikon and Casio, also from the note's first bytes. TImageInfo supplies the bytes,
 * byte order, make, model and EXIF version and receives the tags, so those fields have to be
 * filled before ReadMSData runs. Canon's number lists are also split into one tag per labelled
 * item.
 */
#include "pictures/ExifMakerNotes.h"

#include <charconv>
#include <iterator>

#include "pictures/ExifFormat.h"
#include "pictures/ExifImageInfo.h"
#include "pictures/ExifMakerNoteTables.h"
#include "platform/StringConv.h"

namespace {

// Where a maker's directory stands and how it is read.
struct TNoteLayout {
  const TTagTable* Table = nullptr;
  std::size_t Start = 0;  // the directory's first byte, from the start of the note
  // The image's TIFF base for most makers, the note's start for Fujifilm, and byte 10 of the note
  // for Nikon notes with their own header.
  std::size_t Base = 0;   // block position value offsets count from
  bool Motorola = false;
};

// A labelled item of a Canon value list.
struct TItemLabel {
  // An item's position in the value list, or the function number in kCustomFunctions.
  int Number;
  const char* Label;
  const char* DecodeList;
};

// 65535 is -1 as an unsigned 16-bit number, so the keys stand for -1, 0 and 1.
constexpr const char* kLowNormalHigh = "65535:Low,0:Normal,1:High";

constexpr TItemLabel kCameraSettings[] = {
    {1, "Macro mode", "1:Macro,2:Normal"},
    {2, "Self Timer", nullptr},
    {3, "Compression Rate", "0:SuperFine,1:Fine,2:Normal,3:Basic,5:SuperFine"},
    {4, "Flash Mode", "0:Not fired,1:Auto,2:On,3:Red-eye,4:Slow sync,5:Auto+red-eye,6:On+red eye,16:External flash"},
    {5, "Drive Mode", "0:Single,1:Continuous"},
    {7, "Focus Mode", "0:One-Shot,1:AI Servo,2:AI Focus,3:MF,4:Single,5:Continuous,6:MF"},
    {10, "Image Size", "0:Large,1:Medium,2:Small,4:5MPixel,5:2 MPixel,6:1.5 MPixel"},
    {11, "Easy Shoot",
     "0:Full Auto,1:Manual,2:Landscape,3:Fast Shutter,4:Slow Shutter,5:Night,6:B&W,7:Sepia,8:Portrait,9:Sports,"
     "10:Macro/Close-Up,11:Pan Focus"},
    {13, "Contrast", kLowNormalHigh},
    {14, "Saturation", kLowNormalHigh},
    {15, "Sharpness", kLowNormalHigh},
    {16, "CCD ISO", "0:Not used,15:auto,16:50,17:100,18:200,19:400"},
    {17, "Metering Mode", kLowNormalHigh},
    {19, "AF Point", kLowNormalHigh},
    {20, "Exposure Mode", kLowNormalHigh},
    {24, "Long focal", nullptr},
    {25, "Short focal", nullptr},
    {26, "Focal Units", nullptr},
    {29, "Flash Details", nullptr},
    {32, "Focus Mode", kLowNormalHigh},
};

// The flash bias counts 32 to one EV, with 12 and 20 for the thirds. Negative values appear as
// unsigned 16-bit numbers: 65472 is 65536 - 64, so -64 / 32 gives -2 EV.
constexpr TItemLabel kShotInformation[] = {
    {7, "White balance", "0:Auto,1:Sunny,2:Cloudy,3:Tungsten,4:Flourescent,5:Flash,6:Custom"},
    {9, "Sequence Number", nullptr},
    {11, "OpticalZoom Step", nullptr},
    {14, "AF point", nullptr},
    {15, "Flash bias",
     "65472:-2 EV,65484:-1.67 EV,65488:-1.50 EV,65492:-1.33 EV,65504:-1 EV,65516:-0.67 EV,65520:-0.50 EV,"
     "65524:-0.33 EV,0:0 EV,12:0.33 EV,16:0.50 EV,20:0.67 EV,32:1 EV,44:1.33 EV,48:1.50 EV,52:1.67 EV,64:2 EV"},
    {19, "Distance", nullptr},
};

// Custom functions 1..15, by the high byte of an item.
constexpr TItemLabel kCustomFunctions[] = {
    {1, "Noise Reduction", "0: Off,1: On"},
    {2, "Shutter AE Lock Button", "0:AF/AE lock,1:AE lock/AF,2:AF/AF lock,3:AE+release/AE+AF"},
    {3, "Mirror Lockup", "0:Disable,1:Enable"},
    {4, "Exposure Level", "0:1/2 stop,1:1/3 stop"},
    {5, "AF Assist", "0:On (auto),1:Off"},
    {6, "AV Shutter Speed", "0:Automatic,1: 1/200 (fixed)"},
    {7, "AEB Sequence", "0:0, -, + / Enabled1: 0, -, + / Disabled,2: -, 0, + / Enabled,3: -, 0, + / Disabled"},
    {8, "Shutter Sync", "0:1st-curtain sync,1: 2nd-curtain sync"},
    {9, "Lens AF Button", "0:AF stop,1:Operate AF,2:Lock AE and start timer"},
    {10, "Fill Flash Reduction", "0:Enable,1:Disable"},
    {11, "Menu Return", "0:Top,1:Previous (volatile),2:Previous"},
    {12, "Set Button", "0:Not assigned,1:Change quality,2:Change ISO speed,3:Select parameters"},
    {13, "Sensor Cleaning", "0:Disable,1:Enable"},
    {14, "Superimposed Display", "0: On,1: Off"},
    {15, "Shutter Release w/o CF Card", "0:Enable,1:Disable"},
};

// StrToIntDef(text, 0).
std::int64_t ItemNumber(const std::string& text) {
  std::int64_t value = 0;
  // from_chars takes no leading blank or plus sign, and the whole text must be used up; "12 ", an
  // empty text and an overflowing number all give 0.
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return result.ec == std::errc() && result.ptr == text.data() + text.size() ? value : 0;
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// An item with a decode list counts from 0 and shows its list entry; one
// without counts from 1 and shows as it is.
std::string LabelledItem(const std::vector<std::string>& items, const TItemLabel& label) {
  if (label.DecodeList) {
    const auto index = static_cast<std::size_t>(label.Number);
    // An item beyond the end of a short list counts as 0 and is looked up as such.
    const std::int64_t value = index < items.size() ? ItemNumber(items[index]) : 0;
    return DecodeListEntry(label.DecodeList, value);
  }
  const auto index = static_cast<std::size_t>(label.Number - 1);
  return index < items.size() ? items[index] : std::string();
}

// Tags are added in the order of the labels, and items without a label are ignored. A blank text
// adds no tag.
template <std::size_t N>
void AddLabelledItems(TImageInfo& info, const std::string& value, const TItemLabel (&labels)[N]) {
  const std::vector<std::string> items = SplitItems(value, ',');
  for (const TItemLabel& label : labels) {
    const std::string text = LabelledItem(items, label);
    if (!TrimText(text).empty()) info.AddTagByName(label.Label, text, 2);
  }
}

// Each item packs the function number in its high byte and the setting in its low byte: 769 is
// 0x0301, function 3 with setting 1, so "Mirror Lockup" shows "Enable".
void AddCustomFunctions(TImageInfo& info, const std::string& value) {
  for (const std::string& item : SplitItems(value, ',')) {
    const auto number = static_cast<std::uint16_t>(ItemNumber(item));
    const int function = number >> 8;
    // Keeps the index below inside the array, whose row n - 1 must describe function n. It also
    // drops items under 256 and unreadable ones, which became 0.
    if (function < 1 || function > 15) continue;
    const TItemLabel& label = kCustomFunctions[function - 1];
    const std::string text = DecodeListEntry(label.DecodeList, number & 0xFF);
    if (!TrimText(text).empty()) info.AddTagByName(label.Label, text, 2);
  }
}

// Items 0 and 1 give the focal range and items 2 and 3 the F range; a missing item counts as 0.
std::string LensText(const std::string& value) {
  const std::vector<std::string> items = SplitItems(value, ',');
  auto item = [&](std::size_t i) { return FormatFloat(i < items.size() ? RationalTextValue(items[i]) : 0.0, 1); };
  return item(0) + "-" + item(1) + "(mm)  F" + item(2) + "-F" + item(3);
}

std::string ColourModeText(const std::string& value) {
  // The text arrives in quotes, so the mode starts at character 1. The size test keeps substr from
  // throwing on an empty value.
  const std::string mode = value.size() > 1 ? value.substr(1, 5) : std::string();
  if (mode == "MODE1") return "Mode1 (sRGB)";
  if (mode == "MODE2") return "Mode 2 (Adobe RGB)";
  if (mode == "MODE3") return "Mode 3 (sRGB): higher saturation";
  return value;
}

// The value as a maker's row shows it: text quoted, numbers through the
// row's decode list and format text.
std::string MakerDisplayValue(const TTagEntry& row, const TIfdEntry& entry, std::string_view raw, bool motorola) {
  if (entry.Format == 2) return '"' + std::string(UpToZero(raw)) + '"';
  // Undefined data and unknown formats keep all their bytes, zeros included; ReadMSData replaces
  // the control characters afterwards.
  if (entry.Format == 7 || ExifFormatSize(entry.Format) == 0) return '"' + std::string(raw) + '"';
  return FormatNumbers(raw, entry.Format, entry.Count, motorola, row);
}

}  // namespace

void TmsInfo::ReadMSData(std::size_t notePos, std::size_t noteSize) {
  // Set before the make is examined, so MakerOffset also holds for makes that are not decoded.
  FMakerOffset = notePos;
  try {
    const std::string_view note = FInfo.Bytes(notePos, noteSize);
    // Five letters cover the longer spellings: "NIKON CORPORATION" gives "NIKON" and "FUJIFILM"
    // gives "FUJIF".
    const std::string maker = UpperCase(FInfo.CameraMake.substr(0, 5));
    const std::size_t exifBase = FInfo.TiffBase();
    TNoteLayout layout;
    layout.Motorola = FInfo.MotorolaOrder;
    layout.Base = exifBase;

    if (maker == "NIKON") {
      const std::size_t blank = FInfo.CameraModel.find(' ');
      const bool modelD =
          blank != std::string::npos && blank + 1 < FInfo.CameraModel.size() && FInfo.CameraModel[blank + 1] == 'D';
      // Versions are four-digit texts, so comparing them as text orders them correctly: "0220" is
      // above "0210". Without a version, a TIFF-type file whose model has a D after its first
      // blank, such as "NIKON D70", is treated the same way.
      if (FInfo.ExifVersion > "0210" || (FInfo.ExifVersion.empty() && modelD && FIsTiff)) {
        // The note holds a TIFF header of its own at byte 10, with its own byte order.
        layout = {&Nikon2TagTable(), 18, notePos + 10, FInfo.MotorolaOrder};
        // The header's 8 bytes put the directory at 10 + 8 = 18. The min keeps substr from
        // throwing on a shorter note; any other mark leaves the image's byte order in force.
        const std::string_view order = note.substr(std::min<std::size_t>(note.size(), 10), 2);
        if (order == "MM") layout.Motorola = true;
        if (order == "II") layout.Motorola = false;
      } else if (!StartsWith(note, "Nikon")) {
        layout.Table = &Nikon2TagTable();
      } else {
        layout.Table = &Nikon1TagTable();
        layout.Start = 8;
      }
    } else if (maker == "OLYMP") {
      layout.Table = &OlympusTagTable();
      layout.Start = 8;
    } else if (maker == "CASIO") {
      layout.Table = StartsWith(note, "QVC") ? &Casio2TagTable() : &Casio1TagTable();
      layout.Start = StartsWith(note, "QVC") ? 6 : 0;
    } else if (maker == "FUJIF") {
      // Fujifilm notes are read as little-endian whatever the image's order, with offsets counted
      // from the note itself.
      layout = {&FujiTagTable(), 12, notePos, false};
    } else if (maker == "CANON") {
      layout.Table = &CanonTagTable();
    } else if (maker == "SEIKO") {
      layout.Table = &SeikoTagTable();
      layout.Start = 8;
    } else if (maker == "SANYO") {
      layout.Table = &SanyoTagTable();
      layout.Start = 8;
    } else if (maker == "MINOL") {
      layout.Table = &MinoltaTagTable();
    } else {
      return;
    }
    // Reached only for a known make, and before the directory is read, so the name stays set if
    // reading fails.
    FMaker = maker;

    const std::vector<TIfdEntry> entries =
        FInfo.ReadDirectoryEntries(notePos + layout.Start, layout.Base, layout.Motorola);
    for (const TIfdEntry& entry : entries) {
      const TTagEntry* row = FindTagRow(*layout.Table, entry.Tag);
      // AdmitValue comes last, so it is asked only about entries that would otherwise be shown.
      // The checks before it also ensure that the value is not empty and lies inside the block.
      if (!row || SameText(row->Name, "skip") || entry.ByteCount == 0 || !entry.InBlock ||
          !FInfo.AdmitValue(entry.ByteCount))
        continue;
      const std::string_view raw = FInfo.Bytes(entry.ValuePos, entry.ByteCount);
      std::string value = ReplaceControlChars(MakerDisplayValue(*row, entry, raw, layout.Motorola));
      switch (row->Routine) {
        case TExifRoutine::Lens:
          value = LensText(value);
          break;
        case TExifRoutine::ColourMode:
          value = ColourModeText(value);
          break;
        case TExifRoutine::CameraSettings:
          // The Canon routines only add tags and leave value as it is, so the row's own tag below
          // still shows the whole list.
          AddLabelledItems(FInfo, value, kCameraSettings);
          break;
        case TExifRoutine::ShotInformation:
          AddLabelledItems(FInfo, value, kShotInformation);
          break;
        case TExifRoutine::CustomFunctions:
          AddCustomFunctions(FInfo, value);
          break;
        default:
          break;
      }
      // Works on a copy, since the row belongs to a table shared by all images.
      TTagEntry tag = *row;
      tag.ValueFormat = entry.Format;
      tag.Data = AnsiToUtf8(value);
      tag.Raw = std::string(raw);
      tag.RawPos = static_cast<std::int32_t>(entry.ValuePos);
      tag.Size = static_cast<std::int32_t>(entry.ByteCount);
      FInfo.AddTag(std::move(tag));
    }
  } catch (const Exception& e) {
    // Ends this note only; tags added before the failure remain in the list.
    FInfo.ErrStr = "Error Detected = " + e.Message();
  }
}

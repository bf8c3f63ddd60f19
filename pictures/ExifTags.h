#pragma once
// Tag rows of the EXIF reader: the table rows that name and describe a tag
// and tell how its value is shown, and the decoded tags, which are copies of
// their row with the value filled in.
//
// The tables are built once, on first use, by function-local statics, so any
// thread may ask for them; they never change afterwards.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// How a value is turned into its display text when a plain number, decode
// list or format text is not enough.
enum class TExifRoutine : std::uint8_t {
  None,
  Components,       // ComponentsConfiguration: "YCbCr" and the like
  ShutterSpeed,     // APEX value to seconds
  Flash,            // the bits of the Flash value in words
  UserComment,      // character code and text
  Utf16Text,        // the Windows XP tags
  Degrees,          // GPS latitude and longitude
  Time,             // GPS time stamp
  Lens,             // Nikon lens range
  ColourMode,       // Nikon colour mode
  CameraSettings,   // Canon camera settings (adds tags)
  ShotInformation,  // Canon shot information (adds tags)
  CustomFunctions,  // Canon custom functions (adds tags)
};

// Which table a row belongs to.
enum TTagTableId : std::int32_t {
  ttMain = 1,
  ttGPS,
  ttNikon1,
  ttNikon2,
  ttOlympus,
  ttCasio1,
  ttCasio2,
  ttFuji,
  ttCanon,
  ttSeiko,
  ttSanyo,
  ttMinolta,
  ttIPTC,
};

struct TTagEntry {
  std::int32_t TableId = 0;
  std::uint16_t ValueFormat = 0;  // TIFF field type 1..12
  std::uint16_t IptcRecord = 0;
  std::uint16_t Tag = 0;
  std::string Name;          // the searchable key
  std::string Desc;          // shown to the user
  std::string DecodeList;    // "1:Normal,3:Rotated 180°"
  std::string Data;          // display value
  std::string Raw;           // the value's bytes as stored
  std::int32_t RawPos = -1;  // where the value starts in the block read; -1 when unknown
  std::string FormatText;    // "%5.2f mm" or "%s sec"
  std::int32_t Size = 0;     // byte count of the value (IPTC: maximum size)
  TExifRoutine Routine = TExifRoutine::None;
};

using TTagTable = std::vector<TTagEntry>;

// One row as the tables are written down; nullptr where a row has nothing.
struct TTagRowDef {
  std::uint16_t Tag;
  const char* Name;
  const char* Desc;
  const char* DecodeList;
  const char* FormatText;
  TExifRoutine Routine;
};

// A table of entries from its rows. With deriveDescriptions a row without a
// description gets one from its name, otherwise its name serves as one.
TTagTable BuildTagTable(TTagTableId id, const TTagRowDef* rows, std::size_t count, bool deriveDescriptions);

// TIFF, EXIF and interoperability tags; the last row is tag 0 "Unknown".
const TTagTable& MainTagTable();
const TTagTable& GPSTagTable();
// The row "Unknown" that stands for tags no table knows.
const TTagEntry& UnknownTagRow();

// The first row with that tag number, nullptr when there is none.
const TTagEntry* FindTagRow(const TTagTable& table, std::uint16_t tag);

// A description made from a tag name: a blank before every capital letter
// that follows a character that is not a capital ("ExposureTime" gives
// "Exposure Time", "FNumber" stays).
std::string DescriptionFromName(std::string_view name);

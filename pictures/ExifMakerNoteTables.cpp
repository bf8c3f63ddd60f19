/*
 * Keeps the tags known in each maker's note directory as constant row lists and builds a lookup
 * table from a list the first time its accessor is called. The note reader picks one table by
 * camera make, finds the row of a directory entry by tag number and lets that row decide what
 * happens. A name of "Skip", in upper or lower case, drops the entry, a decode list turns numbers
 * into words, and a routine value asks for further work on the finished text. A tag without a row
 * is dropped just like a "Skip" row. Callers get const references to the built tables, so they can
 * share them.
 */
#include "pictures/ExifMakerNoteTables.h"

#include <iterator>

namespace {

using R = TExifRoutine;

// The decode lists stay as they have always been written, slips included:
// Nikon's quality 6 runs on into "10:", which has no entry of its own, and
// Olympus' macro 0 has none ("0=") while 1 shows "Macro;".
constexpr TTagRowDef kNikon1Rows[] = {
    {0x0002, "FamilyID", nullptr, nullptr, nullptr, R::None},
    {0x0003, "Quality", nullptr,
     "1:Vga Basic,2:Vga Normal,3:Vga Fine,4:SXGA Basic,5:SXGA Normal,6:SXGA Fine10:2 Mpixel Basic,11:2 Mpixel "
     "Normal,12:2 Mpixel Fine",
     nullptr, R::None},
    {0x0004, "ColorMode", nullptr, "1:Color,2:Monochrome", nullptr, R::None},
    {0x0005, "ImageAdjustment", nullptr, "0:Normal,1:Bright+,2:Bright-,3:Contrast+,4:Contrast-", nullptr, R::None},
    {0x0006, "ISOSpeed", nullptr, "0:ISO80,2:ISO160,4:ISO320,5:ISO100", nullptr, R::None},
    {0x0007, "WhiteBalance", nullptr, "0:Auto,1:Preset,2:Daylight,3:Incandescense,4:Fluorescence,5:Cloudy,6:SpeedLight",
     nullptr, R::None},
    {0x0008, "Focus", nullptr, nullptr, nullptr, R::None},
    {0x0009, "Skip", nullptr, nullptr, nullptr, R::None},
    {0x000A, "DigitalZoom", nullptr, nullptr, nullptr, R::None},
    {0x000B, "Converter", nullptr, "0:Not used,1:Used", nullptr, R::None},
    {0x0F00, "Skip", nullptr, nullptr, nullptr, R::None},
};

// The same tag number means different things in the two Nikon lists: 0x0003 is the quality in the
// first and the colour mode here, so a note read with the wrong table gets wrong names. No row
// here has a decode list, so numbers show as numbers. Two rows hand their text to a routine: Lens
// makes one line of four rationals, and ColourMode words the texts MODE1 to MODE3. Names repeat,
// as with 0x0080 and 0x0081 or 0x000F and 0x0086, so a row is identified by its tag number and not
// by its name.
constexpr TTagRowDef kNikon2Rows[] = {
    {0x0001, "FamilyID", nullptr, nullptr, nullptr, R::None},
    {0x0002, "ISOSpeed", nullptr, nullptr, nullptr, R::None},
    {0x0003, "ColorMode", nullptr, nullptr, nullptr, R::None},
    {0x0004, "Quality", nullptr, nullptr, nullptr, R::None},
    {0x0005, "WhiteBalance", nullptr, nullptr, nullptr, R::None},
    {0x0006, "ImageSharpening", nullptr, nullptr, nullptr, R::None},
    {0x0007, "FocusMode", nullptr, nullptr, nullptr, R::None},
    {0x0008, "FlashSetting", nullptr, nullptr, nullptr, R::None},
    {0x0009, "AutoFlashMode", nullptr, nullptr, nullptr, R::None},
    {0x000A, "Skip", nullptr, nullptr, nullptr, R::None},
    {0x000B, "WhiteBiasValue", nullptr, nullptr, nullptr, R::None},
    {0x000F, "DigitalZoom", nullptr, nullptr, nullptr, R::None},
    {0x0010, "Skip", nullptr, nullptr, nullptr, R::None},
    {0x0011, "Skip", nullptr, nullptr, nullptr, R::None},
    {0x0080, "ImageAdjustment", nullptr, nullptr, nullptr, R::None},
    {0x0081, "ImageAdjustment", nullptr, nullptr, nullptr, R::None},
    {0x0082, "Adapter", nullptr, nullptr, nullptr, R::None},
    {0x0084, "LensInformation", nullptr, nullptr, nullptr, R::Lens},
    {0x0085, "ManualFocusDistance", nullptr, nullptr, nullptr, R::None},
    {0x0086, "DigitalZoom", nullptr, nullptr, nullptr, R::None},
    {0x0088, "FocusArea", nullptr, nullptr, nullptr, R::None},
    {0x0089, "Mode", nullptr, nullptr, nullptr, R::None},
    {0x008D, "ColorMode", nullptr, nullptr, nullptr, R::ColourMode},
    {0x008F, "SceneMode", nullptr, nullptr, nullptr, R::None},
    {0x0092, "HueAdjustment", nullptr, nullptr, nullptr, R::None},
    {0x0094, "Saturation", nullptr, nullptr, nullptr, R::None},
    {0x0095, "NoiseReduction", nullptr, nullptr, nullptr, R::None},
    {0x0F00, "Skip", nullptr, nullptr, nullptr, R::None},
};

// The reader looks for this directory 8 bytes into the note. Only the quality and macro rows have
// decode lists, so a JpegQual of 2 shows "HQ", while the rows from 0x1004 on show their plain
// values. The Seiko and Sanyo lists use several of the same numbers from 0x0200 up but are
// separate tables, so a name or decode list changed here does not change there.
constexpr TTagRowDef kOlympusRows[] = {
    {0x0200, "SpecialMode", nullptr, nullptr, nullptr, R::None},
    {0x0201, "JpegQual", nullptr, "1:SQ,2:HQ,3:SHQ,4:Raw", nullptr, R::None},
    {0x0202, "Macro", nullptr, "0=Normal,1:Macro;", nullptr, R::None},
    {0x0203, "Skip", nullptr, nullptr, nullptr, R::None},
    {0x0204, "DigiZoom", nullptr, nullptr, nullptr, R::None},
    {0x0205, "Skip", nullptr, nullptr, nullptr, R::None},
    {0x0206, "Skip", nullptr, nullptr, nullptr, R::None},
    {0x0207, "Firmware", nullptr, nullptr, nullptr, R::None},
    {0x0208, "PictInfo", nullptr, nullptr, nullptr, R::None},
    {0x0209, "CameraID", nullptr, nullptr, nullptr, R::None},
    {0x0F00, "Skip", nullptr, nullptr, nullptr, R::None},
    {0x1004, "FlashMode", nullptr, nullptr, nullptr, R::None},
    {0x1006, "Bracket", nullptr, nullptr, nullptr, R::None},
    {0x100B, "FocusMode", nullptr, nullptr, nullptr, R::None},
    {0x100C, "FocusDistance", nullptr, nullptr, nullptr, R::None},
    {0x100D, "Zoom", nullptr, nullptr, nullptr, R::None},
    {0x100E, "MacroFocus", nullptr, nullptr, nullptr, R::None},
    {0x100F, "Sharpness", nullptr, nullptr, nullptr, R::None},
    {0x1011, "ColorMatrix", nullptr, nullptr, nullptr, R::None},
    {0x1012, "BlackLevel", nullptr, nullptr, nullptr, R::None},
    {0x1015, "WhiteBalance", nullptr, nullptr, nullptr, R::None},
    {0x1017, "RedBias", nullptr, nullptr, nullptr, R::None},
    {0x1018, "BlueBias", nullptr, nullptr, nullptr, R::None},
    {0x101A, "SerialNumber", nullptr, nullptr, nullptr, R::None},
    {0x1023, "FlashBias", nullptr, nullptr, nullptr, R::None},
    {0x1029, "Contrast", nullptr, nullptr, nullptr, R::None},
    {0x102A, "SharpnessFactor", nullptr, nullptr, nullptr, R::None},
    {0x102B, "ColorControl", nullptr, nullptr, nullptr, R::None},
    {0x102C, "ValidBits", nullptr, nullptr, nullptr, R::None},
    {0x102D, "Coring", nullptr, nullptr, nullptr, R::None},
    {0x102E, "FinalWidth", nullptr, nullptr, nullptr, R::None},
    {0x102F, "FinalHeight", nullptr, nullptr, nullptr, R::None},
    {0x1034, "CompressionRatio", nullptr, nullptr, nullptr, R::None},
};

// Used for Casio notes that do not begin with "QVC"; their directory starts at the first byte of
// the note. Decode list keys are decimal and are matched by number, not by position, so they may
// have gaps: WhiteBalance goes from 5 straight to 129. They may also exceed 16 bits: the
// DigitalZoom keys 65536 and 65537 are 0x10000 and 0x10001, and cutting them to 16 bits would
// leave 0 and 1, which match neither.
constexpr TTagRowDef kCasio1Rows[] = {
    {0x0001, "RecordingMode", nullptr, "1:Single Shutter,2:Panorama,3:Night Scene,4:Portrait,5:Landscape", nullptr,
     R::None},
    {0x0002, "Quality", nullptr, "1:Economy,2:Normal,3:Fine", nullptr, R::None},
    {0x0003, "FocusingMode", nullptr, "2:Macro,3:Auto Focus,4:Manual Focus,5:Infinity", nullptr, R::None},
    {0x0004, "FlashMode", nullptr, "1:Auto,2:On,3:Off,4:Red Eye Reduction", nullptr, R::None},
    {0x0005, "FlashIntensity", nullptr, "11:Weak,13:Normal,15:Strong", nullptr, R::None},
    {0x0006, "ObjectDistance", nullptr, nullptr, nullptr, R::None},
    {0x0007, "WhiteBalance", nullptr, "1:Auto,2:Tungsten,3:Daylight,4:Fluorescent,5:Shade,129:Manual", nullptr,
     R::None},
    {0x0008, "Skip", nullptr, nullptr, nullptr, R::None},
    {0x0009, "Skip", nullptr, nullptr, nullptr, R::None},
    {0x000A, "DigitalZoom", nullptr, "65536:Off,65537:2X Digital Zoom", nullptr, R::None},
    {0x000B, "Sharpness", nullptr, "0:Normal,1:Soft,2:Hard", nullptr, R::None},
    {0x000C, "Contrast", nullptr, "0:Normal,1:Low,2:High", nullptr, R::None},
    {0x000D, "Saturation", nullptr, "0:Normal,1:Low,2:High", nullptr, R::None},
    {0x000E, "Skip", nullptr, nullptr, nullptr, R::None},
    {0x000F, "Skip", nullptr, nullptr, nullptr, R::None},
    {0x0010, "Skip", nullptr, nullptr, nullptr, R::None},
    {0x0011, "Skip", nullptr, nullptr, nullptr, R::None},
    {0x0012, "Skip", nullptr, nullptr, nullptr, R::None},
    {0x0013, "Skip", nullptr, nullptr, nullptr, R::None},
    {0x0014, "CCDSensitivity", nullptr, "64:Normal,125:+1.0,250:+2.0,244:+3.0,80:Normal,100:High", nullptr, R::None},
    {0x0015, "Skip", nullptr, nullptr, nullptr, R::None},
    {0x0016, "Skip", nullptr, nullptr, nullptr, R::None},
    {0x0017, "Skip", nullptr, nullptr, nullptr, R::None},
    {0x0018, "Skip", nullptr, nullptr, nullptr, R::None},
    {0x0019, "Skip", nullptr, nullptr, nullptr, R::None},
    {0x001A, "Skip", nullptr, nullptr, nullptr, R::None},
};

// Used for Casio notes that begin with "QVC"; their directory starts at byte 6. Several names
// occur twice with different codes, so the decode lists cannot be shared between such rows. A
// Quality of 1 is "Fine" under 0x0008 but "Economy" under 0x3002, a FocusMode of 1 is "Macro"
// under 0x000D but "Fixed" under 0x3003, and a WhiteBalance of 0 is "Auto" under 0x0019 but
// "Manual" under 0x2012. In an entry such as "0:-1" the key is 0 and "-1" is the text shown. The
// thumbnail rows only display their values; the note reader does not follow the offset to fetch a
// picture.
constexpr TTagRowDef kCasio2Rows[] = {
    {0x0002, "ThumbnailDimensions", nullptr, nullptr, nullptr, R::None},
    {0x0003, "ThumbnailSize", nullptr, nullptr, nullptr, R::None},
    {0x0004, "ThumbnailOffset", nullptr, nullptr, nullptr, R::None},
    {0x0008, "Quality", nullptr, "1:Fine,2:Super Fine", nullptr, R::None},
    {0x0009, "ImageSize", nullptr,
     "0:640 x 480,4:1600 x 1200,5:2048 x 1536,20:2288 x 1712,21:2592 x 1944,22:2304 x 1728,36:3008 x 2008", nullptr,
     R::None},
    {0x000D, "FocusMode", nullptr, "0:Normal,1:Macro", nullptr, R::None},
    {0x0014, "IsoSensitivity", nullptr, "3:50,4:64,6:100,9:200", nullptr, R::None},
    {0x0019, "WhiteBalance", nullptr, "0:Auto,1:Daylight,2:Shade,3:Tungsten,4:Fluorescent,5:Manual", nullptr, R::None},
    {0x001D, "FocalLength", nullptr, nullptr, nullptr, R::None},
    {0x001F, "Saturation", nullptr, "0:-1,1:Normal,2:+1", nullptr, R::None},
    {0x0020, "Contrast", nullptr, "0:-1,1:Normal,2:+1", nullptr, R::None},
    {0x0021, "Sharpness", nullptr, "0:-1,1:Normal,2:+1", nullptr, R::None},
    {0x0E00, "PIM", nullptr, "Print Image Matching Info", nullptr, R::None},
    {0x2000, "Skip", nullptr, nullptr, nullptr, R::None},
    {0x2001, "Skip", nullptr, nullptr, nullptr, R::None},
    {0x2002, "Skip", nullptr, nullptr, nullptr, R::None},
    {0x2003, "Skip", nullptr, nullptr, nullptr, R::None},
    {0x2011, "WhiteBalanceBias", nullptr, nullptr, nullptr, R::None},
    {0x2013, "Skip", nullptr, nullptr, nullptr, R::None},
    {0x2012, "WhiteBalance", nullptr, "0:Manual,1:Auto,4:Flash,12:Flash", nullptr, R::None},
    {0x2021, "Skip", nullptr, nullptr, nullptr, R::None},
    {0x2022, "ObjectDistance", nullptr, nullptr, nullptr, R::None},
    {0x2023, "Skip", nullptr, nullptr, nullptr, R::None},
    {0x2031, "Skip", nullptr, nullptr, nullptr, R::None},
    {0x2032, "Skip", nullptr, nullptr, nullptr, R::None},
    {0x2033, "Skip", nullptr, nullptr, nullptr, R::None},
    {0x2034, "FlashDistance", nullptr, nullptr, nullptr, R::None},
    {0x3000, "RecordMode", nullptr, "2:Normal", nullptr, R::None},
    {0x3001, "SelfTimer", nullptr, "0:Off,1:On", nullptr, R::None},
    {0x3002, "Quality", nullptr, "1:Economy,2:Normal,3:Fine", nullptr, R::None},
    {0x3003, "FocusMode", nullptr, "1:Fixed,3:Auto Focus,6:Multi-Area Auto Focus", nullptr, R::None},
    {0x3005, "Skip", nullptr, nullptr, nullptr, R::None},
    {0x3006, "TimeZone", nullptr, nullptr, nullptr, R::None},
    {0x3007, "BestshotMode", nullptr, "0:Off,1:On", nullptr, R::None},
    {0x3011, "Skip", nullptr, nullptr, nullptr, R::None},
    {0x3012, "Skip", nullptr, nullptr, nullptr, R::None},
    {0x3013, "Skip", nullptr, nullptr, nullptr, R::None},
    {0x3014, "CCDSensitivity", nullptr, nullptr, nullptr, R::None},
    {0x3015, "ColorMode", nullptr, "0:Off,1:On", nullptr, R::None},
    {0x3016, "Enhancement", nullptr, "0:Off,1:On", nullptr, R::None},
    {0x3017, "Filter", nullptr, "0:Off,1:On", nullptr, R::None},
    {0x3018, "Skip", nullptr, nullptr, nullptr, R::None},
    {0x3019, "Skip", nullptr, nullptr, nullptr, R::None},
    {0x301A, "Skip", nullptr, nullptr, nullptr, R::None},
    {0x301B, "Skip", nullptr, nullptr, nullptr, R::None},
};

// The larger keys are decimal forms of round hexadecimal codes: 256 is 0x100, 768 and 769 are
// 0x300 and 0x301, and 3840 is 0xF00. Different keys may share a text, as Sharpness does: 1 and 2
// both show "Soft", 4 and 5 both show "Hard". A comma separates entries, so a label cannot contain
// one. Where a list spans several source lines the compiler joins the pieces directly, so the
// separating comma has to stand inside the quotes, and a word split at the end of a line continues
// without a blank.
constexpr TTagRowDef kFujiRows[] = {
    {0x0000, "Version", nullptr, nullptr, nullptr, R::None},
    {0x1000, "Quality", nullptr, nullptr, nullptr, R::None},
    {0x1001, "Sharpness", nullptr, "1:Soft,2:Soft,3:Normal,4:Hard,5:Hard", nullptr, R::None},
    {0x1002, "WhiteBalance", nullptr,
     "0:Auto,256:Daylight,512:Cloudy,768:DaylightColor-fluorescence,769:DaywhiteColor-fluorescence,770:White-"
     "fluorescence,1024:Incandenscense,3840:Custom white balance.",
     nullptr, R::None},
    {0x1003, "Color", nullptr, "0:Normal,256:High,512:Low", nullptr, R::None},
    {0x1004, "Tone", nullptr, "0:Normal,256:High,512:Low", nullptr, R::None},
    {0x1010, "FlashMode", nullptr, "0:Auto,1:On,2:Off,3:Red-eye reduction", nullptr, R::None},
    {0x1011, "FlashStrength", nullptr, nullptr, nullptr, R::None},
    {0x1020, "Macro", nullptr, "0:Off,1:On", nullptr, R::None},
    {0x1021, "Focusmode", nullptr, "0:Auto Focus,1:Manual Focus", nullptr, R::None},
    {0x1030, "SlowSync", nullptr, "0:Off,1:On", nullptr, R::None},
    {0x1031, "PictureMode", nullptr,
     "0:Auto,1:Portrait scene,2:Landscape scene,4:Sports scene,5:Night scene,6:Program AE,256:Aperture prior "
     "AE,512:Shutter prior AE,768:Manual exposure",
     nullptr, R::None},
    {0x1032, "Skip", nullptr, nullptr, nullptr, R::None},
    {0x1100, "ContTake/Bracket", nullptr, "0:Off,1:On", nullptr, R::None},
    {0x1200, "Skip", nullptr, nullptr, nullptr, R::None},
    {0x1300, "BlurWarning", nullptr, "0:No blur warning,1:Blur warning", nullptr, R::None},
    {0x1301, "FocusWarning", nullptr, "0:Auto Focus good,1:Out of focus", nullptr, R::None},
    {0x1302, "AEWarning", nullptr, "0:AE good,1:Over exposure", nullptr, R::None},
};

// Three rows hold whole number lists that a routine splits into labelled tags: CameraSettings for
// 0x0001, ShotInformation for 0x0004 and CustomFunctions for 0x000F. Their decode lists stand
// beside those routines in the note reader and not here. The row's own decode list is applied
// before the routine runs, so giving one of these rows a list would replace the numbers the
// routine needs. The row itself is added too, after its labelled tags and with the complete number
// list as its value.
constexpr TTagRowDef kCanonRows[] = {
    {0x0000, "Skip", nullptr, nullptr, nullptr, R::None},
    {0x0001, "ExposureInfo1", nullptr, nullptr, nullptr, R::CameraSettings},
    {0x0002, "Skip", nullptr, nullptr, nullptr, R::None},
    {0x0003, "Skip", nullptr, nullptr, nullptr, R::None},
    {0x0004, "ExposureInfo2", nullptr, nullptr, nullptr, R::ShotInformation},
    {0x0006, "ImageType", nullptr, nullptr, nullptr, R::None},
    {0x0007, "FirmwareVersion", nullptr, nullptr, nullptr, R::None},
    {0x0008, "ImageNumber", nullptr, nullptr, nullptr, R::None},
    {0x0009, "OwnerName", nullptr, nullptr, nullptr, R::None},
    {0x000A, "Skip", nullptr, nullptr, nullptr, R::None},
    {0x000B, "Skip", nullptr, nullptr, nullptr, R::None},
    {0x000C, "CameraSerialNumber", nullptr, nullptr, nullptr, R::None},
    {0x000D, "Skip", nullptr, nullptr, nullptr, R::None},
    {0x000E, "Skip", nullptr, nullptr, nullptr, R::None},
    {0x000F, "CustomFunctions", nullptr, nullptr, nullptr, R::CustomFunctions},
    {0x0010, "Skip", nullptr, nullptr, nullptr, R::None},
};

constexpr TTagRowDef kSeikoRows[] = {
    {0x0200, "Special Mode", nullptr, nullptr, nullptr, R::None},
    {0x0201, "JpegQuality", nullptr, nullptr, nullptr, R::None},
    {0x0202, "Macro", nullptr, nullptr, nullptr, R::None},
    {0x0203, "Skip", nullptr, nullptr, nullptr, R::None},
    {0x0204, "DigiZoom", nullptr, nullptr, nullptr, R::None},
    {0x0209, "CameraID", nullptr, nullptr, nullptr, R::None},
    {0x020A, "Comments", nullptr, nullptr, nullptr, R::None},
    {0x020B, "Width", nullptr, nullptr, nullptr, R::None},
    {0x020C, "Height", nullptr, nullptr, nullptr, R::None},
    {0x020D, "SoftRelease", nullptr, nullptr, nullptr, R::None},
    {0x0300, "??", nullptr, nullptr, nullptr, R::None},
    {0x0F00, "skip", nullptr, nullptr, nullptr, R::None},
};

// Also read 8 bytes into the note, and without decode lists. Unlike in the Nikon, Olympus and
// Seiko lists, 0x0F00 has a real name here, so its value is shown if the reader admits its size.
// Renaming that row to "Skip" would be enough to hide it.
constexpr TTagRowDef kSanyoRows[] = {
    {0x0200, "Special Mode", nullptr, nullptr, nullptr, R::None},
    {0x0201, "JpegQuality", nullptr, nullptr, nullptr, R::None},
    {0x0202, "Macro", nullptr, nullptr, nullptr, R::None},
    {0x0203, "Skip", nullptr, nullptr, nullptr, R::None},
    {0x0204, "DigiZoom", nullptr, nullptr, nullptr, R::None},
    {0x0F00, "DataDump", nullptr, nullptr, nullptr, R::None},
};

// The directory starts at the first byte of the note. Only these two tags are shown; entries with
// other numbers find no row and are passed over without an error, so showing another tag takes
// only a new row here.
constexpr TTagRowDef kMinoltaRows[] = {
    {0x0000, "ModelID", nullptr, nullptr, nullptr, R::None},
    {0x0E00, "PIMdata", nullptr, nullptr, nullptr, R::None},
};
}  // namespace

// Defines one accessor. The table is a function-local static: the first call builds it, later
// calls return the same object, and the language makes the first call safe when several threads
// arrive together. The rows are constexpr, so they are ready even if an accessor runs during
// program start. Rows has to be the array itself, because std::size does not accept a pointer; it
// also means that an added row is counted without further edits.
#define BV_MAKER_TABLE(Fn, Id, Rows)                                                \
  const TTagTable& Fn() {                                                           \
    static const TTagTable table = BuildTagTable(Id, Rows, std::size(Rows), false); \
    return table;                                                                   \
  }

// Each line ties an accessor to its table id and row list. All the lists have the same element
// type, so the compiler accepts a line that pairs an id with another maker's rows; check the three
// names together. A further maker needs a row list, a line here, an id, a declaration in the
// header and a branch in TmsInfo::ReadMSData, which chooses the table. CanonTagTable, for example,
// passes ttCanon and the 16 rows of kCanonRows on its first call.
BV_MAKER_TABLE(Nikon1TagTable, ttNikon1, kNikon1Rows)
BV_MAKER_TABLE(Nikon2TagTable, ttNikon2, kNikon2Rows)
BV_MAKER_TABLE(OlympusTagTable, ttOlympus, kOlympusRows)
BV_MAKER_TABLE(Casio1TagTable, ttCasio1, kCasio1Rows)
BV_MAKER_TABLE(Casio2TagTable, ttCasio2, kCasio2Rows)
BV_MAKER_TABLE(FujiTagTable, ttFuji, kFujiRows)
BV_MAKER_TABLE(CanonTagTable, ttCanon, kCanonRows)
BV_MAKER_TABLE(SeikoTagTable, ttSeiko, kSeikoRows)
BV_MAKER_TABLE(SanyoTagTable, ttSanyo, kSanyoRows)
BV_MAKER_TABLE(MinoltaTagTable, ttMinolta, kMinoltaRows)

#undef BV_MAKER_TABLE

/*
 * Holds the written-down tag rows and turns them into searchable tables. The constant rows pass
 * through BuildTagTable, which copies their texts into entries and makes a description from the
 * name where a row brings none. MainTagTable and GPSTagTable each do this at their first call and
 * hand out the same table from then on. A reader picks the table for the directory it is in, asks
 * FindTagRow for the number, and can fall back on UnknownTagRow when the answer is nullptr. Tag
 * numbers have a meaning only together with their table.
 */
#include "pictures/ExifTags.h"

#include <iterator>

namespace {

using R = TExifRoutine;

// The TIFF, EXIF and interoperability tags and common private ones. The
// names are the keys callers look tags up by, so they stay as they have
// always been spelt; the decode lists stay as they have always been written,
// slips included (the blanks in PhotometricInterpretation's list hide its
// entries for 2 and 6, which therefore show as empty texts).
constexpr TTagRowDef kMainRows[] = {
    {0x0001, "InteroperabilityIndex", nullptr, nullptr, nullptr, R::None},
    {0x0002, "InteroperabilityVersion", nullptr, nullptr, nullptr, R::None},
    {0x000B, "ACDComment", nullptr, nullptr, nullptr, R::None},
    {0x00FE, "NewSubfileType", nullptr, nullptr, nullptr, R::None},
    {0x00FF, "SubfileType", nullptr, nullptr, nullptr, R::None},
    {0x0100, "ImageWidth", nullptr, nullptr, nullptr, R::None},
    {0x0101, "ImageLength", nullptr, nullptr, nullptr, R::None},
    {0x0102, "BitsPerSample", nullptr, nullptr, nullptr, R::None},
    {0x0103, "Compression", nullptr, "6:Jpeg,3:Uncompressed,1:TIFF", nullptr, R::None},
    {0x0106, "PhotometricInterpretation", nullptr, "1:Monochrome, 2:RGB, 6:YCbCr", nullptr, R::None},
    {0x010A, "FillOrder", nullptr, nullptr, nullptr, R::None},
    {0x010D, "DocumentName", nullptr, nullptr, nullptr, R::None},
    {0x010E, "ImageDescription", nullptr, nullptr, nullptr, R::None},
    {0x010F, "Make", nullptr, nullptr, nullptr, R::None},
    {0x0110, "Model", nullptr, nullptr, nullptr, R::None},
    {0x0111, "StripOffsets", nullptr, nullptr, nullptr, R::None},
    {0x0112, "Orientation", nullptr, "1:Normal,3:Rotated 180°,6:CounterClockwise 90°,8:Clockwise 90°", nullptr,
     R::None},
    {0x0115, "SamplesPerPixel", nullptr, nullptr, nullptr, R::None},
    {0x0116, "RowsPerStrip", nullptr, nullptr, nullptr, R::None},
    {0x0117, "StripByteCounts", nullptr, nullptr, nullptr, R::None},
    {0x0118, "MinSampleValue", nullptr, nullptr, nullptr, R::None},
    {0x0119, "MaxSampleValue", nullptr, nullptr, nullptr, R::None},
    {0x011A, "XResolution", nullptr, nullptr, "%5.2f", R::None},
    {0x011B, "YResolution", nullptr, nullptr, "%5.2f", R::None},
    {0x011C, "PlanarConfiguration", nullptr, nullptr, nullptr, R::None},
    {0x011D, "PageName", nullptr, nullptr, nullptr, R::None},
    {0x011E, "XPosition", nullptr, nullptr, nullptr, R::None},
    {0x011F, "YPosition", nullptr, nullptr, nullptr, R::None},
    {0x0120, "FreeOffsets", nullptr, nullptr, nullptr, R::None},
    {0x0121, "FreeByteCounts", nullptr, nullptr, nullptr, R::None},
    {0x0122, "GrayReponseUnit", nullptr, nullptr, nullptr, R::None},
    {0x0123, "GrayReponseCurve", nullptr, nullptr, nullptr, R::None},
    {0x0124, "T4Options", nullptr, nullptr, nullptr, R::None},
    {0x0125, "T6Options", nullptr, nullptr, nullptr, R::None},
    {0x0128, "ResolutionUnit", nullptr, "1:None Specified,2:Inch,3:Centimeter", nullptr, R::None},
    {0x0129, "PageNumber", nullptr, nullptr, nullptr, R::None},
    {0x012D, "TransferFunction", nullptr, nullptr, nullptr, R::None},
    {0x0131, "Software", nullptr, nullptr, nullptr, R::None},
    {0x0132, "DateTime", nullptr, nullptr, nullptr, R::None},
    {0x013B, "Artist", nullptr, nullptr, nullptr, R::None},
    {0x013C, "HostComputer", nullptr, nullptr, nullptr, R::None},
    {0x013D, "Predictor", nullptr, nullptr, nullptr, R::None},
    {0x013E, "WhitePoint", nullptr, nullptr, nullptr, R::None},
    {0x013F, "PrimaryChromaticities", nullptr, nullptr, nullptr, R::None},
    {0x0140, "ColorMap", nullptr, nullptr, nullptr, R::None},
    {0x0141, "HalfToneHints", nullptr, nullptr, nullptr, R::None},
    {0x0142, "TileWidth", nullptr, nullptr, nullptr, R::None},
    {0x0143, "TileLength", nullptr, nullptr, nullptr, R::None},
    {0x0144, "TileOffsets", nullptr, nullptr, nullptr, R::None},
    {0x0145, "TileByteCounts", nullptr, nullptr, nullptr, R::None},
    {0x014A, "SubIFDs", nullptr, nullptr, nullptr, R::None},
    {0x014C, "InkSet", nullptr, nullptr, nullptr, R::None},
    {0x014D, "InkNames", nullptr, nullptr, nullptr, R::None},
    {0x014E, "NumberOfInks", nullptr, nullptr, nullptr, R::None},
    {0x0150, "DotRange", nullptr, nullptr, nullptr, R::None},
    {0x0151, "TargetPrinter", nullptr, nullptr, nullptr, R::None},
    {0x0152, "ExtraSample", nullptr, nullptr, nullptr, R::None},
    {0x0153, "SampleFormat", nullptr, nullptr, nullptr, R::None},
    {0x0154, "SMinSampleValue", nullptr, nullptr, nullptr, R::None},
    {0x0155, "SMaxSampleValue", nullptr, nullptr, nullptr, R::None},
    {0x0156, "TransferRange", nullptr, nullptr, nullptr, R::None},
    {0x0157, "ClipPath", nullptr, nullptr, nullptr, R::None},
    {0x0158, "XClipPathUnits", nullptr, nullptr, nullptr, R::None},
    {0x0159, "YClipPathUnits", nullptr, nullptr, nullptr, R::None},
    {0x015A, "Indexed", nullptr, nullptr, nullptr, R::None},
    {0x015B, "JPEGTables", nullptr, nullptr, nullptr, R::None},
    {0x015F, "OPIProxy", nullptr, nullptr, nullptr, R::None},
    {0x0200, "JPEGProc", nullptr, nullptr, nullptr, R::None},
    {0x0201, "JPEGInterchangeFormat", nullptr, nullptr, nullptr, R::None},
    {0x0202, "JPEGInterchangeFormatLength", nullptr, nullptr, nullptr, R::None},
    {0x0203, "JPEGRestartInterval", nullptr, nullptr, nullptr, R::None},
    {0x0205, "JPEGLosslessPredictors", nullptr, nullptr, nullptr, R::None},
    {0x0206, "JPEGPointTransforms", nullptr, nullptr, nullptr, R::None},
    {0x0207, "JPEGQTables", nullptr, nullptr, nullptr, R::None},
    {0x0208, "JPEGDCTables", nullptr, nullptr, nullptr, R::None},
    {0x0209, "JPEGACTables", nullptr, nullptr, nullptr, R::None},
    {0x0211, "YCbCrCoefficients", nullptr, nullptr, nullptr, R::None},
    {0x0212, "YCbCrSubSampling", nullptr, nullptr, nullptr, R::None},
    {0x0213, "YCbCrPositioning", nullptr, "1:Centered,2:Co-sited", nullptr, R::None},
    {0x0214, "ReferenceBlackWhite", nullptr, nullptr, nullptr, R::None},
    {0x02BC, "ExtensibleMetadataPlatform", nullptr, nullptr, nullptr, R::None},
    {0x0301, "Gamma", nullptr, nullptr, nullptr, R::None},
    {0x0302, "ICCProfileDescriptor", nullptr, nullptr, nullptr, R::None},
    {0x0303, "SRGBRenderingIntent", nullptr, nullptr, nullptr, R::None},
    {0x0304, "ImageTitle", nullptr, nullptr, nullptr, R::None},
    {0x1000, "RelatedImageFileFormat", nullptr, nullptr, nullptr, R::None},
    {0x1001, "RelatedImageWidth", nullptr, nullptr, nullptr, R::None},
    {0x1002, "RelatedImageHeight", nullptr, nullptr, nullptr, R::None},
    {0x5001, "ResolutionXUnit", nullptr, nullptr, nullptr, R::None},
    {0x5002, "ResolutionYUnit", nullptr, nullptr, nullptr, R::None},
    {0x5003, "ResolutionXLengthUnit", nullptr, nullptr, nullptr, R::None},
    {0x5004, "ResolutionYLengthUnit", nullptr, nullptr, nullptr, R::None},
    {0x5005, "PrintFlags", nullptr, nullptr, nullptr, R::None},
    {0x5006, "PrintFlagsVersion", nullptr, nullptr, nullptr, R::None},
    {0x5007, "PrintFlagsCrop", nullptr, nullptr, nullptr, R::None},
    {0x5008, "PrintFlagsBleedWidth", nullptr, nullptr, nullptr, R::None},
    {0x5009, "PrintFlagsBleedWidthScale", nullptr, nullptr, nullptr, R::None},
    {0x500A, "HalftoneLPI", nullptr, nullptr, nullptr, R::None},
    {0x500B, "HalftoneLPIUnit", nullptr, nullptr, nullptr, R::None},
    {0x500C, "HalftoneDegree", nullptr, nullptr, nullptr, R::None},
    {0x500D, "HalftoneShape", nullptr, nullptr, nullptr, R::None},
    {0x500E, "HalftoneMisc", nullptr, nullptr, nullptr, R::None},
    {0x500F, "HalftoneScreen", nullptr, nullptr, nullptr, R::None},
    {0x5010, "JPEGQuality", nullptr, nullptr, nullptr, R::None},
    {0x5011, "GridSize", nullptr, nullptr, nullptr, R::None},
    {0x5012, "ThumbnailFormat", nullptr, nullptr, nullptr, R::None},
    {0x5013, "ThumbnailWidth", nullptr, nullptr, nullptr, R::None},
    {0x5014, "ThumbnailHeight", nullptr, nullptr, nullptr, R::None},
    {0x5015, "ThumbnailColorDepth", nullptr, nullptr, nullptr, R::None},
    {0x5016, "ThumbnailPlanes", nullptr, nullptr, nullptr, R::None},
    {0x5017, "ThumbnailRawBytes", nullptr, nullptr, nullptr, R::None},
    {0x5018, "ThumbnailSize", nullptr, nullptr, nullptr, R::None},
    {0x5019, "ThumbnailCompressedSize", nullptr, nullptr, nullptr, R::None},
    {0x501A, "ColorTransferFunction", nullptr, nullptr, nullptr, R::None},
    {0x501B, "ThumbnailData", nullptr, nullptr, nullptr, R::None},
    {0x5020, "ThumbnailImageWidth", nullptr, nullptr, nullptr, R::None},
    {0x5021, "ThumbnailImageHeight", nullptr, nullptr, nullptr, R::None},
    {0x5022, "ThumbnailBitsPerSample", nullptr, nullptr, nullptr, R::None},
    {0x5023, "ThumbnailCompression", nullptr, nullptr, nullptr, R::None},
    {0x5024, "ThumbnailPhotometricInterp", nullptr, nullptr, nullptr, R::None},
    {0x5025, "ThumbnailImageDescription", nullptr, nullptr, nullptr, R::None},
    {0x5026, "ThumbnailEquipMake", nullptr, nullptr, nullptr, R::None},
    {0x5027, "ThumbnailEquipModel", nullptr, nullptr, nullptr, R::None},
    {0x5028, "ThumbnailStripOffsets", nullptr, nullptr, nullptr, R::None},
    {0x5029, "ThumbnailOrientation", nullptr, nullptr, nullptr, R::None},
    {0x502A, "ThumbnailSamplesPerPixel", nullptr, nullptr, nullptr, R::None},
    {0x502B, "ThumbnailRowsPerStrip", nullptr, nullptr, nullptr, R::None},
    {0x502C, "ThumbnailStripBytesCount", nullptr, nullptr, nullptr, R::None},
    {0x502D, "ThumbnailResolutionX", nullptr, nullptr, nullptr, R::None},
    {0x502E, "ThumbnailResolutionY", nullptr, nullptr, nullptr, R::None},
    {0x502F, "ThumbnailPlanarConfig", nullptr, nullptr, nullptr, R::None},
    {0x5030, "ThumbnailResolutionUnit", nullptr, nullptr, nullptr, R::None},
    {0x5031, "ThumbnailTransferFunction", nullptr, nullptr, nullptr, R::None},
    {0x5032, "ThumbnailSoftwareUsed", nullptr, nullptr, nullptr, R::None},
    {0x5033, "ThumbnailDateTime", nullptr, nullptr, nullptr, R::None},
    {0x5034, "ThumbnailArtist", nullptr, nullptr, nullptr, R::None},
    {0x5035, "ThumbnailWhitePoint", nullptr, nullptr, nullptr, R::None},
    {0x5036, "ThumbnailPrimaryChromaticities", nullptr, nullptr, nullptr, R::None},
    {0x5037, "ThumbnailYCbCrCoefficients", nullptr, nullptr, nullptr, R::None},
    {0x5038, "ThumbnailYCbCrSubsampling", nullptr, nullptr, nullptr, R::None},
    {0x5039, "ThumbnailYCbCrPositioning", nullptr, nullptr, nullptr, R::None},
    {0x503A, "ThumbnailRefBlackWhite", nullptr, nullptr, nullptr, R::None},
    {0x503B, "ThumbnailCopyRight", nullptr, nullptr, nullptr, R::None},
    {0x5090, "LuminanceTable", nullptr, nullptr, nullptr, R::None},
    {0x5091, "ChrominanceTable", nullptr, nullptr, nullptr, R::None},
    {0x5100, "FrameDelay", nullptr, nullptr, nullptr, R::None},
    {0x5101, "LoopCount", nullptr, nullptr, nullptr, R::None},
    {0x5110, "PixelUnit", nullptr, nullptr, nullptr, R::None},
    {0x5111, "PixelPerUnitX", nullptr, nullptr, nullptr, R::None},
    {0x5112, "PixelPerUnitY", nullptr, nullptr, nullptr, R::None},
    {0x5113, "PaletteHistogram", nullptr, nullptr, nullptr, R::None},
    {0x800D, "ImageID", nullptr, nullptr, nullptr, R::None},
    {0x80E3, "Matteing", nullptr, nullptr, nullptr, R::None},
    {0x80E4, "DataType", nullptr, nullptr, nullptr, R::None},
    {0x80E5, "ImageDepth", nullptr, nullptr, nullptr, R::None},
    {0x80E6, "TileDepth", nullptr, nullptr, nullptr, R::None},
    {0x828D, "CFARepeatPatternDim", nullptr, nullptr, nullptr, R::None},
    {0x828E, "CFAPattern", nullptr, nullptr, nullptr, R::None},
    {0x828F, "BatteryLevel", nullptr, nullptr, nullptr, R::None},
    {0x8298, "Copyright", nullptr, nullptr, nullptr, R::None},
    {0x829A, "ExposureTime", nullptr, nullptr, "%s sec", R::None},
    {0x829D, "FNumber", nullptr, nullptr, "F%0.1f", R::None},
    {0x83BB, "IPTC/NAA", nullptr, nullptr, nullptr, R::None},
    {0x84E3, "IT8RasterPadding", nullptr, nullptr, nullptr, R::None},
    {0x84E5, "IT8ColorTable", nullptr, nullptr, nullptr, R::None},
    {0x8649, "ImageResourceInformation", nullptr, nullptr, nullptr, R::None},
    {0x8769, "ExifOffset", nullptr, nullptr, nullptr, R::None},
    {0x8773, "InterColorProfile", nullptr, nullptr, nullptr, R::None},
    {0x8822, "ExposureProgram", nullptr,
     "0:Unidentified,1:Manual,2:Normal,3:Aperture priority,4:Shutter "
     "priority,5:Creative(slow),6:Action(high-speed),7:Portrait mode,8:Landscape mode",
     nullptr, R::None},
    {0x8824, "SpectralSensitivity", nullptr, nullptr, nullptr, R::None},
    {0x8825, "GPSInfo", nullptr, nullptr, nullptr, R::None},
    {0x8827, "ISOSpeedRatings", nullptr, nullptr, nullptr, R::None},
    {0x8828, "OECF", nullptr, nullptr, nullptr, R::None},
    {0x8829, "Interlace", nullptr, nullptr, nullptr, R::None},
    {0x882A, "TimeZoneOffset", nullptr, nullptr, nullptr, R::None},
    {0x882B, "SelfTimerMode", nullptr, nullptr, nullptr, R::None},
    {0x9000, "ExifVersion", nullptr, nullptr, nullptr, R::None},
    {0x9003, "DateTimeOriginal", nullptr, nullptr, nullptr, R::None},
    {0x9004, "DateTimeDigitized", nullptr, nullptr, nullptr, R::None},
    {0x9101, "ComponentsConfiguration", nullptr, nullptr, nullptr, R::Components},
    {0x9102, "CompressedBitsPerPixel", nullptr, nullptr, nullptr, R::None},
    {0x9201, "ShutterSpeedValue", nullptr, nullptr, nullptr, R::ShutterSpeed},
    {0x9202, "ApertureValue", nullptr, nullptr, "F%0.1f", R::None},
    {0x9203, "BrightnessValue", nullptr, nullptr, nullptr, R::None},
    {0x9204, "ExposureBiasValue", nullptr, nullptr, nullptr, R::None},
    {0x9205, "MaxApertureValue", nullptr, nullptr, "F%0.1f", R::None},
    {0x9206, "SubjectDistance", nullptr, nullptr, nullptr, R::None},
    {0x9207, "MeteringMode", nullptr, "0:Unknown,1:Average,2:Center,3:Spot,4:MultiSpot,5:MultiSegment,6:Partial",
     nullptr, R::None},
    {0x9208, "LightSource", nullptr,
     "0:Unidentified,1:Daylight,2:Fluorescent,3:Tungsten,10:Flash,17:Std A,18:Std B,19:Std C", nullptr, R::None},
    {0x9209, "Flash", nullptr, nullptr, nullptr, R::Flash},
    {0x920A, "FocalLength", nullptr, nullptr, "%5.2f mm", R::None},
    {0x920B, "FlashEnergy", nullptr, nullptr, nullptr, R::None},
    {0x920C, "SpatialFrequencyResponse", nullptr, nullptr, nullptr, R::None},
    {0x920D, "Noise", nullptr, nullptr, nullptr, R::None},
    {0x920E, "FocalPlaneXResolution", nullptr, nullptr, nullptr, R::None},
    {0x920F, "FocalPlaneYResolution", nullptr, nullptr, nullptr, R::None},
    {0x9210, "FocalPlaneResolutionUnit", nullptr, "1:None Specified,2:Inch,3:Centimeter", nullptr, R::None},
    {0x9211, "ImageNumber", nullptr, nullptr, nullptr, R::None},
    {0x9212, "SecurityClassification", nullptr, nullptr, nullptr, R::None},
    {0x9213, "ImageHistory", nullptr, nullptr, nullptr, R::None},
    {0x9214, "SubjectLocation", nullptr, nullptr, nullptr, R::None},
    {0x9215, "ExposureIndex", nullptr, nullptr, nullptr, R::None},
    {0x9216, "TIFF/EPStandardID", nullptr, nullptr, nullptr, R::None},
    {0x9217, "SensingMethod", nullptr, nullptr, nullptr, R::None},
    {0x923F, "StoNits", nullptr, nullptr, nullptr, R::None},
    {0x927C, "MakerNote", nullptr, nullptr, nullptr, R::None},
    {0x9286, "UserComment", nullptr, nullptr, nullptr, R::UserComment},
    {0x9290, "SubSecTime", nullptr, nullptr, nullptr, R::None},
    {0x9291, "SubSecTimeOriginal", nullptr, nullptr, nullptr, R::None},
    {0x9292, "SubSecTimeDigitized", nullptr, nullptr, nullptr, R::None},
    {0x953C, "ImageSourceData", nullptr, nullptr, nullptr, R::None},
    {0x9C9B, "Title", nullptr, nullptr, nullptr, R::Utf16Text},
    {0x9C9C, "Comments", nullptr, nullptr, nullptr, R::Utf16Text},
    {0x9C9D, "Author", nullptr, nullptr, nullptr, R::Utf16Text},
    {0x9C9E, "Keywords", nullptr, nullptr, nullptr, R::Utf16Text},
    {0x9C9F, "Subject", nullptr, nullptr, nullptr, R::Utf16Text},
    {0xA000, "FlashPixVersion", nullptr, nullptr, nullptr, R::None},
    {0xA001, "ColorSpace", nullptr, "0:sBW,1:sRGB", nullptr, R::None},
    {0xA002, "ExifImageWidth", nullptr, nullptr, nullptr, R::None},
    {0xA003, "ExifImageLength", nullptr, nullptr, nullptr, R::None},
    {0xA004, "RelatedSoundFile", nullptr, nullptr, nullptr, R::None},
    {0xA005, "InteroperabilityOffset", nullptr, nullptr, nullptr, R::None},
    {0xA20B, "FlashEnergy", nullptr, nullptr, nullptr, R::None},
    {0xA20C, "SpatialFrequencyResponse", nullptr, nullptr, nullptr, R::None},
    {0xA20E, "FocalPlaneXResolution", nullptr, nullptr, nullptr, R::None},
    {0xA20F, "FocalPlaneYResolution", nullptr, nullptr, nullptr, R::None},
    {0xA210, "FocalPlaneResolutionUnit", nullptr, "1:None Specified,2:Inch,3:Centimeter", nullptr, R::None},
    {0xA211, "ImageNumber", nullptr, nullptr, nullptr, R::None},
    {0xA212, "SecurityClassification", nullptr, nullptr, nullptr, R::None},
    {0xA213, "ImageHistory", nullptr, nullptr, nullptr, R::None},
    {0xA214, "SubjectLocation", nullptr, nullptr, nullptr, R::None},
    {0xA215, "ExposureIndex", nullptr, nullptr, nullptr, R::None},
    {0xA216, "TIFF/EPStandardID", nullptr, nullptr, nullptr, R::None},
    {0xA217, "SensingMethod", nullptr,
     "0:Unknown,1:MonochromeArea,2:OneChipColorArea,3:TwoChipColorArea,4:ThreeChipColorArea,5:ColorSequentialArea,6:"
     "MonochromeLinear,7:TriLinear,8:ColorSequentialLinear",
     nullptr, R::None},
    {0xA300, "FileSource", nullptr, "1:Unknown,3:Digital Still Camera", nullptr, R::None},
    {0xA301, "SceneType", nullptr, "0:Unknown,1:Directly Photographed", nullptr, R::None},
    {0xA302, "CFAPattern", nullptr, nullptr, nullptr, R::None},
    {0xA401, "CustomRendered", nullptr, "0:Normal process,1:Custom process", nullptr, R::None},
    {0xA402, "ExposureMode", nullptr, "0:Auto,1:Manual,2:Auto bracket", nullptr, R::None},
    {0xA403, "WhiteBalance", nullptr, "0:Auto,1:Manual", nullptr, R::None},
    {0xA404, "DigitalZoomRatio", nullptr, nullptr, nullptr, R::None},
    {0xA405, "FocalLengthin35mmFilm", "Focal Length in 35mm Film", nullptr, "%5.2f mm", R::None},
    {0xA406, "SceneCaptureType", nullptr, "0:Standard,1:Landscape,2:Portrait,3:Night scene", nullptr, R::None},
    {0xA407, "GainControl", nullptr, "0:None,1:Low gain up,2:High gain up,3:Low gain down,4:High gain down", nullptr,
     R::None},
    {0xA408, "Contrast", nullptr, "0:Normal,1:Soft,2:Hard", nullptr, R::None},
    {0xA409, "Saturation", nullptr, "0:Normal,1:Low,2:High", nullptr, R::None},
    {0xA40A, "Sharpness", nullptr, "0:Normal,1:Soft,2:Hard", nullptr, R::None},
    {0xA40B, "DeviceSettingDescription", nullptr, nullptr, nullptr, R::None},
    {0xA40C, "SubjectDistanceRange", nullptr, "0:Unknown,1:Macro,2:Close view,3:Distant view", nullptr, R::None},
    {0xA420, "ImageUniqueID", nullptr, "0:Close view,1:Distant view", nullptr, R::None},
    {0x0000, "Unknown", nullptr, nullptr, nullptr, R::None},
};

constexpr TTagRowDef kGPSRows[] = {
    {0x0000, "GPSVersionID", nullptr, nullptr, nullptr, R::None},
    {0x0001, "GPSLatitudeRef", nullptr, nullptr, nullptr, R::None},
    {0x0002, "GPSLatitude", nullptr, nullptr, nullptr, R::Degrees},
    {0x0003, "GPSLongitudeRef", nullptr, nullptr, nullptr, R::None},
    {0x0004, "GPSLongitude", nullptr, nullptr, nullptr, R::Degrees},
    {0x0005, "GPSAltitudeRef", nullptr, "0:Sealevel", nullptr, R::None},
    {0x0006, "GPSAltitude", nullptr, nullptr, nullptr, R::None},
    {0x0007, "GPSTimeStamp", nullptr, nullptr, nullptr, R::Time},
    {0x0008, "GPSSatellites", nullptr, nullptr, nullptr, R::None},
    {0x0009, "GPSStatus", nullptr, nullptr, nullptr, R::None},
    {0x000A, "GPSMeasureMode", nullptr, nullptr, nullptr, R::None},
    {0x000B, "GPSDOP", nullptr, nullptr, nullptr, R::None},
    {0x000C, "GPSSpeedRef", nullptr, nullptr, nullptr, R::None},
    {0x000D, "GPSSpeed", nullptr, nullptr, nullptr, R::None},
    {0x000E, "GPSTrackRef", nullptr, nullptr, nullptr, R::None},
    {0x000F, "GPSTrack", nullptr, nullptr, nullptr, R::None},
    {0x0010, "GPSImageDirectionRef", nullptr, nullptr, nullptr, R::None},
    {0x0011, "GPSImageDirection", nullptr, nullptr, nullptr, R::None},
    {0x0012, "GPSMapDatum", nullptr, nullptr, nullptr, R::None},
    {0x0013, "GPSDestLatitudeRef", nullptr, nullptr, nullptr, R::None},
    {0x0014, "GPSDestLatitude", nullptr, nullptr, nullptr, R::Degrees},
    {0x0015, "GPSDestLongitudeRef", nullptr, nullptr, nullptr, R::None},
    {0x0016, "GPSDestLongitude", nullptr, nullptr, nullptr, R::Degrees},
    {0x0017, "GPSDestBearingkRef", nullptr, nullptr, nullptr, R::None},
    {0x0018, "GPSDestBearing", nullptr, nullptr, nullptr, R::None},
    {0x0019, "GPSDestDistanceRef", nullptr, nullptr, nullptr, R::None},
    {0x001A, "GPSDestDistance", nullptr, nullptr, nullptr, R::None},
    {0x001B, "GPSProcessingMode", nullptr, nullptr, nullptr, R::None},
    {0x001C, "GPSAreaInformation", nullptr, nullptr, nullptr, R::None},
    {0x001D, "GPSDateStamp", nullptr, nullptr, nullptr, R::None},
    {0x001E, "GPSDifferential", nullptr, nullptr, nullptr, R::None},
};

// Tests for the plain ASCII letters only, whatever the locale is. Digits, the slash in "IPTC/NAA"
// and bytes of multi-byte characters all count as not capital, which decides where
// DescriptionFromName puts its blanks. Any char value can be passed, negative ones too, which the
// library's isupper does not allow.
bool IsCapital(char c) { return c >= 'A' && c <= 'Z'; }

}  // namespace

std::string DescriptionFromName(std::string_view name) {
  std::string result;
  // The eight extra bytes leave room for the blanks, so a name with up to eight of them is built
  // without a second allocation. This is no limit: with more blanks the string simply grows.
  result.reserve(name.size() + 8);
  for (std::size_t i = 0; i < name.size(); ++i) {
    // The test for i > 0 has to come first: it keeps name[i - 1] inside the name and prevents a
    // blank before the first word. The previous character is taken from the name and not from the
    // result, so blanks already added have no influence. Digits and signs count as the end of a
    // word: "T4Options" gives "T4 Options", and "IPTC/NAA" gives "IPTC/ NAA".
    if (i > 0 && IsCapital(name[i]) && !IsCapital(name[i - 1])) result += ' ';
    result += name[i];
  }
  return result;
}

// Makes one entry for each row and keeps the order of the rows, which matters twice: FindTagRow
// returns the first match, and UnknownTagRow relies on the last place. The texts are copied into
// strings, so the rows need not outlive the call. Neither duplicate numbers nor duplicate names
// are rejected; "FlashEnergy", for example, stands in the main rows under both 0x920B and 0xA20B.
// The rows pointer must lead to at least count rows; with a count of 0 it is not read and the
// table is empty.
TTagTable BuildTagTable(TTagTableId id, const TTagRowDef* rows, std::size_t count, bool deriveDescriptions) {
  TTagTable table;
  // The final size is known, so the entries are stored without moving them about while the table
  // grows. It is an economy only; the result would be the same without it.
  table.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const TTagRowDef& row = rows[i];
    // A new entry for every row, so no text of the row before can remain when the current row has
    // nullptr in that place. Fields not set below keep their defaults: ValueFormat and Size are 0,
    // RawPos is -1, and Data and Raw are empty, as a table row describes a tag and has no value
    // yet.
    TTagEntry entry;
    // Since the same number occurs in several tables, the id is what lets a copied entry still
    // tell which table it came from. The number alone would leave GPSLatitude and
    // InteroperabilityVersion, both 0x0002, indistinguishable.
    entry.TableId = id;
    entry.Tag = row.Tag;
    // The name is the one text a row must have: it is assigned without a test, and a std::string
    // must not be given nullptr. It also has to be set before the description, which may be made
    // from it.
    entry.Name = row.Name;
    // A description written in the row wins over a derived one, whatever deriveDescriptions says.
    // The row "FocalLengthin35mmFilm" shows the need: derived from the name it would read "Focal
    // Lengthin35mm Film", since neither the small "in" nor the digits start a new word. With
    // deriveDescriptions false the name is taken unchanged, so "ExposureTime" would stay one word
    // instead of becoming "Exposure Time". Either way an entry with a name that is not empty also
    // gets a description.
    if (row.Desc)
      entry.Desc = row.Desc;
    else
      entry.Desc = deriveDescriptions ? DescriptionFromName(entry.Name) : entry.Name;
    // A std::string must not be assigned nullptr, hence the tests here and for the format text. A
    // row without a list leaves the string empty, so after this point "no list" and "an empty
    // list" can no longer be told apart.
    if (row.DecodeList) entry.DecodeList = row.DecodeList;
    // Independent of the decode list: the table does not stop a row from having both, or neither.
    // FNumber, for instance, has only the format "F%0.1f", while Orientation has only a list.
    if (row.FormatText) entry.FormatText = row.FormatText;
    // Needs no test, as a row without a special routine says so itself with the value None, which
    // is also the default of the entry.
    entry.Routine = row.Routine;
    // Moving hands the strings over instead of copying them a second time. The emptied entry is
    // not used again, because the next round starts with a new one.
    table.push_back(std::move(entry));
  }
  return table;
}

// Returns the same table at every call, so references to it and pointers to its entries stay valid
// until the statics are destroyed at program end. Callers that want to fill in a value must do so
// in a copy of the entry, as the table itself is const and shared by all.
const TTagTable& MainTagTable() {
  // The row count comes from the array itself, so a new row needs no second change here. It must
  // however go in before the closing "Unknown" row. The language guarantees that the static is
  // initialised only once, even when several threads arrive together; the others wait until the
  // table is complete.
  static const TTagTable table = BuildTagTable(ttMain, kMainRows, std::size(kMainRows), true);
  return table;
}

// Works like MainTagTable but has its own static, so the GPS table is not built until someone asks
// for it. A program that meets no GPS directory need not pay for it.
const TTagTable& GPSTagTable() {
  // The id passed must belong to the rows passed; nothing checks the pair. With ttMain here, every
  // GPS entry would claim to come from the main table.
  static const TTagTable table = BuildTagTable(ttGPS, kGPSRows, std::size(kGPSRows), true);
  return table;
}

const TTagEntry& UnknownTagRow() { return MainTagTable().back(); }

// Returns a pointer into the given table and passes no ownership. It is valid only as long as that
// table lives and is not changed, so a temporary table must not be passed. Tables from
// MainTagTable and GPSTagTable meet this for the whole run. Tag 0 is no special case: in the main
// table it finds the "Unknown" row, in the GPS table GPSVersionID.
const TTagEntry* FindTagRow(const TTagTable& table, std::uint16_t tag) {
  // Looks at the rows one after another, so the table need not be sorted. A binary search would
  // not work on the main rows as they stand, since tag 0 comes last there, behind 0xA420. When a
  // number occurs twice, the earlier row hides the later one.
  for (const TTagEntry& entry : table)
    if (entry.Tag == tag) return &entry;
  // Also reached for an empty table. Callers must test for nullptr before using the row; the
  // "Unknown" row is not put in here, so they can tell a tag without a row from a known one.
  return nullptr;
}

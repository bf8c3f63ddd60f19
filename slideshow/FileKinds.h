#pragma once
// What a file is and which slideshow object stands for it.
//
// A file's kind comes from its extension: a picture when a picture format
// opens it, else a sound or a video when the program's sound or video
// filters name it, else unknown. The object classes register the extensions
// they open; the extension table maps each extension to those classes in
// the plug-in registry's order, and the main settings (when a settings
// object offers IMainPropertiesFileObjects) choose among them and name a
// tool-box preset per kind.
//
// Also here: the open dialogs' filter of every openable file, the compare
// routines by which object lists are sorted and the sorting of file lists.
//
// The table and the filter are built on the main thread at start (the filter
// through the after-initialization list, the table once that list has run)
// and may be read from any thread afterwards.

#include "framework/vcl/Object.h"
#include "framework/vcl/OwnedObject.h"
#include "framework/vcl/StringList.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TSlideShowObject;
class TSlideShowObjectList;
struct IMainPropertiesFileObjects;

// File kinds (3 is not used).
inline constexpr std::int32_t fkPicture = 0;
inline constexpr std::int32_t fkSound = 1;
inline constexpr std::int32_t fkVideo = 2;
inline constexpr std::int32_t fkUnknown = 4;

// One entry of the extension table.
struct TFileFormatInfo {
  // Upper case, without the dot.
  std::string Ext;
  const TClass* ObjectClass = nullptr;
};

// True for the extensions of formats that can store an alpha channel: PNG,
// TGA, PSD, TIF and TIFF.
bool MayHaveAlphaChannel(const std::string& fileName);

// The kind of a file by its extension.
std::int32_t GetFileKind(const std::string& fileName);
// The kind of an extension without dot: picture when the picture formats
// open it, else sound, else video (by the program's filters), else unknown.
std::int32_t GetFileKindOfExtension(const std::string& ext);

// Rebuilds the extension table and the supported extensions from the object
// classes in the plug-in registry (the picture extensions read afresh, so
// formats registered late count).
void BuildExtensionClassTable();
// A copy of the table: sorted by extension, one extension's classes in
// registry order.
std::vector<TFileFormatInfo> ExtensionClassTable();
// A new sorted list (the caller owns it) of every extension some object
// class opens, each once.
std::unique_ptr<TStringList> SupportedExtensions();

// The object class for a file: of the classes that open its extension, the
// one the main settings prefer for its kind, else the first; nil when no
// class opens it.
const TClass* FindObjectClassForFile(const std::string& fileName);
// The same with the given choices (nil: none) in place of the program-wide
// settings list's.
const TClass* FindObjectClassForFile(const std::string& fileName, IMainPropertiesFileObjects* settings);
// A new owning list without owner that holds the objects for the file: the
// objects of the kind's tool-box preset when the main settings name one that
// loads, else one object of FindObjectClassForFile's class that took the
// file name. Nil when there is none or anything fails.
TOwnedObject<TSlideShowObjectList> CreateObjectsForFile(const std::string& fileName);
// The same with the given choices of classes and presets (nil: none) in place
// of the program-wide settings list's, so a worker thread can work on a copy
// taken in the main thread and never reads the live list.
TOwnedObject<TSlideShowObjectList> CreateObjectsForFile(const std::string& fileName,
                                                        IMainPropertiesFileObjects* settings);

// Builds the open dialogs' filter: the all-in-one entries of the pictures,
// videos and sounds, then the entry of every mask and the entries of every
// format.
void BuildOpenFileFilter();
// The filter BuildOpenFileFilter built; empty before.
std::string OpenFileFilter();

// The program's filters of sound and video files (translated texts).
std::string GetSoundFileFilter();
std::string GetVideoFileFilter();

// Compare routines for object lists: <0, 0 or >0. Each is a total order
// (safe for any sort): objects without a file name, tree path or readable
// date come first, and two such compare equal.
// By tree path, index by index; a path before the paths it starts.
int CompareByTreePath(TSlideShowObject* a, TSlideShowObject* b);
// By the folder of the sort file name, letter case ignored.
int CompareByFolder(TSlideShowObject* a, TSlideShowObject* b);
// By the sort file name without folder and extension, letter case ignored.
int CompareByFileName(TSlideShowObject* a, TSlideShowObject* b);
// Newest file first (files that cannot be read last); equal times by name.
int CompareByFileDate(TSlideShowObject* a, TSlideShowObject* b);
int CompareByFileDateReverse(TSlideShowObject* a, TSlideShowObject* b);
// Oldest EXIF date first, dates of the same millisecond equal.
int CompareByExifDate(TSlideShowObject* a, TSlideShowObject* b);
int CompareByExifDateReverse(TSlideShowObject* a, TSlideShowObject* b);

// Sorts a list of file names (stably; bit 7 of sortKind is ignored):
//   0 unsorted;
//   1 (and 9 to 127) by the trailing number of the bare name, names with a
//     number first, then by the name without folder;
//   2 by the name without folder;
//   3 by the trailing number, then by the full name;
//   4 by the full name;
//   5 to 8 the kinds 1 to 4 reversed.
// Names compare with letter case ignored. A sorted list is left alone.
void SortFileList(TStringList& list, std::uint8_t sortKind);

// The unit's start-up (queues BuildOpenFileFilter in the after-initialization
// list) and shut-down (frees the table and the filter).
void InitializeFileKinds();
void FinalizeFileKinds();

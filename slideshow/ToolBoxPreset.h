#pragma once
// A tool-box preset: a stored group of slideshow objects with a title, a
// description and an author, used to make the objects for a dropped file.
//
// A preset is a container of the slideshow type (file type 1281, version
// 768 or later) with these top-level chunks:
//   1281  one sub-chunk of five strings: the name the preset was saved
//         under, title, description, author and a reserved empty string;
//   1280  (only when objects take a file name) an integer N, then N tree
//         paths of those objects;
//   1026  the object list, followed by the chunks it announces.

#include "framework/OrvStreamWinTypes.h"
#include "framework/vcl/Object.h"
#include "framework/vcl/OwnedObject.h"
#include "slideshow/SlideShowObject.h"

#include <cstdint>
#include <string>
#include <vector>

class TSlideShowObjectList;

inline constexpr std::int32_t ToolBoxPresetInfoChunk = 1281;
inline constexpr std::int32_t ToolBoxPresetPathsChunk = 1280;
// The oldest container version a preset file may have.
inline constexpr std::int32_t OldestToolBoxPresetVersion = 768;

class TToolBoxPreset : public TObject {
  BV_CLASS(TToolBoxPreset, TObject)
public:
  // Empty: no objects, no paths, empty texts.
  TToolBoxPreset();
  ~TToolBoxPreset() override;

  // Writes the info chunk, the path chunk (only when there are paths) and
  // the object list (when there is one) into an open container, each chunk
  // counted in its header. False at the first part that fails.
  virtual bool SaveToStream(TOrvStreamWinTypes* stream);
  // Writes the preset as a new container file (file type 1281, version 778).
  // The old file is replaced only when everything was written; False on
  // any error.
  virtual bool SaveToFile(const std::string& fileName);
  // Reads the chunks of an open container (the stream stands after its
  // header) in place of the objects and paths held before; the texts change
  // where the container has an info chunk. False at the first damaged
  // chunk; what was read up to there stays, and a preset that failed must
  // be discarded.
  virtual bool LoadFromStream(TOrvStreamWinTypes* stream);
  // Opens the file read-only and reads it when it is of file type 1281 and
  // version 768 or later. On success FileName becomes fileName and, with
  // translate, the texts are translated. False for any other file or error.
  virtual bool LoadFromFile(const std::string& fileName, bool translate);
  // Frees the objects and forgets the paths.
  virtual void Clear();
  // Title, Description and Author from the translation table of fileName in
  // the current language (each kept where the table has no text for it).
  // False when there is no such table.
  virtual bool Translate(const std::string& fileName);

  // FileObjectPaths := the paths of the top-level objects that have a file
  // name, in order; none without objects.
  virtual void CollectFileObjectPaths();
  // A new preset that Assign made a copy of this one.
  virtual TOwnedObject<TToolBoxPreset> Clone();
  // Takes texts, paths and objects of source through its stored form: the
  // objects are copies, and StoredName is the name source was saved under.
  // A source that fails to write changes nothing; one whose stored form
  // fails to read leaves what was read of it.
  virtual void Assign(TToolBoxPreset* source);

  // Makes the stored file names of every object of list (nil: the preset's
  // objects) that has file names, collections' children included, absolute
  // against the folder of the preset file (FileName, else StoredName); then
  // gives every object at a stored path that has a file name fileName.
  // Paths that reach no object, or an object without file name, are passed
  // over.
  virtual void AssignFileName(const std::string& fileName, TSlideShowObjectList* list = nullptr);

  // The preset's objects; nil until read.
  TSlideShowObjectList* GetObjects() const { return FObjects.get(); }
  // Takes the object list out: the caller owns it and the preset holds
  // none. Nil when the preset has none.
  TOwnedObject<TSlideShowObjectList> ExtractObjects();

  // The tree paths (in the object list) of the objects that take the file
  // name of a dropped file.
  std::vector<TPath> FileObjectPaths;

  // The first string of the info record as read.
  std::string StoredName;
  // The file the preset was loaded from.
  std::string FileName;
  std::string Title;
  std::string Description;
  std::string Author;
  // The preset's place in a list of presets; -1 when in none.
  std::int32_t Index = -1;

private:
  void WriteInfo(TOrvStreamWinTypes* stream);
  void WritePaths(TOrvStreamWinTypes* stream);
  void ReadInfo(TOrvStreamWinTypes* stream);
  void ReadPaths(TOrvStreamWinTypes* stream);

  TOwnedObject<TSlideShowObjectList> FObjects;
};

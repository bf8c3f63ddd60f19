#pragma once
// Movement paths: a rectangle curve in the path space of 1,000,000 ×
// 1,000,000 units that says where a picture or text stands over time; the
// pair of paths (movement and camera pan) that the path editors save as
// preset files; the preset entry of a list; and the settings class of the
// movement paths.
//
// Preset file: a container of file type 3842, version 256, with chunk 256
// holding the movement path and chunk 257 the camera pan (other chunks are
// skipped). A path is two sub-chunks: the reference rectangle (four doubles,
// always 0, 0, 1, 1; not read back) and the curve.

#include "framework/Properties.h"
#include "framework/vcl/OwnedObject.h"
#include "slideshow/TimeToValue.h"

#include <cstdint>
#include <string>

class TOrvStream;

inline constexpr std::int32_t MovementPathFileType = 3842;
inline constexpr std::int32_t MovementPathFileVersion = 256;
inline constexpr std::int32_t MovementPathChunk = 256;
inline constexpr std::int32_t PanZoomPathChunk = 257;

class TMovementPath : public TObject {
  BV_CLASS(TMovementPath, TObject)
public:
  TMovementPath();

  // The curve's Assign from source's curve.
  virtual void Assign(const TMovementPath* source);
  // Empties the curve, skips the reference rectangle and reads the curve:
  // the curve's read result; false on a stream error. Never raises; the
  // blocks opened here are closed again.
  virtual bool LoadFromStream(TOrvStream* stream);
  // The curve's write result; false on a stream error. Never raises.
  virtual bool SaveToStream(TOrvStream* stream);
  // A new empty curve in place of the old one.
  void Clear();

  TOwnedObject<TTimeToRectValue> Curve;
};

class TCombinedMovementPath : public TObject {
  BV_CLASS(TCombinedMovementPath, TObject)
public:
  // Both paths empty.
  TCombinedMovementPath();

  // Writes the preset file safely: the old file stays unless every write
  // succeeded. False on any error; never raises.
  bool SaveToFile(const std::string& fileName);
  // Chunk 256 when MovementPath is there, then 257 when PanZoomPath is;
  // true only when both were there and written.
  bool SaveToStream(TOrvStream* container);
  // False for a missing or unreadable file; never raises.
  bool LoadFromFile(const std::string& fileName);
  // False for another file type (any version is read). Each path chunk
  // replaces its path by a newly read one; after a failed read later path
  // chunks leave their new path empty. True when every read succeeded.
  bool LoadFromStream(TOrvStream* container);

  TOwnedObject<TMovementPath> MovementPath;
  TOwnedObject<TMovementPath> PanZoomPath;
};

// A preset in a list of presets: the full name of its file.
class TMovementPathItem : public TObject {
  BV_CLASS(TMovementPathItem, TObject)
public:
  TMovementPathItem() = default;
  explicit TMovementPathItem(std::string fileName) : FileName(std::move(fileName)) {}

  std::string FileName;
};

// The settings of the movement paths; no fields of their own yet.
class TMovementPathProperties : public TProperties {
  BV_CLASS(TMovementPathProperties, TProperties)
public:
  TMovementPathProperties() = default;

  // The base's frame names, then "TMovementPathPropertyEditorFrame".
  void GetEditorFrameClassNames(std::string& names) override;
};

// The editor frame class TMovementPathProperties names.
extern const char* const MovementPathPropertyEditorFrameName;  // "TMovementPathPropertyEditorFrame"

// Adds the module's TMovementPathProperties to its program-wide settings
// list under "Grundeinstellungen" (once; the list owns it) and queues the
// caption refresh for after the language set-up.
void InitializeMovementPath();
// The program-wide list frees the object; nothing else to undo.
void FinalizeMovementPath();

#pragma once
// The folders the user visited, oldest first, for the folder box and for
// going back and forward. Folders are kept with a trailing "/" and compare
// exactly (Linux names are case-sensitive).

#include "framework/Properties.h"
#include "framework/vcl/OwnedObject.h"
#include "framework/vcl/StringList.h"

#include <cstdint>
#include <string>

class TRecentDirProperties : public TProperties {
  BV_CLASS(TRecentDirProperties, TProperties)
public:
  TRecentDirProperties();
  ~TRecentDirProperties() override;

  // The base's frame names, then "TPropertiesRecentDirEditorFrame".
  void GetEditorFrameClassNames(std::string& names) override;
  // One sub-chunk: the folders as CR LF separated lines, then MaxCount as
  // read (the list is not trimmed by reading).
  bool SaveToOrvStream(TOrvStream* stream) override;
  bool LoadFromOrvStream(TOrvStream* stream) override;

  // Appends the folder with a trailing "/" unless it is empty, listed, or
  // holds a CR or LF (the list is stored as lines); the oldest folders make
  // room when the list is full.
  void AddFolder(const std::string& folder);
  // The folder before (after) the given one; the given folder itself when
  // it is the first (last) or not listed.
  std::string GetPreviousFolder(const std::string& folder);
  std::string GetNextFolder(const std::string& folder);
  // Stores the maximum and drops the newest folders beyond it.
  void SetMaxCount(std::int32_t count);
  std::int32_t GetMaxCount() const { return FMaxCount; }
  // The number of folders kept: the maximum, but at least 1.
  std::int32_t EffectiveMaxCount() const { return FMaxCount < 1 ? 1 : FMaxCount; }

  TStringList* Folders() const { return FFolders.get(); }

private:
  // Index of the folder with a trailing "/", compared exactly; -1 for none.
  int IndexOfFolder(const std::string& folder) const;

  TOwnedObject<TStringList> FFolders;
  std::int32_t FMaxCount = 10;
};

extern const char* const PropertiesRecentDirEditorFrameName;  // "TPropertiesRecentDirEditorFrame"

// The program-wide list's instance, added under "Grundeinstellungen" (owned
// by the list) when there is none; the browser application calls it.
TRecentDirProperties* RegisterRecentDirProperties();

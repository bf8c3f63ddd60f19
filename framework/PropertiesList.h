#pragma once
// Lists of settings objects: the program-wide settings of a module, the
// settings of a slideshow document, the copies an options dialog edits.
//
// A list stores itself in the registry (one binary value per settings class,
// named after the class) and in container streams and settings-list files
// (file type 1287, version 256): one chunk 257 per entry, holding the class
// name and one sub-chunk with what the object wrote. Loading matches stored
// data to entries by class name; names no entry has are skipped, and one
// entry that fails to load does not stop the others.

#include "framework/Properties.h"
#include "platform/Registry.h"

#include <cstdint>
#include <string>
#include <vector>

class TOrvStream;

constexpr std::int32_t PropertiesListFileType = 1287;
constexpr std::int32_t PropertiesListFileVersion = 256;
constexpr std::int32_t PropertiesListChunkId = 257;

// One entry of a settings list.
class TPropertiesListItem : public TObject {
  BV_CLASS(TPropertiesListItem, TObject)
public:
  TPropertiesListItem(const TClass* owner, TProperties* properties, std::string caption, bool ownsProperties);
  // Frees the settings object when the entry owns it.
  ~TPropertiesListItem() override;

  // Who registered the entry (a class); only copied, never looked at.
  const TClass* Owner;
  TProperties* Properties;
  // The group under which option pages show the entry.
  std::string Caption;
  bool OwnsProperties;
};

class TPropertiesList : public TPlugin {
  BV_CLASS(TPropertiesList, TPlugin)
public:
  TPropertiesList() = default;
  ~TPropertiesList() override;

  // The first entry whose object is exactly of that class (not a descendant).
  virtual TPropertiesListItem* FindItemByClass(const TClass* cls);
  // The first entry whose object's class name equals the name, letter case ignored.
  virtual TPropertiesListItem* FindItemByClassName(const std::string& name);
  virtual TProperties* FindByClass(const TClass* cls);
  virtual TProperties* FindByClassName(const std::string& name);
  template <class T>
  T* FindByClass() {
    return static_cast<T*>(FindByClass(ClassOf<T>()));
  }
  // Makes an object of the class with its virtual constructor and appends it.
  virtual TProperties* AddNew(const TClass* owner, const TPropertiesClass* propertiesClass, const std::string& caption,
                              bool ownsProperties);
  // Appends an existing object; answers its index.
  virtual int AddProperties(const TClass* owner, TProperties* properties, const std::string& caption,
                            bool ownsProperties);
  // RemoveByClass with the object's class.
  virtual void RemoveProperties(TProperties* properties);
  // Removes and destroys FindItemByClass's entry, when there is one.
  virtual void RemoveByClass(const TClass* cls);
  virtual void SetCaptionByClass(const TClass* cls, const std::string& caption);
  virtual void SetCaptionByClassName(const std::string& name, const std::string& caption);
  // ResetToDefaults of every object, in list order.
  virtual void ResetToDefaults();
  // Copies every entry of source into the object of the same class here, or
  // into a new owned object added with the source entry's owner and caption.
  // With clearFirst and confirm both set the list is emptied first. A failing
  // entry is skipped; the others are still copied.
  virtual void AssignList(TPropertiesList* source, bool clearFirst, bool confirm);

  // One binary value per object, named after its class, below key of the
  // root (created when missing). Never raises; false when the key cannot be
  // opened or any object could not be written (the others are still written).
  virtual bool SaveToRegistry(const std::string& key, std::int32_t fileType, std::int32_t fileVersion, HKEY rootKey);
  // Loads every value of the key that names the class of an entry. False only
  // when the key cannot be opened; objects that fail keep what they read.
  virtual bool LoadFromRegistry(const std::string& key, std::int32_t fileType, std::int32_t fileVersion,
                                HKEY rootKey);
  // One chunk 257 per entry; false when an entry could not be written (that
  // entry is then left out, the others are written).
  virtual bool SaveToOrvStream(TOrvStream* stream);
  // Reads chunks 257 from the stream's position; other chunks, unknown
  // classes and unread data are skipped. False when an entry failed to load
  // or the chunks end before the stream's chunk count.
  virtual bool LoadFromOrvStream(TOrvStream* stream);
  // A missing or damaged file gives false. File type and version override the
  // file's own when not 0, for the objects to branch on.
  virtual bool LoadFromFile(const std::string& fileName, std::int32_t fileType, std::int32_t fileVersion);
  // Writes a settings-list file safely: a failed write leaves the old file.
  virtual bool SaveToFile(const std::string& fileName);

  int GetCount() const { return static_cast<int>(FItems.size()); }
  // nullptr for an index out of range.
  TProperties* GetProperties(int index) const;
  TPropertiesListItem* GetItem(int index) const;
  // Enters the list in the module-wide object list under this module's
  // handle, unless an object of the same class name is there for the module.
  void RegisterProgramProperties();

private:
  void Clear();
  bool SaveItem(TOrvStream* stream, TPropertiesListItem* item);
  bool LoadChunk(TOrvStream* stream);

  std::vector<TPropertiesListItem*> FItems;
};

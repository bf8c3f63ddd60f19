#pragma once
// The file-name interface of slideshow objects and settings, and a plain
// container of file names that answers it.

#include "framework/InterfaceImp.h"
#include "framework/StringListInt.h"
#include "framework/vcl/StringList.h"

#include <string>

struct IFilename : IInterface {
  BV_GUID(IFilename, "{82715B8F-3BE1-4E73-A42E-000000000213}")
  // The resolved full name.
  virtual std::string GetFileName() = 0;
  virtual void SetFileName(const std::string& name) = 0;
  // Every name, resolved, in a new list.
  virtual IPtr<IStringList> GetFileNames() = 0;
  virtual void ReplaceFileName(const std::string& oldName, const std::string& newName) = 0;
  // Every name as stored (not resolved), in a new list.
  virtual IPtr<IStringList> GetStoredFileNames() = 0;
  // The name that sorting by file name uses.
  virtual std::string GetSortFileName() = 0;
  virtual void SetStoredFileName(const std::string& name) = 0;
  // True for the names of a slideshow document, its settings and objects;
  // False for plain containers of names and for players.
  virtual bool IsDocumentFile() = 0;
};

// The files of a set that its owner (the CD wizard) fills into FileNames().
class TIFilenameContainer : public TInterfaceImp, public IFilename {
  BV_CLASS(TIFilenameContainer, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, IFilename)
public:
  TIFilenameContainer() = default;

  TStringList& FileNames() { return FFileNames; }

  std::string GetFileName() override { return std::string(); }
  void SetFileName(const std::string&) override {}
  IPtr<IStringList> GetFileNames() override;
  // Every entry equal to oldName (compared exactly) becomes newName.
  void ReplaceFileName(const std::string& oldName, const std::string& newName) override;
  IPtr<IStringList> GetStoredFileNames() override { return GetFileNames(); }
  std::string GetSortFileName() override { return std::string(); }
  void SetStoredFileName(const std::string&) override {}
  bool IsDocumentFile() override { return false; }

private:
  TStringList FFileNames;
};

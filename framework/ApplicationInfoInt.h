#pragma once
// The application's identity: maker and product names, version parts, the
// registry key and the folders of the program.

#include "framework/vcl/Interface.h"

#include <string>

struct IApplicationInfo : IInterface {
  BV_GUID(IApplicationInfo, "{D7E87652-F30D-4826-895D-1FF884551839}")
  virtual std::string GetCompanyName() = 0;
  virtual std::string GetProductName() = 0;
  virtual std::string GetCopyright() = 0;
  virtual std::string GetHomepageURL() = 0;
  virtual std::string GetHomepageHost() = 0;
  virtual std::string GetMajorVersion() = 0;
  virtual std::string GetMainVersion() = 0;
  virtual std::string GetVersionSuffix() = 0;
  virtual std::string GetVersion() = 0;
  // "\Software\<company>\<product>\<major>.x\"
  virtual std::string GetRegistryKey() = 0;
  // "<company>/<product>/" below the user's application-data folder.
  virtual std::string GetDataSubPath() = 0;
  // Asks the temporary-folder service for its folder; raises when there is none.
  virtual void CheckTempFolder() = 0;
  virtual std::string GetHelpFile() = 0;
  virtual std::string GetProductPictureFile() = 0;
  virtual std::string GetProductFolderName() = 0;
  virtual std::string GetContactAddress() = 0;
  virtual std::string GetPluginFolder() = 0;
};

struct IApplicationViewInfo : IApplicationInfo {
  BV_GUID(IApplicationViewInfo, "{A973F62B-7803-4F52-924E-7F6F2F182C89}")
  // The default view layout, relative to the "Views" folder below the program's presets.
  virtual std::string GetDefaultViewFile() = 0;
};

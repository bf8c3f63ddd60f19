#pragma once
// The recent-folder memory of file and folder dialogs, per context (usually
// the dialog's component path), and the interface a dialog offers to it.

#include "framework/vcl/Interface.h"

#include <string>

// The folder history of the manager's current context. Texts hold one folder
// per line (lines end in CR LF, CR or LF).
struct IFolderHistory : IInterface {
  BV_GUID(IFolderHistory, "{907CA33C-7D4A-4374-A487-F65EDD9A40A3}")
  // The first line becomes the last folder (the list keeps one).
  virtual void SetLastFolder(const std::string& folders) = 0;
  // The lines go on top of the recent list, the first line topmost; a folder
  // already listed (in any letter case) moves up; 25 are kept.
  virtual void AddRecentFolders(const std::string& folders) = 0;
};

// A file or folder dialog as the folder manager sees it.
struct IFolderDialog : IInterface {
  BV_GUID(IFolderDialog, "{B390EDD3-B342-47DD-909D-0E6AF4AA6C76}")
  // The dialog's context, e.g. its owner path "Form.Dialog".
  virtual std::string GetContextName() = 0;
  // Presets the dialog: the recent folders (CR LF separated) and the folder
  // it starts in, both without trailing "/".
  virtual void SetFolders(const std::string& recentText, const std::string& initialFolder) = 0;
  // After the dialog was confirmed: reports the chosen folder and the folders
  // to remember through history; recentText is the context's recent list.
  virtual void ReportFolders(IFolderHistory* history, const std::string& recentText) = 0;
};

struct IFolderManager : IInterface {
  BV_GUID(IFolderManager, "{9BC9E5D3-6A14-48B1-8991-3F8978A69D60}")
  // An empty context name means the dialog's own (GetContextName). The
  // context is made when it does not exist yet. The dialog starts in the
  // context's last folder, else in defaultFolder.
  virtual void PrepareFolderDialog(IFolderDialog* dialog, const std::string& defaultFolder,
                                   const std::string& contextName) = 0;
  // Makes the context current and lets the dialog report into it.
  virtual void StoreFolderDialog(IFolderDialog* dialog, const std::string& contextName) = 0;
  // The whole state as one text (kept in the registry by the main window).
  virtual void LoadFromString(const std::string& state) = 0;
  virtual std::string SaveToString() = 0;
};

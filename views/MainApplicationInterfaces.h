#pragma once
// The main-application facade as views, option pages and plug-ins reach it.
//
// Nobody below the main window holds the main application itself: callers
// ask the interface factory for IMainApplication, get the one program-wide
// facade and query the interface they need from it. The facade forwards to
// the main application once the main window has linked the two; before that
// its answers are empty. The facade counts references.

#include "framework/vcl/Interface.h"

#include <cstdint>
#include <string>

struct IInterfaceList;
struct ISlideShowObject;
struct ITree;
struct IMainApplicationServices;

// The identity under which the facade is registered.
struct IMainApplication : IInterface {
  BV_GUID(IMainApplication, "{A9A205D1-3AD4-40A6-B655-7CD9E49037D6}")
  virtual IPtr<IMainApplicationServices> GetServices() = 0;
  // Always true.
  virtual bool IsAvailable() = 0;
  // Nil when flag is true, else GetServices.
  virtual IPtr<IMainApplicationServices> GetServicesIf(bool flag) = 0;
};

// Commands on the selection of the main application's active tree view.
// Objects are handed out as their IInterface; callers query what they need.
struct IMainApplicationCommands : IInterface {
  BV_GUID(IMainApplicationCommands, "{AFE71161-65A1-4E05-89E8-F493EB56AF07}")
  // 0 without an active view.
  virtual std::int32_t GetSelectionCount() = 0;
  virtual IPtr<IInterface> GetFirstSelected() = 0;
  // The object after item in the active view's tree order; item must be a
  // slideshow object.
  virtual IPtr<IInterface> GetObjectAfter(IInterface* item) = 0;
  virtual IPtr<IInterface> GetLastSelected() = 0;
  // Always nil.
  virtual IPtr<IInterface> GetObjectByIndex(std::int32_t index) = 0;
  // A new list, possibly empty: the selected objects in tree order, each
  // selected collapsed collection followed by its contents (depth first).
  virtual IPtr<IInterfaceList> GetSelection() = 0;
  virtual bool IsSelected(IInterface* item) = 0;
  virtual void DeleteSelection() = 0;
  // The selected objects without a selected ancestor go to the clipboard.
  virtual void CopySelection() = 0;
  // CopySelection, then DeleteSelection.
  virtual void CutSelection() = 0;
  // After the last selected object, or at the end of the slideshow when
  // nothing is selected.
  virtual void PasteSelection() = 0;
  virtual void CommandDone() = 0;
};

// The facade answers the commands under this older identity as well.
inline constexpr TGUID IID_IMainApplicationCommandsParent =
    TGUID::Literal("{1EA06BB7-360B-4524-8E74-B10440B49A27}");

// The main application's current slideshow document.
struct IMainApplicationDocument : IInterface {
  BV_GUID(IMainApplicationDocument, "{0CB806E2-E12F-493B-A6B0-35EE59842D2A}")
  // The slideshow as a tree; marks the document modified without events.
  virtual IPtr<ITree> GetSlideShowTree() = 0;
  virtual void BeginUpdate() = 0;
  virtual void EndUpdate() = 0;
  virtual void NotifyChange() = 0;
  virtual void Reserved() = 0;
  // Appends a change record for item; nothing is dispatched.
  virtual void ObjectChanged(ISlideShowObject* item) = 0;
};

struct IApplicationHelp : IInterface {
  BV_GUID(IApplicationHelp, "{753C9624-C2F3-403E-99C3-88B9F9784069}")
  virtual void ShowHelp(std::int32_t helpContext, const std::string& keyword) = 0;
  virtual void ShowHelpFile(const std::string& keyword, const std::string& helpFile) = 0;
};

// Both hooks take a value and do nothing in this program.
struct IMainApplicationHooks : IInterface {
  BV_GUID(IMainApplicationHooks, "{EA28C73B-804D-4353-A332-A12C05EAAD9B}")
  virtual void Hook1(std::int32_t value) = 0;
  virtual void Hook2(std::int32_t value) = 0;
};

// The program's about dialog, as the main window's "Info über ..." opens it.
struct IMainInfoDialog : IInterface {
  BV_GUID(IMainInfoDialog, "{D79D5CF3-153D-4785-8428-C6AC5C4738B4}")
  virtual void Execute() = 0;
};

struct IMainApplicationMarker : IInterface {
  BV_GUID(IMainApplicationMarker, "{F54258E0-935C-4C95-AC9A-C325FCBC912A}")
};

struct IMainApplicationServices : IInterface {
  BV_GUID(IMainApplicationServices, "{EAE35B1B-D93E-4B18-973E-647CCE273346}")
  // Always nil.
  virtual IPtr<IInterface> GetService0() = 0;
  virtual IPtr<IMainApplicationMarker> GetMarker() = 0;
  // The facade asked for {780A9A21-117E-4049-A97C-CF9584F26F8E}.
  virtual IPtr<IInterface> GetService2() = 0;
};

/*
 * Connects the browser's double-click hook to six plug-ins, each of which pairs a localized
 * caption with one command of the linked main application. Initialize puts their classes in the
 * registry and sets the hook if it is free. A double-click then goes through RunDoubleClickPlugin
 * to the plug-in's Execute, which asks for the application afresh each time and does nothing while
 * none is linked. Finalize undoes both steps and leaves a hook set by someone else in place.
 */
#include "browser/mainwindow/DefaultDoubleClickPlugins.h"

#include "browser/application/MainApplicationLink.h"
#include "browser/mainwindow/BrowserCommandHooks.h"
#include "framework/Localizer.h"

namespace {

// The captions are looked up on each PluginCaption call; nothing here keeps the loaded text.
constexpr TResourceString SLaunchApplication{"DefaultDoubleClickPlugins.SLaunchApplication",
                                             "Datei(en) in Anwendung öffnen (wie Doppelklick im Dateimanager)"};
constexpr TResourceString SPreview{"DefaultDoubleClickPlugins.SPreview", "Originalansicht"};
constexpr TResourceString SRenameFile{"DefaultDoubleClickPlugins.SRenameFile", "Umbenennen"};
constexpr TResourceString SVantoPaint{"DefaultDoubleClickPlugins.SVantoPaint", "Bild bearbeiten"};
constexpr TResourceString SChangeWallpaper{"DefaultDoubleClickPlugins.SChangeWallpaper",
                                           "Als Hintergrundbild verwenden"};
constexpr TResourceString SSendEMail{"DefaultDoubleClickPlugins.SSendEMail", "Als E-Mail verschicken"};

// Nil while no main window has linked its application.
IOldSlideShowMainApplication* MainApplication() { return MainApplicationLinkGlobal().get(); }

using TRunDoubleClickPlugin = void (*)(TInterfacedPlugin*, TSlideShowObject*);

// The object clicked is not handed on, because Execute takes no argument. A nil plug-in or one of
// another class fails the dynamic_cast and is ignored.
void RunDoubleClickPlugin(TInterfacedPlugin* plugin, TSlideShowObject*) {
  if (auto* doubleClick = dynamic_cast<TDoubleClickPlugin*>(plugin)) doubleClick->Execute();
}

// Whether the browser's hook is the one this unit set.
bool IsOwnHook() {
  // target<> gives a pointer only when the type held is exactly the one asked for, here a plain
  // function pointer. If the hook were set with a lambda around RunDoubleClickPlugin, this would
  // yield nil and Finalize would leave the hook set.
  const TRunDoubleClickPlugin* target = BrowserCommandHooks().RunDoubleClickPlugin.target<TRunDoubleClickPlugin>();
  return target != nullptr && *target == &RunDoubleClickPlugin;
}

}  // namespace

std::string TLaunchApplicationDoubleClickPlugin::PluginCaption() { return LoadResString(SLaunchApplication); }
void TLaunchApplicationDoubleClickPlugin::Execute() {
  // Held for the call: the command may unlink the application.
  if (IPtr<IOldSlideShowMainApplication> application = MainApplication()) application->OpenInAssociatedApplication();
}

std::string TPreviewDoubleClickPlugin::PluginCaption() { return LoadResString(SPreview); }
void TPreviewDoubleClickPlugin::Execute() {
  // The IPtr declared in the condition lives until the if statement ends, so it outlasts the call;
  // MainApplication itself returns a raw pointer that holds nothing.
  if (IPtr<IOldSlideShowMainApplication> application = MainApplication()) application->ShowFullSize();
}

std::string TRenameFileDoubleClickPlugin::PluginCaption() { return LoadResString(SRenameFile); }
void TRenameFileDoubleClickPlugin::Execute() {
  if (IPtr<IOldSlideShowMainApplication> application = MainApplication()) application->RenameFocusedFile();
}

std::string TVantoPaintDoubleClickPlugin::PluginCaption() { return LoadResString(SVantoPaint); }
void TVantoPaintDoubleClickPlugin::Execute() {
  if (IPtr<IOldSlideShowMainApplication> application = MainApplication()) application->EditPicture();
}

std::string TChangeWallpaperDoubleClickPlugin::PluginCaption() { return LoadResString(SChangeWallpaper); }
void TChangeWallpaperDoubleClickPlugin::Execute() {
  if (IPtr<IOldSlideShowMainApplication> application = MainApplication()) application->SetFocusedAsWallpaper();
}

std::string TSendEMailDoubleClickPlugin::PluginCaption() { return LoadResString(SSendEMail); }
void TSendEMailDoubleClickPlugin::Execute() {
  if (IPtr<IOldSlideShowMainApplication> application = MainApplication()) application->SendSelectionByEMail();
}

// The hook is set even when there is no registry, since only the registrations depend on it.
void InitializeDefaultDoubleClickPlugins() {
  if (PluginRegistry != nullptr) {
    PluginRegistry->RegisterPlugin(ClassOf<TLaunchApplicationDoubleClickPlugin>());
    PluginRegistry->RegisterPlugin(ClassOf<TPreviewDoubleClickPlugin>());
    PluginRegistry->RegisterPlugin(ClassOf<TRenameFileDoubleClickPlugin>());
    PluginRegistry->RegisterPlugin(ClassOf<TVantoPaintDoubleClickPlugin>());
    PluginRegistry->RegisterPlugin(ClassOf<TChangeWallpaperDoubleClickPlugin>());
    PluginRegistry->RegisterPlugin(ClassOf<TSendEMailDoubleClickPlugin>());
  }
  TBrowserCommandHooks& hooks = BrowserCommandHooks();
  // A handler that is already there wins, so whoever sets the hook before this call keeps it.
  if (!hooks.RunDoubleClickPlugin) hooks.RunDoubleClickPlugin = &RunDoubleClickPlugin;
}

void FinalizeDefaultDoubleClickPlugins() {
  // Done outside the registry check, so the hook is emptied even if the registry has already gone.
  if (IsOwnHook()) BrowserCommandHooks().RunDoubleClickPlugin = nullptr;
  if (PluginRegistry != nullptr) {
    // Taken out in the reverse order of registration.
    PluginRegistry->UnregisterPlugin(ClassOf<TSendEMailDoubleClickPlugin>());
    PluginRegistry->UnregisterPlugin(ClassOf<TChangeWallpaperDoubleClickPlugin>());
    PluginRegistry->UnregisterPlugin(ClassOf<TVantoPaintDoubleClickPlugin>());
    PluginRegistry->UnregisterPlugin(ClassOf<TRenameFileDoubleClickPlugin>());
    PluginRegistry->UnregisterPlugin(ClassOf<TPreviewDoubleClickPlugin>());
    PluginRegistry->UnregisterPlugin(ClassOf<TLaunchApplicationDoubleClickPlugin>());
  }
}

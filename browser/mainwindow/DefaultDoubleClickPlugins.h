#pragma once
// The program's double-click plug-ins. Each runs one command of the main
// application, reached through the module-wide link; without a linked main
// application they do nothing.

#include "browser/mainwindow/DoubleClickPlugin.h"

#include <string>

class TLaunchApplicationDoubleClickPlugin : public TDoubleClickPlugin {
  BV_CLASS(TLaunchApplicationDoubleClickPlugin, TDoubleClickPlugin)
public:
  static std::string PluginCaption();
  void Execute() override;
};

class TPreviewDoubleClickPlugin : public TDoubleClickPlugin {
  BV_CLASS(TPreviewDoubleClickPlugin, TDoubleClickPlugin)
public:
  static std::string PluginCaption();
  void Execute() override;
};

class TRenameFileDoubleClickPlugin : public TDoubleClickPlugin {
  BV_CLASS(TRenameFileDoubleClickPlugin, TDoubleClickPlugin)
public:
  static std::string PluginCaption();
  void Execute() override;
};

// Picture editing is not part of this program: the main application's
// command does nothing.
class TVantoPaintDoubleClickPlugin : public TDoubleClickPlugin {
  BV_CLASS(TVantoPaintDoubleClickPlugin, TDoubleClickPlugin)
public:
  static std::string PluginCaption();
  void Execute() override;
};

class TChangeWallpaperDoubleClickPlugin : public TDoubleClickPlugin {
  BV_CLASS(TChangeWallpaperDoubleClickPlugin, TDoubleClickPlugin)
public:
  static std::string PluginCaption();
  void Execute() override;
};

class TSendEMailDoubleClickPlugin : public TDoubleClickPlugin {
  BV_CLASS(TSendEMailDoubleClickPlugin, TDoubleClickPlugin)
public:
  static std::string PluginCaption();
  void Execute() override;
};

// Registers the six in the order above and, when the browser's double-click
// hook is still empty, makes it run the chosen plug-in's Execute.
void InitializeDefaultDoubleClickPlugins();
// Unregisters them and empties the hook when it is the one set here.
void FinalizeDefaultDoubleClickPlugins();

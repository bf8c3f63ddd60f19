#pragma once
// What the tests of the external plug-in manager share: factories of the
// test's own (the manager empties them when it unloads), the recorder the
// test plug-in files report to, a plug-in registry and a manager, and copies
// of the built plug-in files under other names.

#include "framework/ExternalPluginManager.h"
#include "framework/InterfaceFactoryTools.h"
#include "framework/InterfaceFactoryUnit.h"
#include "framework/Plugins.h"
#include "plugins/TestPluginInt.h"

#include "framework/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

// The folder of the built test plug-in files, with a trailing "/".
inline const std::string PluginDir = BRISVUE_TEST_PLUGIN_DIR;

class TTestCallRecorder : public TInterfaceImp, public ITestCallRecorder {
  BV_CLASS(TTestCallRecorder, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, ITestCallRecorder)
public:
  void Record(const std::string& event) override { Events.push_back(event); }
  std::vector<std::string> Events;
};

class ExternalPluginFixture : public ::testing::Test {
protected:
  void SetUp() override {
    FSavedFactory = GetInterfaceFactory();
    FSavedPluginFactory = GetPluginFactory();
    Factory = IPtr<IInterfaceFactory>(NewObject<TInterfaceFactory>());
    PluginFactory = IPtr<IPluginInterfaceFactory>(NewObject<TPluginInterfaceFactory>());
    AssignInterfaceFactory(Factory.get());
    AssignPluginFactory(PluginFactory.get());
    Recorder = MakeRef<TTestCallRecorder>();
    Factory->RegisterSingleton(IIDOf<ITestCallRecorder>(), static_cast<ITestCallRecorder*>(Recorder.get()),
                               HInstance());
    Plugins = NewObject<TPlugins>();
    Manager = NewObject<TExternalPluginManager>(Plugins);
  }

  void TearDown() override {
    FreeAndNil(Manager);
    FreeAndNil(Plugins);
    AssignInterfaceFactory(FSavedFactory.get());
    AssignPluginFactory(FSavedPluginFactory.get());
    unsetenv("BRISVUE_TEST_DEINIT_FAILS");
    unsetenv("BRISVUE_TEST_PACKAGE_EXTRA_CLASS");
  }

  // A copy of a built plug-in file under another name, in the test's folder.
  std::string CopyPlugin(const std::string& builtName, const std::string& name) {
    const std::string target = Folder / name;
    std::filesystem::create_directories(std::filesystem::path(target).parent_path());
    std::filesystem::copy_file(PluginDir + builtName, target, std::filesystem::copy_options::overwrite_existing);
    chmod(target.c_str(), 0644);
    return target;
  }

  TPluginPackageListItem* Item(int index) { return Manager->Packages->GetPackage(index); }

  std::vector<std::string> EventsFrom(std::size_t first) {
    return {Recorder->Events.begin() + static_cast<std::ptrdiff_t>(first), Recorder->Events.end()};
  }

  TTempFolder Folder;
  IPtr<IInterfaceFactory> Factory;
  IPtr<IPluginInterfaceFactory> PluginFactory;
  IPtr<TTestCallRecorder> Recorder;
  TPlugins* Plugins = nullptr;
  TExternalPluginManager* Manager = nullptr;

private:
  IPtr<IInterfaceFactory> FSavedFactory;
  IPtr<IPluginInterfaceFactory> FSavedPluginFactory;
};

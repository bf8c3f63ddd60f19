#pragma once
// What the plug-in manager's tests and their test plug-in files share: the
// service the recording library offers and the recorder it reports to.

#include "framework/ModuleInstance.h"
#include "framework/vcl/Interface.h"

#include <cstdint>
#include <string>

// Registered by the test in the interface factory; a test plug-in takes a
// reference when it receives the factory and gives it back at the last call
// of its unloading.
struct ITestCallRecorder : IInterface {
  BV_GUID(ITestCallRecorder, "{52BB83C0-F4F3-4489-8072-AF4FCAB8D6AB}")
  virtual void Record(const std::string& event) = 0;
};

// A service made by a plug-in library's code.
struct ITestPluginService : IInterface {
  BV_GUID(ITestPluginService, "{7F64801C-399A-4971-B749-E27425F1C597}")
  // "Hallo <name>" with the language the library was handed.
  virtual std::string Greet(const std::string& name) = 0;
  // Raises Exception(message) from the library's code.
  virtual void Fail(const std::string& message) = 0;
  // The library's HInstance().
  virtual TModuleHandle GetModuleInstance() = 0;
};

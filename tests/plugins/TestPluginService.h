/*
 * The creator stands in the factory for the service and makes a new service object for each
 * request. It reads the language through the pointer it was given at that moment, so a later
 * change of the number reaches services made afterwards, while earlier ones keep theirs.
 */
#pragma once
// The service of the test plug-in libraries and its creator (compiled into
// each library, so objects and code are the library's).

#include "framework/InterfaceFactoryInt.h"
#include "framework/InterfaceImp.h"
#include "plugins/TestPluginInt.h"

#include <cstdint>
#include <string>

class TTestPluginService : public TInterfaceImp, public ITestPluginService {
  BV_CLASS(TTestPluginService, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, ITestPluginService)
public:
  explicit TTestPluginService(std::int32_t language) : FLanguage(language) {}
  TTestPluginService() = default;

  std::string Greet(const std::string& name) override {
    return "Hallo " + name + " (" + std::to_string(FLanguage) + ")";
  }
  void Fail(const std::string& message) override { throw Exception(message); }
  TModuleHandle GetModuleInstance() override { return HInstance(); }

private:
  std::int32_t FLanguage = 0;
};

class TITestPluginServiceCreator : public TInterfaceImp, public ICreator {
  BV_CLASS(TITestPluginServiceCreator, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, ICreator)
public:
  // Keeps the address, not the number, so the variable must outlive the creator.
  explicit TITestPluginServiceCreator(const std::int32_t* language) : FLanguage(language) {}
  TITestPluginServiceCreator() = default;

  IPtr<IInterface> CreateInterface() override {
    // Without a pointer the language is 0: Greet("Anna") then gives "Hallo Anna (0)".
    return Query<IInterface>(NewObject<TTestPluginService>(FLanguage ? *FLanguage : 0));
  }

private:
  const std::int32_t* FLanguage = nullptr;
};

/*
 * Declares the list behind IAfterInitialization, which keeps its entries apart from the notifier
 * that reports a run.
 */
#pragma once

#include "framework/AfterInitializationInt.h"
#include "framework/InterfaceImp.h"

#include <memory>
#include <vector>

class TAfterInitialization : public TInterfaceImp, public IAfterInitialization {
  BV_CLASS(TAfterInitialization, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, IAfterInitialization)
public:
  TAfterInitialization();

  void Execute(bool clear) override;
  void Add(TAfterInitializationProc proc) override;
  IPtr<IChangeNotifier> GetChangeNotifier() override { return FChangeNotifier; }

  virtual void Clear();
  virtual void EnsureList();

private:
  // nullptr until the first entry is added.
  std::unique_ptr<std::vector<TAfterInitializationProc>> FList;
  // Made in the constructor and left alone by Clear, so the same notifier serves every later list
  // of this object.
  IPtr<IChangeNotifier> FChangeNotifier;
};

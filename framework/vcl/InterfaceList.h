/*
 * Puts a list of interface references behind an interface of its own, so that callers work through
 * IInterfaceList while TInterfaceList keeps the entries as counted references in a vector. Lock
 * and Unlock belong to the interface, which lets a caller hold the mutex over several calls, say
 * GetCount and then Get for each index. The holder must call Unlock on the same thread, once for
 * each Lock.
 */
#pragma once
// A thread-safe, reference-counted list of interface references; the list
// form in which factories and plug-ins hand over several objects at once.

#include "framework/InterfaceImp.h"

#include <mutex>
#include <vector>

struct IInterfaceList : IInterface {
  BV_GUID(IInterfaceList, "{3E5B1C0A-7D2F-4C8E-9B61-A4F0D2C7E915}")
  virtual IPtr<IInterface> Get(int index) = 0;
  virtual void Put(int index, IInterface* item) = 0;
  virtual int GetCount() = 0;
  virtual void SetCount(int count) = 0;
  virtual void Clear() = 0;
  virtual void Delete(int index) = 0;
  virtual void Exchange(int index1, int index2) = 0;
  virtual IPtr<IInterface> First() = 0;
  virtual IPtr<IInterface> Last() = 0;
  virtual int IndexOf(IInterface* item) = 0;
  virtual int Add(IInterface* item) = 0;
  virtual void Insert(int index, IInterface* item) = 0;
  virtual int Remove(IInterface* item) = 0;
  virtual void Lock() = 0;
  virtual void Unlock() = 0;

  // The entry at index as interface I; empty when it lacks I.
  template <class I>
  IPtr<I> GetAs(int index) {
    // Built on Get alone, so an implementation of the interface needs no code of its own for it.
    return Query<I>(Get(index));
  }
};

class EListError : public Exception {
public:
  using Exception::Exception;
};

class TInterfaceList : public TInterfaceImp, public IInterfaceList {
  BV_CLASS(TInterfaceList, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, IInterfaceList)
public:
  IPtr<IInterface> Get(int index) override;
  void Put(int index, IInterface* item) override;
  int GetCount() override;
  void SetCount(int count) override;
  void Clear() override;
  void Delete(int index) override;
  void Exchange(int index1, int index2) override;
  IPtr<IInterface> First() override;
  IPtr<IInterface> Last() override;
  int IndexOf(IInterface* item) override;
  int Add(IInterface* item) override;
  void Insert(int index, IInterface* item) override;
  int Remove(IInterface* item) override;
  void Lock() override { FLock.lock(); }
  void Unlock() override { FLock.unlock(); }

private:
  void CheckIndex(int index, int limit) const;

  // Recursive, so a thread that already holds Lock can take the mutex again without blocking
  // itself.
  std::recursive_mutex FLock;
  std::vector<IPtr<IInterface>> FItems;
};

IPtr<IInterfaceList> NewInterfaceList();

/*
 * Checks a queue of deferred actions, a list of objects tagged with owner numbers, the shared
 * plug-in list and the plain change notifier. Listener is the subscriber in the notification
 * tests: it stores the arguments of its calls, and the assertions read them back once Notify or
 * Execute has returned. The registration test works on process-wide state, the interface factory
 * and the global queue, so it has to put back what it changes.
 */
#include "framework/AfterInitializationImp.h"
#include "framework/ChangeNotifierImp.h"
#include "framework/HandleObjectListImp.h"
#include "framework/InterfaceFactoryTools.h"
#include "framework/ObjectPluginsImp.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Senders are kept as raw pointers without a reference, so they may be compared only while the
// sender is still alive.
struct Listener {
  void Changed(IInterface* sender, std::intptr_t code, std::intptr_t userValue) {
    calls.push_back({sender, code, userValue});
  }
  struct Call {
    IInterface* sender;
    std::intptr_t code, userValue;
  };
  std::vector<Call> calls;
};

TEST(AfterInitialization, RunsInOrderNotifiesOnceAndClears) {
  IPtr<IAfterInitialization> list(NewObject<TAfterInitialization>());
  Listener listener;
  // The 7 belongs to the subscription and comes back as userValue, apart from the code the sender
  // passes.
  list->GetChangeNotifier()->Subscribe(TChangeHandler::Of<&Listener::Changed>(&listener), 7);

  list->Execute(true);  // never filled: nothing, not even the notification
  EXPECT_TRUE(listener.calls.empty());

  std::vector<int> ran;
  list->Add([&] { ran.push_back(1); });
  list->Add([&] { ran.push_back(2); });
  list->Execute(true);
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
  ASSERT_EQ(listener.calls.size(), 1u);
  EXPECT_EQ(listener.calls[0].code, 0);
  EXPECT_EQ(listener.calls[0].userValue, 7);
  EXPECT_TRUE(SameObject(listener.calls[0].sender, list.get()));

  // The run above emptied the queue, so 3 is now the sole entry. Execute(false) runs it and keeps
  // it, and the next Execute(true) runs it again and then clears, which gives 1, 2, 3, 3. The last
  // Execute finds an empty queue and the size stays 4.
  list->Add([&] { ran.push_back(3); });
  list->Execute(false);
  list->Execute(true);  // not cleared before: runs again
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3, 3}));
  list->Execute(true);
  EXPECT_EQ(ran.size(), 4u);
  // Locals are destroyed in reverse order, so listener goes before list. Clearing here keeps the
  // notifier from holding a handler bound to a dead object.
  list->GetChangeNotifier()->Clear();
}

TEST(AfterInitialization, AnEntrysExceptionStopsTheRunAndReachesTheCaller) {
  IPtr<IAfterInitialization> list(NewObject<TAfterInitialization>());
  bool lastRan = false;
  list->Add([] { throw Exception("kaputt"); });
  list->Add([&] { lastRan = true; });
  EXPECT_THROW(list->Execute(true), Exception);
  EXPECT_FALSE(lastRan);
}

TEST(AfterInitialization, RegistrationRunsAtOnceWhenTheFactoryIsThere) {
  bool ran = false;
  RegisterNowOrAfterInitialization([&] { ran = true; });
  EXPECT_TRUE(ran);

  // This reference keeps the factory alive while the global one is unset, so the same object can
  // be put back.
  IPtr<IInterfaceFactory> saved = GetInterfaceFactory();
  AssignInterfaceFactory(nullptr);  // as in a plug-in library before the host hands it over
  bool queuedRan = false;
  RegisterNowOrAfterInitialization([&] { queuedRan = true; });
  EXPECT_FALSE(queuedRan);
  // Later tests in the same process need the factory too. Restoring it does not run the queue;
  // that takes the Execute below.
  AssignInterfaceFactory(saved.get());
  // Passing true also removes the entry from the global queue. It captures a local of this test by
  // reference and must not run once the test has ended.
  GetAfterInitialization()->Execute(true);
  EXPECT_TRUE(queuedRan);
}

TEST(HandleObjectList, ValuesPerOwner) {
  IPtr<IHandleObjectList> list(NewObject<THandleObjectList>());
  // The objects live on the stack, so the list may refer to them but must not free them on Remove
  // or Delete.
  TObject a, b, c;
  list->Add(&a, 100);
  THandleObjectRecord* rb = list->Add(&b, 200);
  EXPECT_EQ(rb->Value, &b);
  EXPECT_EQ(rb->Owner, 200u);
  list->Add(&c, 100);
  // Owner 0 accepts an entry of whichever owner. Another number must match the stored one, so 200
  // finds b and 100 gives null.
  EXPECT_EQ(list->GetValue(1, 0), &b);
  EXPECT_EQ(list->GetValue(1, 200), &b);
  EXPECT_EQ(list->GetValue(1, 100), nullptr);
  EXPECT_EQ(list->IndexOf(&c), 2);
  // Later entries move up: b goes from index 1 to 0 and c from 2 to 1.
  list->Remove(&a);
  list->Remove(&a);  // absent: nothing
  EXPECT_EQ(list->GetCount(), 2);
  // Replaces value and owner together, so slot 0 changes from b with 200 to a with 300.
  list->SetValue(0, &a, 300);
  EXPECT_EQ(list->GetValue(0, 300), &a);
  list->Delete(0);
  EXPECT_EQ(list->IndexOf(&c), 0);
  EXPECT_THROW(list->Delete(5), Exception);
}

TEST(ObjectPlugins, FirstModulesListIsShared) {
  // The framework's start-up registered it.
  IPtr<IHandleObjectList> shared = GetObjectPluginList();
  ASSERT_TRUE(shared);
  RegisterObjectPluginList();  // already there: nothing changes
  // Comparing the pointers shows that the second registration did not put a new list in place of
  // the first.
  EXPECT_EQ(GetObjectPluginList().get(), shared.get());
}

TEST(ChangeNotifier, HandlersInOrderSecondSubscriptionOnlyChangesTheValue) {
  IPtr<IChangeNotifier> notifier = NewChangeNotifier();
  Listener first, second;
  notifier->Subscribe(TChangeHandler::Of<&Listener::Changed>(&first), 1);
  notifier->Subscribe(TChangeHandler::Of<&Listener::Changed>(&second), 2);
  notifier->Subscribe(TChangeHandler::Of<&Listener::Changed>(&first), 3);
  // A second notifier serves merely as an object to send from; what counts is that the pointer
  // reaches the handler unchanged.
  IPtr<IInterface> sender = Query<IInterface>(NewObject<TChangeNotifier>());
  notifier->Notify(42, sender.get());
  // The handler was subscribed with 1 and then with 3, yet it is called once and sees 3: the
  // repeat overwrote the value instead of adding an entry.
  ASSERT_EQ(first.calls.size(), 1u);
  EXPECT_EQ(first.calls[0].userValue, 3);
  EXPECT_EQ(first.calls[0].sender, sender.get());
  EXPECT_EQ(second.calls[0].code, 42);

  notifier->Notify(1, nullptr);  // nil sender: the notifier itself
  EXPECT_TRUE(SameObject(first.calls[1].sender, notifier.get()));

  notifier->Unsubscribe(TChangeHandler::Of<&Listener::Changed>(&first));
  notifier->Unsubscribe(TChangeHandler::Of<&Listener::Changed>(&first));  // absent: nothing
  notifier->Notify(2, nullptr);
  // first heard codes 42 and 1 before it was removed, while second heard 42, 1 and 2.
  EXPECT_EQ(first.calls.size(), 2u);
  EXPECT_EQ(second.calls.size(), 3u);
  notifier->Clear();
  notifier->Notify(3, nullptr);
  EXPECT_EQ(second.calls.size(), 3u);
}

TEST(ChangeNotifier, AThrowingHandlerDoesNotStopTheOthers) {
  IPtr<IChangeNotifier> notifier = NewChangeNotifier();
  Listener after;
  notifier->Subscribe(TChangeHandler::OfFunction([](void*, IInterface*, std::intptr_t, std::intptr_t) {
                        throw Exception("Fehler im Handler");
                      }),
                      0);
  notifier->Subscribe(TChangeHandler::Of<&Listener::Changed>(&after), 0);
  // Notify swallows the handler's exception and goes on to the next subscriber, so the sender
  // never learns of the failure.
  EXPECT_NO_THROW(notifier->Notify(5, nullptr));
  EXPECT_EQ(after.calls.size(), 1u);
}

TEST(ChangeNotifier, PointerSizedCodesPassUnchanged) {
  IPtr<IChangeNotifier> notifier = NewChangeNotifier();
  Listener listener;
  notifier->Subscribe(TChangeHandler::Of<&Listener::Changed>(&listener), 0);
  int record = 0;
  // Senders may pass an address as the code. Narrowing it to 32 bits on the way would break this
  // comparison on a 64-bit platform.
  notifier->Notify(reinterpret_cast<std::intptr_t>(&record), nullptr);
  EXPECT_EQ(reinterpret_cast<int*>(listener.calls[0].code), &record);
}

}  // namespace

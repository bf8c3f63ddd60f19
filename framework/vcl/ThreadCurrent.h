#pragma once
// What a thread names its current one of a kind (the stop of the work it
// does, the readings of the step it runs) for the lifetime of a scope, the
// one named before coming back at the scope's end: code deep inside the work
// finds it without every layer in between handing it down. Each thread has
// its own; a thread that names none finds nil.
//
// Each kind's header declares its slot, TThreadCurrent<T>::Slot, and one
// source of the kind defines it (a thread_local pointer), so that the slot
// is one per program and not one per library.

template <class T>
class TThreadCurrent {
public:
  explicit TThreadCurrent(T* current) : FPrevious(Slot()) { Slot() = current; }
  ~TThreadCurrent() { Slot() = FPrevious; }
  TThreadCurrent(const TThreadCurrent&) = delete;
  TThreadCurrent& operator=(const TThreadCurrent&) = delete;

  // The current thread's; nil for none.
  static T* Get() { return Slot(); }

private:
  static T*& Slot();
  T* FPrevious;
};

#pragma once
// The root class and the class-reference mechanism.
//
// Every class of the object model declares itself with one line,
// BV_CLASS(TFoo, TParent), which gives it a metaclass: one static object per
// class that knows the class's name and parent, creates instances (the
// "virtual constructor") and answers the class functions. A class that adds
// class functions declares a metaclass interface `MetaIntf` (derived from its
// parent's) and a `MetaImpl<T, M>` template that forwards them to T's static
// functions; descendants inherit both by name lookup, so a class function a
// descendant does not redefine answers as its nearest ancestor's does.
//
//   const TPluginClass* cls = ClassOf<TFoo>();
//   cls->PluginCaption();               // TFoo::PluginCaption()
//   TObject* obj = cls->Create();       // new TFoo, after-construction done

#include "platform/Exception.h"

#include <string>
#include <type_traits>

class TObject;

// A class reference: the metaclass object of one class.
class TClass {
public:
  TClass(const char* name, const TClass* parent) : FName(name), FParent(parent) {}
  TClass(const TClass&) = delete;
  TClass& operator=(const TClass&) = delete;
  virtual ~TClass() = default;

  const char* ClassName() const { return FName; }
  const TClass* ClassParent() const { return FParent; }
  // True for the class itself and every class it derives from.
  bool InheritsFrom(const TClass* other) const;
  virtual bool IsAbstract() const = 0;
  // The virtual constructor without arguments. Raises EClassError for a class
  // that cannot be made that way (abstract, or without a default constructor).
  virtual TObject* Create() const = 0;

private:
  const char* FName;
  const TClass* FParent;
};

class EClassError : public Exception {
public:
  using Exception::Exception;
};

template <class T>
const typename T::MetaIntf* ClassOf();

// Runs the virtual after-construction step; every object of the model is made
// through it, so that the reference-counting rules of the base classes hold.
template <class T, class... Args>
T* NewObject(Args&&... args) {
  T* obj = new T(std::forward<Args>(args)...);
  try {
    obj->AfterConstruction();
  } catch (...) {
    delete obj;
    throw;
  }
  return obj;
}

#define BV_CLASS(Cls, Parent)                                              \
public:                                                                    \
  using Inherited [[maybe_unused]] = Parent;                               \
  using SelfType [[maybe_unused]] = Cls;                                   \
  static constexpr const char* StaticClassName() { return #Cls; }          \
  const TClass* ClassType() const override { return ::ClassOf<Cls>(); }    \
                                                                           \
private:

class TObject {
public:
  using SelfType = TObject;
  using MetaIntf = TClass;
  static constexpr const char* StaticClassName() { return "TObject"; }

  template <class T, class M>
  struct MetaImpl : M {
    MetaImpl() : M(T::StaticClassName(), ParentClass()) {}
    bool IsAbstract() const override { return std::is_abstract_v<T>; }
    TObject* Create() const override {
      if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
        return NewObject<T>();
      else
        throw EClassError(std::string("Die Klasse ") + T::StaticClassName() + " kann nicht erzeugt werden");
    }

  private:
    static const TClass* ParentClass() {
      if constexpr (std::is_same_v<T, TObject>)
        return nullptr;
      else
        return ClassOf<typename T::Inherited>();
    }
  };

  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;

  virtual const TClass* ClassType() const;
  const char* ClassName() const { return ClassType()->ClassName(); }
  bool InheritsFrom(const TClass* cls) const { return ClassType()->InheritsFrom(cls); }
  template <class M>
  const M* ClassTypeAs() const {
    return static_cast<const M*>(ClassType());
  }

  // Called once by NewObject after the last constructor has run.
  virtual void AfterConstruction() {}
  // Called by Free before the object is destroyed; may raise to keep it alive.
  virtual void BeforeDestruction() {}
  // Destroys the object after BeforeDestruction agreed (FreeAndNil takes nullptr).
  void Free();
};

template <class T>
const typename T::MetaIntf* ClassOf() {
  static_assert(std::is_same_v<typename T::SelfType, T>, "declare the class with BV_CLASS");
  static const typename T::template MetaImpl<T, typename T::MetaIntf> meta;
  return &meta;
}

// Makes an instance of a class found by name (e.g. read from a file) and
// checks that it derives from the base the caller expects.
template <class TBase>
TBase* CreateAs(const TClass* cls) {
  if (cls == nullptr) throw EClassError("Keine Klasse angegeben");
  if (!cls->InheritsFrom(ClassOf<TBase>()))
    throw EClassError(std::string("Die Klasse ") + cls->ClassName() + " ist keine " + TBase::StaticClassName());
  return static_cast<TBase*>(cls->Create());
}

template <class T>
void FreeAndNil(T*& obj) {
  T* old = obj;
  obj = nullptr;
  if (old) old->Free();
}

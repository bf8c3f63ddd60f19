#pragma once
// Small object classes and a stand-in document for the slideshow tests.

#include "slideshow/SlideShowDocumentBase.h"
#include "slideshow/SlideShowObject.h"
#include "slideshow/SlideShowObjectList.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// An object with a duration of its own (or, with OwnDuration off, one that
// follows the document's default), which remembers how its curves were scaled.
class TTestObject : public TSlideShowObject {
  BV_CLASS(TTestObject, TSlideShowObject)
public:
  TTestObject() = default;
  explicit TTestObject(std::int32_t duration) : Duration(duration) {}

  static std::string PluginCaption() { return "Testobjekt"; }

  std::int32_t GetDuration() override { return Duration; }
  void SetDuration(std::int32_t value) override {
    Duration = value;
    ++SetDurationCalls;
  }
  bool HasOwnDuration() override { return OwnDuration; }
  void AssignBase(TSlideShowObject* source) override {
    Inherited::AssignBase(source);
    if (source->InheritsFrom(ClassOf<TTestObject>())) {
      auto* object = static_cast<TTestObject*>(source);
      Duration = object->Duration;
      OwnDuration = object->OwnDuration;
      Name = object->Name;
    }
  }

  std::int32_t Duration = 0;
  bool OwnDuration = true;
  std::string Name;
  int SetDurationCalls = 0;
  int CurveCalls = 0;
  float CurveFactor = 0;

protected:
  void ScaleCurves(const TDurationScalingInfo&, float factor) override {
    ++CurveCalls;
    CurveFactor = factor;
  }
};

// A collection: an object with a child list.
class TTestCollection : public TTestObject, public ICollection {
  BV_CLASS(TTestCollection, TTestObject)
  BV_INTERFACES(TTestObject, ICollection)
  BV_SLIDESHOW_OBJECT_METHODS
public:
  TTestCollection() = default;

  static std::string PluginCaption() { return "Testsammlung"; }

  TSlideShowObjectList* GetChildList() override { return FChildren.get(); }
  TSlideShowObjectList* CreateChildList() override {
    if (!FChildren) FChildren.reset(NewObject<TSlideShowObjectList>(this));
    return FChildren.get();
  }

private:
  TOwnedObject<TSlideShowObjectList> FChildren;
};

// A class without caption; its icon is a resource of the test binary.
class TTestIconObject : public TSlideShowObject {
  BV_CLASS(TTestIconObject, TSlideShowObject)
public:
  TTestIconObject() = default;
};

// What the objects and lists report to their document, in order.
struct TTestChange {
  TObject* Sender;
  TSlideShowObject* Obj;
  TPath Path;
  std::uint16_t Code;
  std::uint8_t Kind;
};

struct TTestObjectChange {
  TObject* Obj;
  std::uint16_t Code;
  TObject* Extra;
};

// A document as the object tree sees it: its top-level list, the changes
// and undo calls it receives.
class TTestDocument : public TObject, public TSlideShowDocumentBase {
  BV_CLASS(TTestDocument, TObject)
public:
  TTestDocument() : Objects(NewObject<TSlideShowObjectList>(this)) {}

  TSlideShow* GetSlideShow() override { return nullptr; }
  TSlideShowObjectList* GetObjects() override { return Objects.get(); }
  void ObjectChanged(TObject* obj, std::uint16_t code, TObject* extra) override {
    ObjectChanges.push_back({obj, code, extra});
  }
  std::int32_t GetDefaultDuration() override { return DefaultDuration; }
  std::string ResolveFileName(const std::string& name) override { return "/documents/" + name; }
  int AddChange(TObject* sender, TSlideShowObject* obj, const TPath* path, std::uint16_t code,
                std::uint8_t kind) override {
    Changes.push_back({sender, obj, path ? *path : TPath(), code, kind});
    return static_cast<int>(Changes.size()) - 1;
  }
  void DeleteChange(int index) override { Changes.erase(Changes.begin() + index); }
  void BeginUndoStep(const std::string&, std::int32_t kind) override {
    UndoCalls.push_back("begin " + std::to_string(kind));
  }
  void RecordInUndoStep(TSlideShowObject* obj, bool withChildren) override {
    UndoCalls.push_back("record " + obj->GetPathString() + (withChildren ? " with children" : ""));
  }
  void RememberUndoPath(TSlideShowObject* obj) override { UndoCalls.push_back("remember " + obj->GetPathString()); }
  void ForgetUndoPath() override { UndoCalls.push_back("forget"); }
  void RecordUndoMove(TSlideShowObject* obj) override { UndoCalls.push_back("move to " + obj->GetPathString()); }
  void EndUndoStep() override { UndoCalls.push_back("end"); }
  void CancelUndoStep() override { UndoCalls.push_back("cancel"); }

  TOwnedObject<TSlideShowObjectList> Objects;
  std::int32_t DefaultDuration = 5000;
  std::vector<TTestObjectChange> ObjectChanges;
  std::vector<TTestChange> Changes;
  std::vector<std::string> UndoCalls;
};

// Makes an object of class T (owned by the caller until a list takes it).
template <class T, class... Args>
T* MakeObject(Args&&... args) {
  return NewObject<T>(std::forward<Args>(args)...);
}

inline TTestObject* MakeNamed(const std::string& name, std::int32_t duration = 0) {
  TTestObject* obj = NewObject<TTestObject>(duration);
  obj->Name = name;
  return obj;
}

inline TTestCollection* MakeCollection(const std::string& name) {
  TTestCollection* obj = NewObject<TTestCollection>();
  obj->Name = name;
  return obj;
}

// The tree most tests walk, in a document:
//   A, C (c0, c1 (d0)), B
class SlideShowTestTree : public ::testing::Test {
protected:
  void SetUp() override {
    A = MakeNamed("A", 1000);
    C = MakeCollection("C");
    c0 = MakeNamed("c0", 2000);
    c1 = MakeCollection("c1");
    d0 = MakeNamed("d0", 3000);
    B = MakeNamed("B", 4000);
    Top()->Add(A);
    Top()->Add(C);
    Top()->Add(B);
    C->CreateChildList()->Add(c0);
    C->CreateChildList()->Add(c1);
    c1->CreateChildList()->Add(d0);
  }
  TSlideShowObjectList* Top() { return Doc->Objects.get(); }

  TOwnedObject<TTestDocument> Doc{NewObject<TTestDocument>()};
  TTestObject* A = nullptr;
  TTestCollection* C = nullptr;
  TTestObject* c0 = nullptr;
  TTestCollection* c1 = nullptr;
  TTestObject* d0 = nullptr;
  TTestObject* B = nullptr;
};

// The names of a list's objects, "." for a non-test object.
inline std::string NamesOf(TSlideShowObjectList* list) {
  std::string names;
  for (int i = 0; i < list->GetCount(); ++i) {
    TSlideShowObject* obj = list->Items(i);
    if (!names.empty()) names += ' ';
    names += obj->InheritsFrom(ClassOf<TTestObject>()) ? static_cast<TTestObject*>(obj)->Name : ".";
  }
  return names;
}

inline std::string NameOf(TSlideShowObject* obj) {
  if (obj == nullptr) return "nil";
  return obj->InheritsFrom(ClassOf<TTestObject>()) ? static_cast<TTestObject*>(obj)->Name : ".";
}

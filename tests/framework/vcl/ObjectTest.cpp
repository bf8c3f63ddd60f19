/*
 * Exercises run-time class objects and the registry that finds them by name. A small family of
 * shape classes supplies its own class interface, whose virtual functions forward to static
 * functions of the shapes, and the tests query, compare and create through it. The registry is
 * shared across source files, so a test that registers a class takes it out again before it ends.
 * Objects made through a class or by name are released with Free.
 */
#include "framework/vcl/ClassRegistry.h"
#include "framework/vcl/Persistent.h"

#include "framework/vcl/RegisteredOnlyByName.h"

#include <gtest/gtest.h>

namespace {

struct TShapeClass : TClass {
  using TClass::TClass;
  virtual std::string Caption() const = 0;
  virtual int Corners() const = 0;
};

class TShape : public TPersistent {
public:
  using MetaIntf = TShapeClass;
  // The calls go through T, so ordinary name lookup picks the nearest static function: for
  // TBigSquare, T::Caption() finds the one in TSquare and gives "Quadrat". A shape class needs
  // nothing more than both functions visible, its own or inherited.
  template <class T, class M>
  struct MetaImpl : TPersistent::MetaImpl<T, M> {
    std::string Caption() const override { return T::Caption(); }
    int Corners() const override { return T::Corners(); }
  };
  BV_CLASS(TShape, TPersistent)
public:
  static std::string Caption() { return "Form"; }
  static int Corners() { return 0; }
  int Tag = 0;
};

class TSquare : public TShape {
  BV_CLASS(TSquare, TShape)
public:
  static std::string Caption() { return "Quadrat"; }
  static int Corners() { return 4; }
};

// Redefines no class function: answers as its parent does.
class TBigSquare : public TSquare {
  BV_CLASS(TBigSquare, TSquare)
};

// Having just an int constructor, it cannot be built without arguments. Its class object exists
// all the same, and the lack shows at run time, when Create raises EClassError.
class TNoDefault : public TShape {
  BV_CLASS(TNoDefault, TShape)
public:
  explicit TNoDefault(int) {}
};

TEST(Metaclass, NamesParentsAndInheritance) {
  const TShapeClass* big = ClassOf<TBigSquare>();
  EXPECT_STREQ(big->ClassName(), "TBigSquare");
  EXPECT_EQ(big->ClassParent(), ClassOf<TSquare>());
  EXPECT_TRUE(big->InheritsFrom(ClassOf<TShape>()));
  EXPECT_TRUE(big->InheritsFrom(ClassOf<TObject>()));
  EXPECT_TRUE(big->InheritsFrom(big));
  EXPECT_FALSE(ClassOf<TShape>()->InheritsFrom(big));
  EXPECT_EQ(ClassOf<TObject>()->ClassParent(), nullptr);
}

// The three classes are held as the same pointer type, so only virtual dispatch can tell the
// answers apart.
TEST(Metaclass, ClassFunctionsAreVirtualThroughTheClassReference) {
  struct Case {
    const TShapeClass* cls;
    const char* caption;
    int corners;
  } cases[] = {{ClassOf<TShape>(), "Form", 0}, {ClassOf<TSquare>(), "Quadrat", 4}, {ClassOf<TBigSquare>(), "Quadrat", 4}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.cls->Caption(), c.caption) << c.cls->ClassName();
    EXPECT_EQ(c.cls->Corners(), c.corners) << c.cls->ClassName();
  }
}

TEST(Metaclass, VirtualConstructorMakesTheFinalClass) {
  const TShapeClass* cls = ClassOf<TBigSquare>();
  TObject* obj = cls->Create();
  EXPECT_STREQ(obj->ClassName(), "TBigSquare");
  // Class objects are compared by address: an object's ClassType is the very one that ClassOf
  // gives.
  EXPECT_EQ(obj->ClassType(), cls);
  EXPECT_EQ(obj->ClassTypeAs<TShapeClass>()->Corners(), 4);
  obj->Free();
  EXPECT_THROW(ClassOf<TNoDefault>()->Create(), EClassError);
}

TEST(ClassRegistry, FindsByNameIgnoringCaseAndChecksTheBase) {
  RegisterClass(ClassOf<TSquare>());
  RegisterClass(ClassOf<TSquare>());  // twice is harmless
  EXPECT_EQ(GetClass("tsquare"), ClassOf<TSquare>());
  EXPECT_EQ(GetClass("TCircle"), nullptr);
  EXPECT_THROW(FindClass("TCircle"), EClassNotFound);

  TShape* shape = CreateObjectByName<TShape>("TSQUARE");
  EXPECT_STREQ(shape->ClassName(), "TSquare");
  shape->Free();
  // A registered class of the wrong kind is refused, not made.
  RegisterClass(ClassOf<TPersistent>());
  // The name is found here, but TPersistent does not inherit from TShape; an unknown name raises
  // EClassNotFound instead.
  EXPECT_THROW(CreateObjectByName<TShape>("TPersistent"), EClassError);
  EXPECT_THROW(CreateObjectByName<TShape>("TNothing"), EClassNotFound);

  // One call undoes both registrations above, so repeats are not counted.
  UnRegisterClass(ClassOf<TSquare>());
  EXPECT_EQ(GetClass("TSquare"), nullptr);
  UnRegisterClass(ClassOf<TPersistent>());
}

TEST(ClassRegistry, AnotherClassUnderARegisteredNameIsRefused) {
  RegisterClass(ClassOf<TSquare>());
  // Its name differs from TSquare in case alone, while its address is another, which is what makes
  // it a clash and not a harmless repeat.
  struct TSquareTwin : TClass {
    TSquareTwin() : TClass("TSQUARE", nullptr) {}
    bool IsAbstract() const override { return false; }
    TObject* Create() const override { return nullptr; }
  } twin;
  EXPECT_THROW(RegisterClass(&twin), EClassError);
  EXPECT_EQ(GetClass("TSquare"), ClassOf<TSquare>());
  UnRegisterClass(&twin);  // not the registered one: no effect
  EXPECT_EQ(GetClass("TSquare"), ClassOf<TSquare>());
  UnRegisterClass(ClassOf<TSquare>());
}

TEST(ClassRegistry, CreatesAClassThisFileNeverNames) {
  RegisterNamedOnlyClass();
  TPersistent* obj = CreateObjectByName<TPersistent>("TNamedOnly");
  EXPECT_STREQ(obj->ClassName(), "TNamedOnly");
  EXPECT_TRUE(obj->InheritsFrom(ClassOf<TPersistent>()));
  obj->Free();
  EXPECT_THROW(CreateObjectByName<TShape>("TNamedOnly"), EClassError);
  UnregisterNamedOnlyClass();
}

TEST(Persistent, AssignWithoutSupportRaises) {
  TSquare* a = NewObject<TSquare>();
  TSquare* b = NewObject<TSquare>();
  // Caught by hand because the text is compared too. Both objects are of one class, so the message
  // does not show which name stands for the source.
  try {
    a->Assign(b);
    FAIL() << "Assign should raise";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "TSquare kann nicht zu TSquare zugewiesen werden");
  }
  EXPECT_THROW(a->Assign(nullptr), EConvertError);
  a->Free();
  b->Free();
}

}  // namespace

#include "slideshow/VariableImp.h"

#include "framework/GUIDListImp.h"
#include "framework/InterfaceImp.h"
#include "platform/StringConv.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// What a file object offers the variables that read a file name.
struct ITestFile : IInterface {
  BV_GUID(ITestFile, "{5C0B9E4A-6F1D-4A27-9E83-2D7B41C6A0F5}")
  virtual std::string FileName() = 0;
};

class TTestFile : public TInterfaceImp, public ITestFile {
  BV_CLASS(TTestFile, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, ITestFile)
public:
  explicit TTestFile(std::string name) : FName(std::move(name)) {}
  std::string FileName() override { return FName; }

private:
  std::string FName;
};

// A variable with fixed names and value; it counts how often it is asked.
class TFixedVariable : public TVariable {
  BV_CLASS(TFixedVariable, TVariable)
public:
  TFixedVariable(std::vector<std::string> names, std::string value)
      : FNames(std::move(names)), FValue(std::move(value)) {}
  IPtr<IStringList> GetNames(IInterfaceList* context) override {
    ++NamesAsked;
    IPtr<IStringList> names = TVariable::GetNames(context);
    for (const std::string& name : FNames) names->Add(name);
    return names;
  }
  int NamesAsked = 0;
  int ValuesAsked = 0;
  std::function<void()> OnEvaluate;

protected:
  void Evaluate(const std::string& /*name*/, IInterfaceList* /*context*/, std::string& value) override {
    ++ValuesAsked;
    if (OnEvaluate) OnEvaluate();
    value = FValue;
  }

private:
  std::vector<std::string> FNames;
  std::string FValue;
};

// The file name of the first context entry that is a file.
class TFileNameVariable : public TVariable {
  BV_CLASS(TFileNameVariable, TVariable)
public:
  IPtr<IStringList> GetNames(IInterfaceList* context) override {
    IPtr<IStringList> names = TVariable::GetNames(context);
    names->Add("filename");
    names->Add("dateiname");
    return names;
  }

protected:
  void Evaluate(const std::string& /*name*/, IInterfaceList* context, std::string& value) override {
    IPtr<ITestFile> file = FindContextInterface<ITestFile>(context);
    value = file ? file->FileName() : std::string();
  }
  IPtr<IGUIDList> GetRequiredInterfaces() override {
    IPtr<IGUIDList> list = TVariable::GetRequiredInterfaces();
    list->Add(IIDOf<ITestFile>());
    return list;
  }
};

// Named after the file of the context: "file:" + its name.
class TContextNamedVariable : public TVariable {
  BV_CLASS(TContextNamedVariable, TVariable)
public:
  bool HasContextNames() override { return true; }
  IPtr<IStringList> GetNames(IInterfaceList* context) override {
    IPtr<IStringList> names = TVariable::GetNames(context);
    if (IPtr<ITestFile> file = FindContextInterface<ITestFile>(context)) names->Add("file:" + file->FileName());
    return names;
  }

protected:
  void Evaluate(const std::string& /*name*/, IInterfaceList* /*context*/, std::string& value) override {
    value = "context";
  }
};

IPtr<TFixedVariable> Fixed(std::vector<std::string> names, std::string value) {
  return IPtr<TFixedVariable>(NewObject<TFixedVariable>(std::move(names), std::move(value)));
}

IVariable* AsVariable(TVariable* variable) { return static_cast<IVariableW*>(variable); }

std::string Replaced(IVariableList* list, const std::string& text, IInterfaceList* context, bool recursive) {
  std::string result;
  ReplaceVariables(list, text, context, result, recursive);
  return result;
}

// The program's list in small, in this order of names: "pct" (whose value
// names the file-name variable), the file name, a self-referencing value,
// "half" (a value with a sign), the date without context, and more.
class ReplaceVariablesTest : public ::testing::Test {
protected:
  void SetUp() override {
    List->Add(AsVariable(Fixed({"pct"}, "%filename%").get()));
    List->Add(AsVariable(IPtr<TFileNameVariable>(NewObject<TFileNameVariable>()).get()));
    List->Add(AsVariable(Fixed({"self"}, "A %self% B").get()));
    List->Add(AsVariable(Fixed({"half"}, "50%").get()));
    List->Add(AsVariable(Fixed({"today", "heute"}, "13.12.2026").get()));
    List->Add(AsVariable(Fixed({"control"}, std::string("x\x01y")).get()));
    List->Add(AsVariable(Fixed({"größe"}, "big").get()));
  }

  IPtr<TVariableList> List{NewObject<TVariableList>()};
  IPtr<TTestFile> File{NewObject<TTestFile>("a%b.jpg")};
  IPtr<IInterfaceList> Context = MakeInterfaceList({static_cast<ITestFile*>(File.get())});
};

TEST_F(ReplaceVariablesTest, ReplacesPlaceholdersAsWritten) {
  struct Case {
    const char* text;
    bool recursive;
    const char* expected;
  };
  const Case cases[] = {
      {"100%% %FILENAME%", false, "100% a%b.jpg"},
      {"%filename%", false, "a%b.jpg"},
      {"%FileName% %DATEINAME% %dateiname%", false, "a%b.jpg a%b.jpg a%b.jpg"},
      {"%today%, %Heute%!", false, "13.12.2026, 13.12.2026!"},
      // Doubled signs stand for one sign and start no placeholder.
      {"%%filename%%", false, "%filename%"},
      {"%%%filename%", false, "%a%b.jpg"},
      {"%%", false, "%"},
      // Unknown names and lone signs stay as written.
      {"%foo% %", false, "%foo% %"},
      {"50% of %filename", false, "50% of %filename"},
      {"", false, ""},
      // A value's signs are text: they start nothing in the text around it,
      // and without recursion a placeholder inside a value stays.
      {"%pct%", false, "%filename%"},
      {"%half%today%", false, "50%today%"},
      {"%pct%", true, "a%b.jpg"},
      // A value naming itself is expanded once; the expansion ends.
      {"[%self%]", false, "[A %self% B]"},
      {"[%self%]", true, "[A A %self% B B]"},
      // Character 1 in a value is a character like any other.
      {"<%control%>", false, "<x\x01y>"},
      // Names compare without regard to case beyond ASCII, and byte lengths
      // that change with the case do not shift the replacement.
      {"ä%GRÖßE%ü", false, "äbigü"},
      {"İı%größe% %GRÖßE%", false, "İıbig big"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Replaced(List.get(), c.text, Context.get(), c.recursive), c.expected);
  }
}

TEST_F(ReplaceVariablesTest, VariablesWithoutTheirContextInterfaceLeaveThePlaceholder) {
  IPtr<IInterfaceList> empty = MakeInterfaceList({});
  for (IInterfaceList* context : {static_cast<IInterfaceList*>(nullptr), empty.get()}) {
    EXPECT_EQ(Replaced(List.get(), "%filename% %today%", context, true), "%filename% 13.12.2026");
    // The value names the file name, which this context cannot give.
    EXPECT_EQ(Replaced(List.get(), "%pct%", context, true), "%filename%");
  }
}

TEST_F(ReplaceVariablesTest, WithoutAListTheTextStaysAsItIs) {
  std::string result = "old";
  ReplaceVariables(nullptr, "100%% %filename%", Context.get(), result, true);
  EXPECT_EQ(result, "100%% %filename%");
  std::u16string wide;
  ReplaceVariablesW(nullptr, u"%filename%", Context.get(), wide, false);
  EXPECT_EQ(wide, u"%filename%");
}

TEST_F(ReplaceVariablesTest, WideTextsKeepEveryCharacter) {
  IPtr<TTestFile> file(NewObject<TTestFile>("東京 € ŝ.jpg"));
  IPtr<IInterfaceList> context = MakeInterfaceList({static_cast<ITestFile*>(file.get())});
  std::u16string result;
  ReplaceVariablesW(List.get(), u"Ω %FILENAME% 100%%", context.get(), result, true);
  EXPECT_EQ(result, u"Ω 東京 € ŝ.jpg 100%");
  ReplaceVariablesW(List.get(), u"[%self%]", context.get(), result, true);
  EXPECT_EQ(result, u"[A A %self% B B]");
}

TEST_F(ReplaceVariablesTest, BytesThatAreNotUtf8AreWindows1252) {
  // 0xFF is "ÿ" there; it must not come out as a percent sign.
  EXPECT_EQ(Replaced(List.get(), "\xFF%today%\xFF", Context.get(), false), "ÿ13.12.2026ÿ");
  IPtr<TVariableList> list(NewObject<TVariableList>());
  list->Add(AsVariable(Fixed({"old"}, "caf\xE9\xFF").get()));
  EXPECT_EQ(Replaced(list.get(), "%old%", nullptr, false), "caféÿ");
}

TEST(ReplaceVariables, AsksNoVariableForATextWithoutPlaceholders) {
  IPtr<TVariableList> list(NewObject<TVariableList>());
  IPtr<TFixedVariable> variable = Fixed({"x"}, "X");
  list->Add(AsVariable(variable.get()));
  for (const char* text : {"plain text", "", "%%", "100%% sure"}) {
    SCOPED_TRACE(text);
    Replaced(list.get(), text, nullptr, true);
    EXPECT_EQ(variable->ValuesAsked, 0);
  }
  EXPECT_EQ(variable->NamesAsked, 0);
  EXPECT_EQ(Replaced(list.get(), "%x%-%X%", nullptr, true), "X-X");
  EXPECT_EQ(variable->ValuesAsked, 1);  // every occurrence from one value
}

TEST(ReplaceVariables, AVariablesErrorReachesTheCaller) {
  IPtr<TVariableList> list(NewObject<TVariableList>());
  IPtr<TFixedVariable> variable = Fixed({"bad"}, "");
  variable->OnEvaluate = [] { throw std::runtime_error("broken"); };
  list->Add(AsVariable(variable.get()));
  EXPECT_THROW(Replaced(list.get(), "%bad%", nullptr, false), std::runtime_error);
}

TEST(VariableList, FindsVariablesByAnyNameInAnyCase) {
  IPtr<TVariableList> list(NewObject<TVariableList>());
  IPtr<TFixedVariable> first = Fixed({"date", "datum"}, "1");
  IPtr<TFixedVariable> second = Fixed({"time", "DATE"}, "2");
  list->Add(AsVariable(first.get()));
  list->Add(AsVariable(second.get()));
  IPtr<IVariable> found;
  ASSERT_TRUE(list->FindVariable("DATUM", nullptr, found));
  EXPECT_TRUE(SameObject(found.get(), AsVariable(first.get())));
  EXPECT_FALSE(list->FindVariable("dat", nullptr, found));
  EXPECT_FALSE(found);
  // A name answered twice is no failure: both stay listed, the later is found.
  IPtr<IStringList> names = list->GetNames(nullptr);
  ASSERT_EQ(names->GetCount(), 4);
  EXPECT_EQ(names->Get(0), "date");
  EXPECT_EQ(names->Get(3), "DATE");
  ASSERT_TRUE(list->FindVariable("Date", nullptr, found));
  EXPECT_TRUE(SameObject(found.get(), AsVariable(second.get())));

  EXPECT_TRUE(list->Remove(AsVariable(second.get())));
  EXPECT_FALSE(list->Remove(AsVariable(second.get())));
  ASSERT_TRUE(list->FindVariable("date", nullptr, found));
  EXPECT_TRUE(SameObject(found.get(), AsVariable(first.get())));
  EXPECT_FALSE(list->FindVariable("time", nullptr, found));
  EXPECT_EQ(list->GetNames(nullptr)->GetCount(), 2);
  EXPECT_EQ(list->GetVariables()->GetCount(), 1);
}

TEST(VariableList, BuildsItsStaticIndexOnlyAfterAChange) {
  IPtr<TVariableList> list(NewObject<TVariableList>());
  IPtr<TFixedVariable> variable = Fixed({"x"}, "X");
  list->Add(AsVariable(variable.get()));
  IPtr<IVariable> found;
  for (int i = 0; i < 3; ++i) list->FindVariable("x", nullptr, found);
  IPtr<IStringList> names = list->GetNames(nullptr);
  EXPECT_EQ(variable->NamesAsked, 1);
  EXPECT_EQ(names.get(), list->GetNames(nullptr).get());  // the index itself
  list->Add(AsVariable(Fixed({"y"}, "Y").get()));
  EXPECT_EQ(list->GetNames(nullptr)->GetCount(), 2);
  EXPECT_EQ(variable->NamesAsked, 2);
}

TEST(VariableList, ContextNamesComeAfterTheStaticOnesAndWin) {
  IPtr<TVariableList> list(NewObject<TVariableList>());
  IPtr<TFixedVariable> fixed = Fixed({"file:a.jpg", "z"}, "static");
  list->Add(AsVariable(fixed.get()));
  list->Add(AsVariable(IPtr<TContextNamedVariable>(NewObject<TContextNamedVariable>()).get()));
  IPtr<TTestFile> file(NewObject<TTestFile>("a.jpg"));
  IPtr<IInterfaceList> context = MakeInterfaceList({static_cast<ITestFile*>(file.get())});

  IPtr<IStringList> names = list->GetNames(context.get());
  ASSERT_EQ(names->GetCount(), 3);
  EXPECT_EQ(names->Get(0), "file:a.jpg");
  EXPECT_EQ(names->Get(1), "z");
  EXPECT_EQ(names->Get(2), "file:a.jpg");
  EXPECT_EQ(Replaced(list.get(), "%FILE:A.JPG%", context.get(), false), "context");
  // Another context, other names: the context index follows every lookup.
  EXPECT_EQ(Replaced(list.get(), "%file:a.jpg%", nullptr, false), "static");
  EXPECT_EQ(list->GetNames(nullptr)->GetCount(), 2);
}

TEST(Variable, GivesAValueOnlyWhenTheContextOffersWhatItNeeds) {
  IPtr<TFileNameVariable> variable(NewObject<TFileNameVariable>());
  IPtr<TTestFile> file(NewObject<TTestFile>("ü.png"));
  IPtr<TTestFile> other(NewObject<TTestFile>("other.png"));
  // Nil entries are skipped; the first file is the one read.
  IPtr<IInterfaceList> context = NewInterfaceList();
  context->Add(nullptr);
  context->Add(static_cast<ITestFile*>(file.get()));
  context->Add(static_cast<ITestFile*>(other.get()));

  std::string value = "stale";
  EXPECT_TRUE(variable->GetValue("FILENAME", context.get(), value));
  EXPECT_EQ(value, "ü.png");
  std::u16string wide;
  EXPECT_TRUE(variable->GetValueW(u"filename", context.get(), wide));
  EXPECT_EQ(wide, u"ü.png");
  EXPECT_TRUE(variable->HasName("DateiName", nullptr));
  EXPECT_FALSE(variable->HasName("file", nullptr));

  IPtr<IInterfaceList> noFile = MakeInterfaceList({nullptr, static_cast<IStringList*>(nullptr)});
  EXPECT_EQ(noFile->GetCount(), 0);
  for (IInterfaceList* without : {static_cast<IInterfaceList*>(nullptr), noFile.get()}) {
    value = "stale";
    EXPECT_FALSE(variable->CanEvaluate("filename", without));
    EXPECT_FALSE(variable->GetValue("filename", without, value));
    EXPECT_EQ(value, "");
    wide = u"stale";
    EXPECT_FALSE(variable->GetValueW(u"filename", without, wide));
    EXPECT_EQ(wide, u"");
  }
  // The base needs nothing and gives the empty text.
  IPtr<TVariable> base(NewObject<TVariable>());
  value = "stale";
  EXPECT_TRUE(base->GetValue("any", nullptr, value));
  EXPECT_EQ(value, "");
  EXPECT_EQ(base->GetNames(nullptr)->GetCount(), 0);
  EXPECT_FALSE(base->HasContextNames());
}

}  // namespace

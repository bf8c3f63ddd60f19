// The undo list of slideshow documents: what each kind of step restores, the
// change records undoing makes, and the undo files (their folder, their
// names, damaged files).
#include "SlideShowTestObjects.h"

#include "framework/vcl/ClassRegistry.h"
#include "framework/vcl/MemoryStream.h"
#include "platform/PrivateTempFolder.h"
#include "platform/Random.h"
#include "slideshow/SlideShowUndoList.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The stand-in document with its undo seam wired to a real undo list, as
// the document forwards it.
class TUndoTestDocument : public TTestDocument {
  BV_CLASS(TUndoTestDocument, TTestDocument)
public:
  // The base constructor has already built Objects by now, so the undo list gets a document whose
  // object tree exists.
  TUndoTestDocument() : UndoList(NewObject<TSlideShowUndoList>(this)) {}
  // Frees the undo list while Objects is still alive, since the base destructor frees the tree
  // only afterwards. A test may have emptied UndoList itself, so the reset also has to work on an
  // empty holder.
  ~TUndoTestDocument() override { UndoList.reset(); }

  // These overrides replace the logging ones of the base, so UndoCalls stays empty here and list
  // edits such as InsertObjects and MoveObjects record into the real undo list.
  void BeginUndoStep(const std::string& caption, std::int32_t kind) override { UndoList->BeginStep(caption, kind); }
  void RecordInUndoStep(TSlideShowObject* obj, bool withChildren) override {
    UndoList->RecordInStep(obj, withChildren);
  }
  void RememberUndoPath(TSlideShowObject* obj) override { UndoList->RememberPath(obj); }
  void ForgetUndoPath() override { UndoList->ForgetPath(); }
  void RecordUndoMove(TSlideShowObject* obj) override { UndoList->RecordMove(obj); }
  void EndUndoStep() override { UndoList->EndStep(); }
  void CancelUndoStep() override { UndoList->CancelStep(); }

  TOwnedObject<TSlideShowUndoList> UndoList;
};

// An object whose writer gives up halfway, a block of its own still open.
class TUndoBrokenWriter : public TTestObject {
  BV_CLASS(TUndoBrokenWriter, TTestObject)
public:
  TUndoBrokenWriter() = default;
  // The base data go out first, then a sub-chunk is opened that nobody closes before the
  // exception. A recorder that catches it is left with half an object and an open block in the
  // stream.
  bool WriteData(TOrvStreamWinTypes* stream) override {
    Inherited::WriteData(stream);
    stream->BeginWriteSubChunk();
    stream->WriteInteger(1);
    throw Exception("Schreibfehler");
  }
};

// An object whose data hold a chunk of their own.
class TUndoChunkWriter : public TTestObject {
  BV_CLASS(TUndoChunkWriter, TTestObject)
public:
  TUndoChunkWriter() = default;
  // ReadData has to follow the same order: the inherited data, then one chunk with the integer.
  bool WriteData(TOrvStreamWinTypes* stream) override {
    if (!Inherited::WriteData(stream)) return false;
    stream->BeginWriteChunk(4711);
    stream->WriteInteger(Value);
    stream->EndWriteChunk();
    return true;
  }
  bool ReadData(TOrvStreamWinTypes* stream) override {
    if (!Inherited::ReadData(stream)) return false;
    TChunkHeader header;
    stream->BeginReadChunk(header);
    Value = stream->GetInteger();
    stream->EndReadChunk();
    return true;
  }
  std::int32_t Value = 0;
};

// The bytes are copied out because the memory stream is freed on return. EXPECT is used, as the
// ASSERT macros need a function returning void.
std::vector<std::uint8_t> DataOf(TSlideShowObject* obj) {
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  EXPECT_TRUE(obj->SaveToStream(memory.get()));
  const auto* data = static_cast<const std::uint8_t*>(memory->Memory());
  return std::vector<std::uint8_t>(data, data + memory->GetSize());
}

// What identifies an object after a round trip: class, GUID and stored data.
struct TObjectPrint {
  // Two prints are equal only if all three fields are, the data byte by byte.
  std::string ClassName;
  TGUID Guid;
  std::vector<std::uint8_t> Data;
  bool operator==(const TObjectPrint&) const = default;
};

TObjectPrint PrintOf(TSlideShowObject* obj) { return {obj->ClassName(), obj->GetGuid(), DataOf(obj)}; }

// The whole tree, depth-first.
void PrintTree(TSlideShowObjectList* list, std::vector<TObjectPrint>& prints) {
  // Each object comes before its children, so the fixture's tree gives A, C, c0, c1, d0, B. A
  // print has no field for depth, and an object without a child list adds the same prints as one
  // with an empty list; tests that care check the lists themselves.
  for (int i = 0; i < list->GetCount(); ++i) {
    prints.push_back(PrintOf(list->Items(i)));
    if (TSlideShowObjectList* children = list->Items(i)->GetChildList()) PrintTree(children, prints);
  }
}

std::vector<TObjectPrint> TreePrint(TSlideShowObjectList* list) {
  std::vector<TObjectPrint> prints;
  PrintTree(list, prints);
  return prints;
}

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  // With the error code, a folder that does not exist gives an empty result instead of an
  // exception. The order of the names is unspecified, so whole results are compared only where a
  // single file is expected.
  for (const auto& entry : fs::directory_iterator(folder, error)) names.push_back(entry.path().filename().string());
  return names;
}

std::string PathText(const TPath& path) {
  std::string text;
  // The items are joined by dots: d0 in the fixture's tree is the first child of the second child
  // of the second object, hence "1.1.0". An empty path gives an empty text.
  for (std::int32_t i = 0; i < path.Count(); ++i) text += (i ? "." : "") + std::to_string(path.GetItem(i));
  return text;
}

// The change records as "kind:code@path", no sender expected.
std::vector<std::string> ChangesOf(TTestDocument* doc) {
  std::vector<std::string> changes;
  for (const TTestChange& change : doc->Changes) {
    EXPECT_EQ(change.Sender, nullptr);
    changes.push_back(std::to_string(change.Kind) + ":" + std::to_string(change.Code) + "@" + PathText(change.Path));
  }
  return changes;
}

class SlideShowUndoListTest : public SlideShowTestTree {
protected:
  // The order matters: TMPDIR has to point to the new folder before any undo file is made, the
  // classes have to be registered before an undo recreates objects from a file, and the document
  // has to be replaced before the tree is built in it.
  void SetUp() override {
    // Undo files go below a temporary folder of this test alone.
    std::string pattern = fs::temp_directory_path().string() + "/undotest-XXXXXX";
    // mkdtemp writes the final name over the X characters in place, so pattern holds the real
    // folder afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    TempDir = pattern;
    // Copied before setenv, which may invalidate the pointer from getenv. A variable that was
    // unset and one that was empty look the same later: TearDown unsets both.
    if (const char* old = std::getenv("TMPDIR")) OldTmpDir = old;
    ::setenv("TMPDIR", TempDir.c_str(), 1);
    RegisterClass(ClassOf<TTestObject>());
    RegisterClass(ClassOf<TTestCollection>());
    // Takes the place of the plain document the fixture's member starts with. The base SetUp fills
    // whatever document Doc holds, so it must run after this.
    Doc.reset(NewObject<TUndoTestDocument>());
    SlideShowTestTree::SetUp();
    // Connected after the tree is built, so ChangeEvents counts only what the test itself causes.
    List()->OnChange = [this](TObject* sender) {
      EXPECT_EQ(sender, List());
      ++ChangeEvents;
    };
  }
  void TearDown() override {
    // The document goes first: its undo list and objects are freed while their classes are still
    // registered and the temporary folder still exists.
    Doc.reset();
    UnRegisterClass(ClassOf<TTestObject>());
    UnRegisterClass(ClassOf<TTestCollection>());
    if (OldTmpDir.empty())
      ::unsetenv("TMPDIR");
    else
      ::setenv("TMPDIR", OldTmpDir.c_str(), 1);
    std::error_code error;
    // The error code keeps a failed removal from throwing out of TearDown.
    fs::remove_all(TempDir, error);
  }

  // The cast holds only because SetUp put a TUndoTestDocument into Doc; it must not be used before
  // that.
  TSlideShowUndoList* List() { return static_cast<TUndoTestDocument*>(Doc.get())->UndoList.get(); }
  std::string Folder() { return UndoFolder(); }
  // A non-owning list of objects.
  TOwnedObject<TSlideShowObjectList> Selection(std::initializer_list<TSlideShowObject*> objects) {
    // Passing false makes the list leave its objects alone when it is freed. In calls such as
    // Selection({A}).get() the temporary list lives until the end of the whole expression, so the
    // pointer is valid during the call but must not be kept.
    TOwnedObject<TSlideShowObjectList> list(NewObject<TSlideShowObjectList>(nullptr, false));
    for (TSlideShowObject* obj : objects) list->Add(obj);
    return list;
  }

  std::string TempDir;
  std::string OldTmpDir;
  int ChangeEvents = 0;
};

TEST_F(SlideShowUndoListTest, NothingToUndo) {
  EXPECT_FALSE(List()->CanUndo());
  EXPECT_EQ(List()->GetUndoCaption(), "");
  EXPECT_FALSE(List()->Undo());
  EXPECT_EQ(ChangeEvents, 0);
}

TEST_F(SlideShowUndoListTest, CancelledStepLeavesStepsAndFolderAsBefore) {
  // A finished step comes first, so that cancelling the next one has something it could wrongly
  // take along.
  ASSERT_TRUE(List()->RecordObjectOnce(A, "", ukModify));
  const std::vector<std::string> before = FilesIn(Folder());
  ASSERT_EQ(before.size(), 1u);
  // The finished step has raised an event of its own; from here on none is expected, as beginning,
  // filling and cancelling a step raise none.
  ChangeEvents = 0;

  List()->BeginStep("", ukInsert);
  ASSERT_NE(List()->GetCurrentStep(), nullptr);
  EXPECT_TRUE(fs::exists(List()->GetCurrentStep()->FileName));  // claimed at once
  List()->RecordInStep(B, false);
  List()->CancelStep();

  EXPECT_EQ(List()->GetCurrentStep(), nullptr);
  EXPECT_EQ(List()->GetStepCount(), 1);
  EXPECT_EQ(List()->GetUndoCaption(), "Objekt-Einstellungen ändern");
  EXPECT_EQ(FilesIn(Folder()), before);
  EXPECT_EQ(ChangeEvents, 0);
}

TEST_F(SlideShowUndoListTest, FreeingTheListDeletesEveryUndoFile) {
  ASSERT_TRUE(List()->RecordObjectOnce(A, "", ukModify));
  ASSERT_TRUE(List()->RecordObjectOnce(C, "", ukDelete));
  List()->BeginStep("", ukMove);  // still being recorded
  // Asked for before the list is freed, to look into the same folder afterwards.
  const std::string folder = Folder();
  // Index 2 is the step still open: it counts among the steps and has its file already.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(fs::exists(List()->GetStep(i)->FileName));
  static_cast<TUndoTestDocument*>(Doc.get())->UndoList.reset();
  EXPECT_TRUE(FilesIn(folder).empty());
}

TEST_F(SlideShowUndoListTest, UndoRestoresModifiedSettings) {
  const TObjectPrint before = PrintOf(c1);
  ASSERT_TRUE(List()->RecordObjectOnce(c1, "", ukModify));
  EXPECT_EQ(ChangeEvents, 1);
  EXPECT_TRUE(List()->CanUndo());
  EXPECT_EQ(List()->GetUndoCaption(), "Objekt-Einstellungen ändern");
  c1->SetActive(false);
  // The GUID changes as well, so the undo cannot rely on c1 still carrying the recorded one.
  c1->SetGuid(TGUID::Literal("{00112233-4455-6677-8899-AABBCCDDEEFF}"));
  ASSERT_NE(PrintOf(c1), before);

  EXPECT_TRUE(List()->Undo());
  EXPECT_EQ(PrintOf(c1), before);
  EXPECT_EQ(c1->GetChildList()->Items(0), d0);  // the object itself, in place
  // One event came from recording, the second from the undo. The step's file goes with the step.
  EXPECT_EQ(ChangeEvents, 2);
  EXPECT_FALSE(List()->CanUndo());
  EXPECT_TRUE(FilesIn(Folder()).empty());
}

TEST_F(SlideShowUndoListTest, CaptionGivenReplacesTheDefault) {
  List()->RecordObjectOnce(A, "Dauer ändern", ukModify);
  EXPECT_EQ(List()->GetUndoCaption(), "Dauer ändern");
  List()->RecordObjectOnce(A, "", ukInsert);
  EXPECT_EQ(List()->GetUndoCaption(), "Objekt(e) einfügen");
  List()->RecordObjectOnce(A, "", ukDelete);
  EXPECT_EQ(List()->GetUndoCaption(), "Objekt(e) löschen");
  // A step without a recorded object still counts once it is ended, and takes its default caption
  // from its kind.
  List()->BeginStep("", ukMove);
  List()->EndStep();
  EXPECT_EQ(List()->GetUndoCaption(), "Objekt(e) verschieben");
  // An unknown kind is refused and adds no step, so the count stays at the four above.
  EXPECT_FALSE(List()->RecordObjectOnce(A, "", 5));
  EXPECT_EQ(List()->GetStepCount(), 4);
}

TEST_F(SlideShowUndoListTest, UndoRemovesInsertedObjects) {
  // Inserted through the list's own edit, which records into an open step.
  TOwnedObject<TSlideShowObjectList> news(NewObject<TSlideShowObjectList>(nullptr, false));
  TTestObject* x = MakeNamed("x");
  TTestObject* y = MakeNamed("y");
  news->Add(x);
  news->Add(y);
  // The edit opens, fills and ends the step through the document's undo methods, which is why one
  // call gives one step and one change event.
  C->GetChildList()->InsertObjects(news.get(), 1, true, false, false);
  ASSERT_EQ(NamesOf(C->GetChildList()), "c0 x y c1");
  EXPECT_EQ(List()->GetUndoCaption(), "Objekt(e) einfügen");
  EXPECT_EQ(ChangeEvents, 1);
  // Drops the records of the insertion, so that only those of the undo are compared.
  Doc->Changes.clear();

  EXPECT_TRUE(List()->Undo());
  EXPECT_EQ(NamesOf(C->GetChildList()), "c0 c1");
  EXPECT_EQ(c1->GetIndex(), 1);
  // Bottom-up: y (at 1.2) first, then x.
  EXPECT_EQ(ChangesOf(Doc.get()), (std::vector<std::string>{"3:1@1.2", "3:1@1.1"}));
}

TEST_F(SlideShowUndoListTest, UndoRemovesObjectsRecordedInAnyOrder) {
  // Five objects at the top, of which the second and the fourth were
  // inserted; the caller names them last first.
  TTestObject* x1 = MakeNamed("x1");
  TTestObject* x3 = MakeNamed("x3");
  // The second index counts x1 already: A x1 C B after this line, then x3 at 3 gives A x1 C x3 B.
  Top()->Insert(1, x1);
  Top()->Insert(3, x3);
  ASSERT_EQ(NamesOf(Top()), "A x1 C x3 B");
  ASSERT_TRUE(List()->RecordObjects(Selection({x3, x1}).get(), "", ukInsert));

  // The removal must run from the last path whatever order the caller used. With x1 at 1 removed
  // first, x3 would slip from 3 to 2 and index 3 would no longer name it.
  EXPECT_TRUE(List()->Undo());
  EXPECT_EQ(NamesOf(Top()), "A C B");
}

TEST_F(SlideShowUndoListTest, UndoRestoresADeletedCollectionWithItsChildren) {
  const std::vector<TObjectPrint> before = TreePrint(Top());
  // c1 lies below C: it comes back with C, once.
  ASSERT_TRUE(List()->RecordObjects(Selection({c1, C}).get(), "", ukDelete));
  Top()->Remove(C);
  ASSERT_EQ(NamesOf(Top()), "A B");

  EXPECT_TRUE(List()->Undo());
  ASSERT_EQ(Top()->GetCount(), 3);
  EXPECT_EQ(TreePrint(Top()), before);
  // The undo makes a new object from the file, so it is taken from C's old place in the tree and
  // not through the pointer C.
  TSlideShowObject* restored = Top()->Items(1);
  ASSERT_NE(restored->GetChildList(), nullptr);
  EXPECT_EQ(restored->GetChildList()->GetCount(), 2);
  EXPECT_EQ(restored->GetChildList()->Items(1)->GetChildList()->GetCount(), 1);
  // Restored objects belong to the document's tree again.
  EXPECT_EQ(restored->GetChildList()->Items(1)->GetDocument(), Doc.get());
  // The collection first, then its children into its new child list.
  EXPECT_EQ(ChangesOf(Doc.get()), (std::vector<std::string>{"2:1@1", "2:1@1.0", "2:1@1.1", "2:1@1.1.0"}));
}

TEST_F(SlideShowUndoListTest, AnEmptyChildListComesBackAsOne) {
  // e has an empty child list, f none; both inside C.
  TTestCollection* e = MakeCollection("e");
  TTestCollection* f = MakeCollection("f");
  // Only e gets a child list, and it stays empty. C then holds c0, c1, e, f, so e is child 2 and f
  // child 3 below.
  e->CreateChildList();
  C->GetChildList()->Add(e);
  C->GetChildList()->Add(f);
  ASSERT_TRUE(List()->RecordObjects(Selection({C}).get(), "", ukDelete));
  Top()->Remove(C);

  EXPECT_TRUE(List()->Undo());
  TSlideShowObjectList* children = Top()->Items(1)->GetChildList();
  ASSERT_NE(children, nullptr);
  ASSERT_EQ(children->GetCount(), 4);
  ASSERT_NE(children->Items(2)->GetChildList(), nullptr);
  EXPECT_EQ(children->Items(2)->GetChildList()->GetCount(), 0);
  EXPECT_EQ(children->Items(3)->GetChildList(), nullptr);
}

TEST_F(SlideShowUndoListTest, ObjectDataWithChunksOfTheirOwnComeBack) {
  RegisterClass(ClassOf<TUndoChunkWriter>());
  // Two such objects, so that reading the first must stop exactly behind its own chunk for the
  // second to be found.
  auto* first = NewObject<TUndoChunkWriter>();
  auto* second = NewObject<TUndoChunkWriter>();
  first->Value = 1;
  second->Value = 2;
  Top()->Add(first);
  Top()->Add(second);
  ASSERT_TRUE(List()->RecordObjects(Selection({first, second}).get(), "", ukDelete));
  Top()->Remove(second);
  Top()->Remove(first);

  EXPECT_TRUE(List()->Undo());
  ASSERT_EQ(Top()->GetCount(), 5);
  EXPECT_EQ(static_cast<TUndoChunkWriter*>(Top()->Items(3))->Value, 1);
  EXPECT_EQ(static_cast<TUndoChunkWriter*>(Top()->Items(4))->Value, 2);
  // TearDown unregisters only the two classes of the fixture, so a test that registers another has
  // to take it back itself.
  UnRegisterClass(ClassOf<TUndoChunkWriter>());
}

TEST_F(SlideShowUndoListTest, UndoRestoresDeletedObjectsAtTheirPlaces) {
  // Objects 1 and 3 of five, named in either order.
  for (bool lastFirst : {false, true}) {
    SCOPED_TRACE(lastFirst);
    // Each round starts from a list of five new objects, x0 to x4.
    Top()->Clear();
    std::vector<TTestObject*> x;
    for (int i = 0; i < 5; ++i) x.push_back(MakeNamed("x" + std::to_string(i)));
    for (TTestObject* obj : x) Top()->Add(obj);
    const std::vector<TObjectPrint> before = TreePrint(Top());
    auto selection = lastFirst ? Selection({x[3], x[1]}) : Selection({x[1], x[3]});
    ASSERT_TRUE(List()->RecordObjects(selection.get(), "", ukDelete));
    Top()->Remove(x[3]);
    Top()->Remove(x[1]);

    // The insertion must run from the first path, the reverse of removing. From x0 x2 x4, x1 at 1
    // and then x3 at 3 restores the order; x3 first would land behind x4, and the end result would
    // be x0 x1 x2 x4 x3.
    EXPECT_TRUE(List()->Undo());
    EXPECT_EQ(TreePrint(Top()), before);
  }
}

TEST_F(SlideShowUndoListTest, UndoMovesObjectsBack) {
  struct TCase {
    const char* Name;
    std::function<void()> Move;
    const char* MovedTree;
  };
  // An index of -1 means the end of the list. In the last case the objects come from different
  // depths and keep the order of the selection, d0 before c0.
  const std::vector<TCase> cases = {
      {"to the end of its list", [&] { Top()->MoveObjects(Selection({A}).get(), -1, true, false); }, "C B A"},
      {"into a child list", [&] { c1->GetChildList()->MoveObjects(Selection({A, B}).get(), 0, true, false); }, "C"},
      {"out of a child list", [&] { Top()->MoveObjects(Selection({d0, c0}).get(), 1, true, false); }, "A d0 c0 C B"},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.Name);
    // No case rebuilds the tree: each works on the one the undo before it restored, so a failure
    // can carry over into the next case.
    const std::vector<TObjectPrint> before = TreePrint(Top());
    test.Move();
    ASSERT_EQ(NamesOf(Top()), test.MovedTree);
    ASSERT_EQ(List()->GetUndoCaption(), "Objekt(e) verschieben");
    Doc->Changes.clear();
    EXPECT_TRUE(List()->Undo());
    EXPECT_EQ(NamesOf(Top()), "A C B");
    EXPECT_EQ(NamesOf(C->GetChildList()), "c0 c1");
    EXPECT_EQ(NamesOf(c1->GetChildList()), "d0");
    EXPECT_EQ(TreePrint(Top()), before);
  }
}

TEST_F(SlideShowUndoListTest, UndoOfAMoveRecordsRemovalThenInsertion) {
  Top()->MoveObjects(Selection({A}).get(), -1, true, false);
  ASSERT_EQ(NamesOf(Top()), "C B A");
  Doc->Changes.clear();
  EXPECT_TRUE(List()->Undo());
  // A is taken from 2, where the move had put it, and goes back to 0. Both records name the same
  // object, as undoing a move does not recreate it.
  EXPECT_EQ(ChangesOf(Doc.get()), (std::vector<std::string>{"3:1@2", "2:1@0"}));
  EXPECT_EQ(Doc->Changes[0].Obj, A);
  EXPECT_EQ(Doc->Changes[1].Obj, A);
}

TEST_F(SlideShowUndoListTest, AMoveToTheSamePlaceRecordsNothing) {
  Top()->MoveObjects(Selection({A}).get(), 0, true, false);
  ASSERT_EQ(NamesOf(Top()), "A C B");
  Doc->Changes.clear();
  // The move still left a step, since the undo succeeds, but with A already at 0 there is nothing
  // to change or report.
  EXPECT_TRUE(List()->Undo());
  EXPECT_TRUE(Doc->Changes.empty());
  EXPECT_EQ(NamesOf(Top()), "A C B");
}

TEST_F(SlideShowUndoListTest, AFailedRecordStopsTheUndo) {
  // The object recorded is gone: its record fails, the step is dropped all
  // the same and the failure reported.
  ASSERT_TRUE(List()->RecordObjectOnce(d0, "", ukModify));
  // Without d0 the recorded path 1.1.0 leads to no object.
  c1->GetChildList()->Clear();
  EXPECT_FALSE(List()->Undo());
  EXPECT_FALSE(List()->CanUndo());
  // The failed undo raises an event too, as it takes the step off the list; the first one came
  // from recording.
  EXPECT_EQ(ChangeEvents, 2);
}

TEST_F(SlideShowUndoListTest, ARecordThatFailsHalfwayLeavesNoTrace) {
  // Recorded from the last path: B first, then the broken writer, which
  // ends the recording.
  RegisterClass(ClassOf<TUndoBrokenWriter>());
  auto* broken = NewObject<TUndoBrokenWriter>();
  broken->Name = "broken";
  // The tree is now broken, A, C, B, so B is recorded with the path 3 and broken with 0.
  Top()->Insert(0, broken);
  const TGUID bGuid = B->GetGuid();
  EXPECT_FALSE(List()->RecordObjects(Selection({broken, B}).get(), "", ukDelete));
  // The step stays in the list although RecordObjects returned false; what was written before the
  // failure can still be undone.
  EXPECT_FALSE(List()->GetStep(0)->Succeeded());
  Top()->Remove(B);
  Top()->Remove(broken);
  Doc->Changes.clear();

  EXPECT_TRUE(List()->Undo());
  ASSERT_EQ(Top()->GetCount(), 3);
  EXPECT_EQ(Top()->Items(0), A);
  EXPECT_EQ(Top()->Items(1), C);
  // B was recorded at 3, but with broken gone only A and C are left. It is put at the end, index
  // 2, as the change record below shows. The GUID identifies it because the undo makes a new
  // object.
  EXPECT_EQ(Top()->Items(2)->GetGuid(), bGuid);
  EXPECT_EQ(ChangesOf(Doc.get()), std::vector<std::string>{"2:1@2"});
  UnRegisterClass(ClassOf<TUndoBrokenWriter>());
}

TEST_F(SlideShowUndoListTest, UndoWaitsForTheStepBeingRecorded) {
  List()->BeginStep("", ukInsert);
  // An open step is neither undone nor dropped. Once ended it can be undone, even though nothing
  // was recorded in it.
  EXPECT_FALSE(List()->Undo());
  EXPECT_EQ(List()->GetStepCount(), 1);
  List()->EndStep();
  EXPECT_TRUE(List()->Undo());
}

// --- undo files ---

TEST_F(SlideShowUndoListTest, UndoFilesLieInAFolderOfTheUserAlone) {
  ASSERT_TRUE(List()->RecordObjectOnce(A, "", ukModify));
  const std::string fileName = List()->GetStep(0)->FileName;
  const std::string folder = Folder();
  EXPECT_EQ(folder, TempDir + "/QeltUndo-" + std::to_string(::geteuid()) + "/");
  // Searching backwards from position 0 can match only there, so this tests that the name starts
  // with the folder.
  EXPECT_EQ(fileName.rfind(folder, 0), 0u);
  EXPECT_EQ(fileName.substr(fileName.size() - 5), ".qelu");
  EXPECT_EQ(fileName.substr(folder.size(), 4), "Undo");
  struct stat info {};
  // lstat looks at the entry itself, so a link to a folder would not pass as a folder.
  ASSERT_EQ(::lstat(folder.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  // The mask takes in the setuid, setgid and sticky bits as well, so the mode has to be exactly
  // 0700. For the file only the bits of group and others are tested.
  EXPECT_EQ(info.st_mode & 07777, 0700u);
  ASSERT_EQ(::lstat(fileName.c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(info.st_mode & 077, 0u);
  EXPECT_EQ(info.st_uid, ::geteuid());
}

TEST_F(SlideShowUndoListTest, AnUntrustedFolderIsNeverUsed) {
  // Each case below a temporary folder of its own: a fresh folder once made
  // is kept for the process.
  std::string usual;
  const std::string elsewhere = TempDir + "/elsewhere";
  int caseNumber = 0;
  struct TCase {
    const char* Name;
    // False when the case cannot be made here.
    std::function<bool()> Make;
  };
  const std::vector<TCase> cases = {
      {"a link to a folder",
       [&] {
         fs::create_directory(elsewhere);
         fs::create_directory_symlink(elsewhere, usual);
         return true;
       }},
      {"open to others", [&] { return fs::create_directory(usual) && ::chmod(usual.c_str(), 0777) == 0; }},
      {"open to the group", [&] { return fs::create_directory(usual) && ::chmod(usual.c_str(), 0750) == 0; }},
      {"a file", [&] { return static_cast<bool>(std::ofstream(usual) << "x"); }},
      // Only root can give a folder away.
      {"another user's",
       [&] {
         // Without the right to change the owner, chown fails, Make returns false and the loop
         // skips the case.
         return fs::create_directory(usual) && ::chmod(usual.c_str(), 0700) == 0 &&
                ::chown(usual.c_str(), ::geteuid() + 1, ::getegid()) == 0;
       }},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.Name);
    const std::string parent = TempDir + "/case" + std::to_string(++caseNumber);
    fs::create_directory(parent);
    ::setenv("TMPDIR", parent.c_str(), 1);
    // The name the undo folder would normally get below this parent. The lambdas hold usual by
    // reference, so each sees the value set here.
    usual = parent + "/QeltUndo-" + std::to_string(::geteuid());
    std::error_code error;
    fs::remove_all(elsewhere, error);
    if (!test.Make()) {
      std::cout << "skipped: " << test.Name << "\n";
      continue;
    }
    struct stat before {};
    ASSERT_EQ(::lstat(usual.c_str(), &before), 0);

    // The step is used without an undo list; its Record claims the file and so chooses the folder.
    TOwnedObject<TSlideShowUndoModify> step(NewObject<TSlideShowUndoModify>());
    TOwnedObject<TSlideShowObjectList> objects = Selection({A});
    ASSERT_TRUE(step->Record(objects.get(), ""));
    const std::string folder = fs::path(step->FileName).parent_path().string();
    EXPECT_NE(folder, usual);
    // The replacement lies beside the usual folder, its name being the usual one followed by a
    // hyphen and more.
    EXPECT_EQ(folder.rfind(usual + "-", 0), 0u) << folder;
    EXPECT_TRUE(IsPrivateFolder(folder));
    EXPECT_TRUE(FilesIn(elsewhere).empty());
    // The untrusted one is left as it was.
    struct stat after {};
    // Read with lstat like the state before, so in the link case the link itself is compared and
    // not its target.
    ASSERT_EQ(::lstat(usual.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    step.reset();
    EXPECT_TRUE(FilesIn(folder).empty());
  }
}

TEST_F(SlideShowUndoListTest, ATakenFileNameIsNeverReused) {
  constexpr std::uint32_t seed = 4711;
  SetRandSeed(seed);
  // Foretells the number of the next undo file. This works only as long as naming a file makes the
  // same first draw over the same range.
  const std::int32_t first = Random(268435455);
  const std::string taken = Folder() + "Undo" + std::to_string(first) + ".qelu";
  { std::ofstream(taken) << "someone else's"; }
  // Seeded again after the calls above, so that the next draw repeats first and meets the taken
  // name.
  SetRandSeed(seed);

  ASSERT_TRUE(List()->RecordObjectOnce(A, "", ukModify));
  EXPECT_NE(List()->GetStep(0)->FileName, taken);
  std::ifstream in(taken);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "someone else's");
  A->SetActive(false);
  // The step has worked with its second name, and deleting its own file leaves the other one in
  // place.
  EXPECT_TRUE(List()->Undo());
  EXPECT_TRUE(A->GetActive());
  EXPECT_TRUE(fs::exists(taken));
}

TEST_F(SlideShowUndoListTest, ClaimingGivesUpWhenEveryNameIsTaken) {
  // A range of one: every draw names the same file.
  const std::string folder = Folder();
  const std::string only = ClaimRandomFile(folder, "Undo", 1, ".qelu");
  EXPECT_EQ(only, folder + "Undo0.qelu");
  // Cleared so that EEXIST below must come from the next call.
  errno = 0;
  EXPECT_EQ(ClaimRandomFile(folder, "Undo", 1, ".qelu", 5), "");
  EXPECT_EQ(errno, EEXIST);
  // A name that is a link is taken too, never followed.
  fs::remove(only);
  // The target does not exist, so a plain create would make it through the link. The claim has to
  // fail on the link itself.
  fs::create_symlink(TempDir + "/target", only);
  EXPECT_EQ(ClaimRandomFile(folder, "Undo", 1, ".qelu", 5), "");
  EXPECT_FALSE(fs::exists(TempDir + "/target"));
}

TEST_F(SlideShowUndoListTest, ADamagedUndoFileChangesNothing) {
  struct TCase {
    const char* Name;
    std::function<void(const std::string& file)> Damage;
  };
  const std::vector<TCase> cases = {
      {"another file type",
       [](const std::string& file) {
         // Writes a well-formed container over the undo file, with the right version and chunk but
         // the wrong file type, so only the type can give it away.
         TOwnedObject<TOrvFileWinTypes> other(NewObject<TOrvFileWinTypes>(file, omCreate));
         other->SetFileType(SlideShowFileType);
         other->SetFileVersion(UndoFileVersion);
         other->BeginWriteChunk(UndoDeleteChunk);
         other->EndWriteChunk();
         other->Close();
       }},
      {"cut in the middle", [](const std::string& file) { fs::resize_file(file, fs::file_size(file) / 2); }},
      {"one byte short", [](const std::string& file) { fs::resize_file(file, fs::file_size(file) - 1); }},
      {"records missing",
       [](const std::string& file) {
         // Cut behind the first record: the header counts more.
         std::int32_t length = 0;
         std::ifstream in(file, std::ios::binary);
         // The length is read 8 bytes into the first record and counts from the record's start, so
         // header size plus length is where that record ends.
         in.seekg(TOrvStream::HeaderSize + 8);
         in.read(reinterpret_cast<char*>(&length), 4);
         in.close();
         fs::resize_file(file, TOrvStream::HeaderSize + length);
       }},
      {"empty", [](const std::string& file) { fs::resize_file(file, 0); }},
      {"missing", [](const std::string& file) { fs::remove(file); }},
      {"not a container", [](const std::string& file) { std::ofstream(file, std::ios::trunc) << std::string(100, 'x'); }},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.Name);
    const std::vector<TObjectPrint> before = TreePrint(Top());
    ASSERT_TRUE(List()->RecordObjects(Selection({A, C}).get(), "", ukDelete));
    test.Damage(List()->GetStep(0)->FileName);
    Top()->Remove(C);
    Top()->Remove(A);
    Doc->Changes.clear();

    // The undo is all or nothing here: even where the first record is still whole, no object may
    // come back. The step is dropped nonetheless.
    EXPECT_FALSE(List()->Undo());
    EXPECT_EQ(NamesOf(Top()), "B");
    EXPECT_TRUE(Doc->Changes.empty());
    EXPECT_FALSE(List()->CanUndo());
    EXPECT_TRUE(FilesIn(Folder()).empty());
    // Back to the tree of the fixture for the next case.
    Top()->Clear();
    // Only the base SetUp is called, which fills the present document with new objects. The test's
    // own SetUp would make another document and temporary folder.
    SlideShowTestTree::SetUp();
    ASSERT_EQ(TreePrint(Top()).size(), before.size());
  }
}

TEST_F(SlideShowUndoListTest, AnUnknownClassFailsTheRecord) {
  ASSERT_TRUE(List()->RecordObjectOnce(B, "", ukDelete));
  Top()->Remove(B);
  // The step holds B's class by a name that can no longer be resolved, so B cannot be recreated.
  // TearDown unregisters the class once more, which therefore has to be allowed.
  UnRegisterClass(ClassOf<TTestObject>());
  EXPECT_FALSE(List()->Undo());
  EXPECT_EQ(NamesOf(Top()), "A C");
}

}  // namespace

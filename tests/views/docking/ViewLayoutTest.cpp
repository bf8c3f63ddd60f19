// Layouts of the view manager: the bytes written, the round trip through
// streams, files and the registry, the renames of older layouts, the
// internal-name counter, and refusal of damaged layouts.
#include "framework/OrvStream.h"
#include "framework/vcl/ClassRegistry.h"
#include "framework/vcl/MemoryStream.h"
#include "framework/vcl/OwnedObject.h"
#include "platform/Registry.h"
#include "tests/views/DockTreeDescription.h"
#include "tests/views/SettingsTestTools.h"
#include "views/docking/FloatingViewForm.h"
#include "views/docking/SubViewUnit.h"
#include "views/docking/ViewManager.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using viewstest::TStored;

class TLayoutTestView : public TView {
  BV_CLASS(TLayoutTestView, TView)
public:
  explicit TLayoutTestView(QWidget* parent) : TView(parent) {}
};

// Appends fields of its own to the view record.
class TLayoutTailView : public TView {
  BV_CLASS(TLayoutTailView, TView)
public:
  explicit TLayoutTailView(QWidget* parent) : TView(parent) {}
  std::int32_t Number = 0;
  std::string Text;
  int AfterLoadCalls = 0;

  bool SaveToStream(TOrvStream* stream) override {
    if (!TView::SaveToStream(stream)) return false;
    stream->WriteInteger(Number);
    stream->WriteString(Text);
    return true;
  }
  bool LoadFromStream(TOrvStream* stream) override {
    if (!TView::LoadFromStream(stream)) return false;
    try {
      Number = stream->GetInteger();
      Text = stream->GetString();
      return true;
    } catch (...) {
      return false;
    }
  }
  void AfterLoad() override { ++AfterLoadCalls; }
};

// A view that cannot write its own fields.
class TLayoutUnsavableView : public TView {
  BV_CLASS(TLayoutUnsavableView, TView)
public:
  explicit TLayoutUnsavableView(QWidget* parent) : TView(parent) {}
  bool SaveToStream(TOrvStream*) override { return false; }
};

// The metadata view under its former and its present class name.
class TIExifView : public TView {
  BV_CLASS(TIExifView, TView)
public:
  explicit TIExifView(QWidget* parent) : TView(parent) {}
};

// Named like the program's view, whose header other tests of the batch see.
namespace layout_standin {
class TIMetaDataView : public TView {
  BV_CLASS(TIMetaDataView, TView)
public:
  explicit TIMetaDataView(QWidget* parent) : TView(parent) {}
};
}  // namespace layout_standin

std::string Contents(TMemoryStream& stream) {
  return std::string(static_cast<const char*>(stream.Memory()), static_cast<std::size_t>(stream.GetSize()));
}

// Little-endian reading of written bytes.
class TCursor {
public:
  explicit TCursor(const std::string& bytes, std::size_t pos = 0) : FBytes(bytes), FPos(pos) {}
  std::int32_t I32() {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(FBytes.at(FPos + i));
    FPos += 4;
    return static_cast<std::int32_t>(v);
  }
  std::uint8_t Byte() { return static_cast<std::uint8_t>(FBytes.at(FPos++)); }
  std::string Raw(std::size_t count) {
    std::string s = FBytes.substr(FPos, count);
    EXPECT_EQ(s.size(), count);
    FPos += count;
    return s;
  }
  std::string Str() {
    const std::int32_t count = I32();
    return count < 1 ? std::string() : Raw(static_cast<std::size_t>(count));
  }
  std::size_t Pos() const { return FPos; }

private:
  const std::string& FBytes;
  std::size_t FPos;
};

std::string AsString(const TStored& stored) { return std::string(stored.Data.begin(), stored.Data.end()); }

TStored& F64(TStored& stored, double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, 8);
  for (int i = 0; i < 8; ++i) stored.Byte(static_cast<std::uint8_t>(bits >> (8 * i)));
  return stored;
}

TStored Chunk(std::int32_t id, const TStored& content) {
  TStored chunk;
  for (char c : std::string("CHNK")) chunk.Byte(static_cast<std::uint8_t>(c));
  chunk.I32(id).I32(static_cast<std::int32_t>(12 + content.Data.size()));
  return chunk.Add(content);
}

std::string Container(std::int32_t fileType, const std::vector<TStored>& chunks) {
  TStored body;
  for (const TStored& chunk : chunks) body.Add(chunk);
  const auto size = static_cast<std::int32_t>(32 + body.Data.size());
  TStored header;
  for (char c : std::string("ORVF")) header.Byte(static_cast<std::uint8_t>(c));
  header.I32(size).I32(65538).I32(fileType).I32(static_cast<std::int32_t>(chunks.size())).I32(256);
  header.I32(size).I32(0);
  return AsString(header.Add(body));
}

TStored ViewFields(bool visible, bool floating, TRect bounds, bool allowDocking = true, std::uint8_t flags = 3) {
  TStored fields;
  fields.Bool(visible).Bool(floating).I32(bounds.Left).I32(bounds.Top).I32(bounds.Right).I32(bounds.Bottom);
  return fields.Bool(allowDocking).Byte(flags);
}

TStored ViewRecord(const std::string& className, const std::string& name, const TStored& fields) {
  TStored record;
  record.Str(className).Str(name);
  return record.Add(fields);
}

struct TZone {
  std::int32_t Level;
  std::uint8_t Orientation;
  std::int32_t Limit;
  std::string Name;
};

TStored TreeRecord(const std::vector<std::string>& hidden, std::int32_t topExtent, const std::vector<TZone>& zones) {
  TStored record;
  record.I32(TViewManagerDockTree::TreeVersion).I32(static_cast<std::int32_t>(hidden.size()));
  for (const std::string& name : hidden) record.Str(name);
  record.I32(topExtent);
  for (const TZone& zone : zones) {
    record.I32(zone.Level).Byte(zone.Orientation).I32(zone.Limit).Str(zone.Name);
    F64(F64(record, -1.0), -1.0).I32(-1);
  }
  return record.I32(-1);
}

// Two views side by side in an 800 x 600 manager.
TStored SideBySideTree(const std::string& left, const std::string& right) {
  return TreeRecord({}, 600, {{0, doVertical, 600, ""}, {1, doNoOrient, 400, left}, {1, doNoOrient, 800, right}});
}

class ViewLayoutTest : public ::testing::Test {
public:
  void SetUp() override {
    FOwner = std::make_unique<QWidget>();
    FOwner->resize(800, 600);
    Manager = new TViewManager(FOwner.get());
    Manager->setGeometry(0, 0, 800, 600);
    // Shown, as in the program (hidden tab widgets put their layout off).
    FOwner->show();
    Manager->OnNeedView = [this](TViewManager* sender, const std::string& className, const std::string& name,
                                 TView*& view) {
      Requests.emplace_back(className, name);
      LoadingWhileAsked = LoadingWhileAsked && sender->IsLoading();
      view = MakeView(className, name);
    };
  }

  void TearDown() override {
    Manager->Clear();
    QCoreApplication::sendPostedEvents();
    FOwner.reset();
  }

  TView* MakeView(const std::string& className, const std::string& name) {
    TView* view = nullptr;
    if (className == "TLayoutTestView")
      view = NewObject<TLayoutTestView>(FOwner.get());
    else if (className == "TLayoutTailView")
      view = NewObject<TLayoutTailView>(FOwner.get());
    else if (className == "TLayoutUnsavableView")
      view = NewObject<TLayoutUnsavableView>(FOwner.get());
    else if (className == "TIExifView")
      view = NewObject<TIExifView>(FOwner.get());
    else if (className == "TIMetaDataView")
      view = NewObject<layout_standin::TIMetaDataView>(FOwner.get());
    if (view) view->setObjectName(QString::fromStdString(name));
    return view;
  }

  // A new listed view docked into the manager beside dropOn.
  TView* Dock(const std::string& className, const std::string& name, TView* dropOn, TAlign side) {
    TView* view = MakeView(className, name);
    view->resize(300, 200);
    view->UndockWidth = 300;
    view->UndockHeight = 200;
    Manager->Views().Add(view);
    EXPECT_TRUE(view->ManualDock(Manager, dropOn, side));
    Settle();
    return view;
  }

  void Settle() {
    QCoreApplication::sendPostedEvents();
    Manager->Relayout();
  }

  std::string Save() {
    TMemoryStream stream;
    EXPECT_TRUE(Manager->SaveToStream(&stream));
    return Contents(stream);
  }

  bool Load(const std::string& bytes) {
    TMemoryStream stream;
    if (!bytes.empty()) stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    stream.SetPosition(0);
    const bool result = Manager->LoadFromStream(&stream);
    QCoreApplication::sendPostedEvents();
    return result;
  }

  TView* Find(const std::string& name) const {
    for (TView* view : Manager->Views().ToVector())
      if (view->GetName() == name) return view;
    return nullptr;
  }

  TViewManager* Manager = nullptr;
  std::vector<std::pair<std::string, std::string>> Requests;
  bool LoadingWhileAsked = true;

private:
  std::unique_ptr<QWidget> FOwner;
};

TEST_F(ViewLayoutTest, TwoDockedViewsGiveHeaderViewRecordsAndTreeRecordInOrder) {
  TView* left = Dock("TLayoutTestView", "Left", nullptr, alLeft);
  TView* right = Dock("TLayoutTailView", "Right", left, alRight);
  static_cast<TLayoutTailView*>(right)->Number = 7;
  right->StoreResizeFlags(ResizeHeightFlag);
  ASSERT_FALSE(left->geometry().isEmpty());
  ASSERT_LT(left->geometry().right(), right->geometry().left());

  const std::string bytes = Save();
  TCursor in(bytes);
  EXPECT_EQ(in.Raw(4), "ORVF");
  EXPECT_EQ(in.I32(), static_cast<std::int32_t>(bytes.size()));
  in.I32();                   // container version
  EXPECT_EQ(in.I32(), 3073);  // file type
  EXPECT_EQ(in.I32(), 3);     // chunks
  EXPECT_EQ(in.I32(), 256);   // file version
  in.Raw(8);

  struct TExpected {
    TView* View;
    const char* ClassName;
    std::uint8_t Flags;
    std::size_t TailSize;
  };
  const TExpected records[] = {{left, "TLayoutTestView", 3, 0}, {right, "TLayoutTailView", 2, 8}};
  for (const TExpected& expected : records) {
    SCOPED_TRACE(expected.ClassName);
    const std::size_t start = in.Pos();
    EXPECT_EQ(in.Raw(4), "CHNK");
    EXPECT_EQ(in.I32(), 256);
    const std::int32_t length = in.I32();
    EXPECT_EQ(in.Str(), expected.ClassName);
    EXPECT_EQ(in.Str(), expected.View->GetName());
    EXPECT_EQ(in.Byte(), 1);  // visible
    EXPECT_EQ(in.Byte(), 0);  // floating
    const QRect g = expected.View->geometry();
    EXPECT_EQ(in.I32(), g.x());
    EXPECT_EQ(in.I32(), g.y());
    EXPECT_EQ(in.I32(), g.x() + g.width());
    EXPECT_EQ(in.I32(), g.y() + g.height());
    EXPECT_EQ(in.Byte(), 1);  // docking allowed
    EXPECT_EQ(in.Byte(), expected.Flags);
    in.Raw(expected.TailSize);
    EXPECT_EQ(static_cast<std::size_t>(length), in.Pos() - start);
  }

  TMemoryStream tree;
  Manager->DockTree()->SaveToStream(&tree);
  EXPECT_EQ(in.Raw(4), "CHNK");
  EXPECT_EQ(in.I32(), 257);
  EXPECT_EQ(in.I32(), 12 + tree.GetSize());
  EXPECT_EQ(in.Raw(static_cast<std::size_t>(tree.GetSize())), Contents(tree));
  EXPECT_EQ(in.Pos(), bytes.size());
}

TEST_F(ViewLayoutTest, NoViewsGiveOneTreeChunkThatLoads) {
  const std::string bytes = Save();
  TCursor in(bytes, 16);
  EXPECT_EQ(in.I32(), 1);
  in.Raw(12);
  EXPECT_EQ(in.Raw(4), "CHNK");
  EXPECT_EQ(in.I32(), 257);
  EXPECT_EQ(32 + in.I32(), static_cast<std::int32_t>(bytes.size()));
  EXPECT_TRUE(Load(bytes));
  EXPECT_EQ(Manager->Views().Count(), 0);
}

TEST_F(ViewLayoutTest, SaveLoadSaveGivesTheSameBytes) {
  struct TCase {
    const char* Name;
    std::function<void(ViewLayoutTest&)> Build;
  };
  const TCase cases[] = {
      {"side by side",
       [](ViewLayoutTest& t) {
         TView* a = t.Dock("TLayoutTestView", "A", nullptr, alLeft);
         t.Dock("TLayoutTestView", "B", a, alRight);
       }},
      {"nested with flags",
       [](ViewLayoutTest& t) {
         TView* a = t.Dock("TLayoutTestView", "A", nullptr, alLeft);
         TView* b = t.Dock("TLayoutTestView", "B", a, alRight);
         TView* c = t.Dock("TLayoutTestView", "C", b, alBottom);
         t.Dock("TLayoutTestView", "D", nullptr, alTop);
         a->SetResizeFlags(ResizeWidthFlag);
         c->SetResizeFlags(0);
         t.Settle();
       }},
      {"subclass fields",
       [](ViewLayoutTest& t) {
         auto* tail = static_cast<TLayoutTailView*>(t.Dock("TLayoutTailView", "Tail", nullptr, alLeft));
         tail->Number = -12345;
         tail->Text = "Zweiundvierzig";
         t.Dock("TLayoutTestView", "B", tail, alBottom);
       }},
      {"floating",
       [](ViewLayoutTest& t) {
         t.Dock("TLayoutTestView", "A", nullptr, alLeft);
         TView* floating = t.MakeView("TLayoutTestView", "Floating");
         t.Manager->Views().Add(floating);
         ASSERT_TRUE(floating->ManualFloat(Rect(150, 120, 450, 360)));
         t.Settle();
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Manager->Clear();
    c.Build(*this);
    const std::string first = Save();
    ASSERT_TRUE(Load(first));
    EXPECT_EQ(Save(), first);
  }
}

TEST_F(ViewLayoutTest, LoadRestoresViewsTheirFieldsAndPlaces) {
  TView* a = Dock("TLayoutTestView", "A", nullptr, alLeft);
  auto* tail = static_cast<TLayoutTailView*>(Dock("TLayoutTailView", "Tail", a, alRight));
  tail->Number = 99;
  tail->Text = "Text";
  tail->StoreResizeFlags(ResizeWidthFlag);
  TView* floating = MakeView("TLayoutTestView", "Floating");
  Manager->Views().Add(floating);
  ASSERT_TRUE(floating->ManualFloat(Rect(150, 120, 450, 360)));
  Settle();
  const QRect tailBounds = tail->geometry();
  const QRect formBounds = floating->FloatingForm()->geometry();
  const std::string bytes = Save();

  Manager->Clear();
  int loadedEvents = 0;
  Manager->OnViewLoaded = [&](TViewManager*) { ++loadedEvents; };
  ASSERT_TRUE(Load(bytes));

  EXPECT_EQ(loadedEvents, 1);
  EXPECT_TRUE(LoadingWhileAsked);
  EXPECT_EQ(Requests, (std::vector<std::pair<std::string, std::string>>{
                          {"TLayoutTestView", "A"}, {"TLayoutTailView", "Tail"}, {"TLayoutTestView", "Floating"}}));
  ASSERT_EQ(Manager->Views().Count(), 3);
  auto* loadedTail = dynamic_cast<TLayoutTailView*>(Find("Tail"));
  ASSERT_NE(loadedTail, nullptr);
  EXPECT_EQ(loadedTail->Number, 99);
  EXPECT_EQ(loadedTail->Text, "Text");
  EXPECT_EQ(loadedTail->AfterLoadCalls, 1);
  EXPECT_EQ(loadedTail->OwnResizeFlags(), ResizeWidthFlag);
  EXPECT_EQ(loadedTail->parentWidget(), Manager);
  EXPECT_EQ(loadedTail->geometry(), tailBounds);
  EXPECT_NE(Manager->DockTree()->FindControlZone(Find("A")), nullptr);
  TView* loadedFloating = Find("Floating");
  ASSERT_NE(loadedFloating, nullptr);
  ASSERT_TRUE(loadedFloating->IsFloating());
  EXPECT_EQ(loadedFloating->FloatingForm()->geometry(), formBounds);
  EXPECT_EQ(Manager->DockTree()->FindControlZone(loadedFloating), nullptr);
}

TEST_F(ViewLayoutTest, SubclassTailsOfAnyLengthAreSkipped) {
  // The first record's view reads less than was written, the second more:
  // each chunk is still read from its own start.
  TStored longTail = ViewFields(true, false, Rect(0, 0, 300, 200));
  longTail.I32(5).Str("fünf").Str("unread").I32(77);
  TStored shortTail = ViewFields(true, false, Rect(0, 0, 300, 200));
  shortTail.I32(6);
  const std::string bytes = Container(3073, {Chunk(256, ViewRecord("TLayoutTailView", "Long", longTail)),
                                             Chunk(256, ViewRecord("TLayoutTailView", "Short", shortTail)),
                                             Chunk(257, SideBySideTree("Long", "Short"))});
  ASSERT_TRUE(Load(bytes));
  auto* longView = dynamic_cast<TLayoutTailView*>(Find("Long"));
  auto* shortView = dynamic_cast<TLayoutTailView*>(Find("Short"));
  ASSERT_NE(longView, nullptr);
  ASSERT_NE(shortView, nullptr);
  EXPECT_EQ(longView->Number, 5);
  EXPECT_EQ(longView->Text, "fünf");
  EXPECT_EQ(shortView->Number, 6);
  EXPECT_NE(Manager->DockTree()->FindControlZone(longView), nullptr);
  EXPECT_NE(Manager->DockTree()->FindControlZone(shortView), nullptr);
}

TEST_F(ViewLayoutTest, UnknownChunksAndViewsNobodyMakesAreSkipped) {
  const std::string bytes =
      Container(3073, {Chunk(256, ViewRecord("TNoSuchView", "Gone", ViewFields(true, false, Rect(0, 0, 10, 10)))),
                       Chunk(300, TStored().I32(1).I32(2)),
                       Chunk(256, ViewRecord("TLayoutTestView", "B", ViewFields(true, false, Rect(0, 0, 300, 200)))),
                       Chunk(257, SideBySideTree("Gone", "B"))});
  ASSERT_TRUE(Load(bytes));
  ASSERT_EQ(Manager->Views().Count(), 1);
  EXPECT_NE(Manager->DockTree()->FindControlZone(Find("B")), nullptr);
}

TEST_F(ViewLayoutTest, ViewNamedTwiceIsMadeOnceAndTakesTheLastRecord) {
  const std::string bytes = Container(
      3073, {Chunk(256, ViewRecord("TLayoutTestView", "A", ViewFields(true, false, Rect(0, 0, 300, 200)))),
             Chunk(256, ViewRecord("TLayoutTestView", "A", ViewFields(true, false, Rect(0, 0, 250, 150), false, 1))),
             Chunk(257, TreeRecord({}, 600, {{0, doVertical, 600, ""}, {1, doNoOrient, 800, "A"}}))});
  ASSERT_TRUE(Load(bytes));
  EXPECT_EQ(Requests.size(), 1u);
  ASSERT_EQ(Manager->Views().Count(), 1);
  TView* view = Find("A");
  EXPECT_EQ(view->UndockWidth, 250);
  EXPECT_EQ(view->OwnResizeFlags(), ResizeWidthFlag);
  // The docking switch is the manager's, however often the view is named.
  EXPECT_TRUE(view->GetAllowDocking());
  const std::string first = Save();
  ASSERT_TRUE(Load(first));
  EXPECT_EQ(Save(), first);
}

TEST_F(ViewLayoutTest, FormerMetaDataViewIsMadeUnderItsPresentNamesWithDefaultState) {
  TView* exif = Dock("TIExifView", "IExifView", nullptr, alLeft);
  exif->StoreResizeFlags(0);
  Dock("TLayoutTestView", "Other", exif, alRight);
  const std::string old = Save();

  Manager->Clear();
  Requests.clear();
  ASSERT_TRUE(Load(old));
  EXPECT_EQ(Requests, (std::vector<std::pair<std::string, std::string>>{{"TIMetaDataView", "IMetaDataView"},
                                                                          {"TLayoutTestView", "Other"}}));
  auto* metaData = dynamic_cast<layout_standin::TIMetaDataView*>(Find("IMetaDataView"));
  ASSERT_NE(metaData, nullptr);
  EXPECT_EQ(metaData->OwnResizeFlags(), ResizeWidthFlag | ResizeHeightFlag);
  // The tree record still names "IExifView".
  EXPECT_NE(Manager->DockTree()->FindControlZone(metaData), nullptr);
  EXPECT_NE(Save().find("TIMetaDataView"), std::string::npos);
}

TEST_F(ViewLayoutTest, OtherFileTypeIsRefusedAndLeavesTheManagerEmpty) {
  Dock("TLayoutTestView", "A", nullptr, alLeft);
  const std::string slideshow = Container(1281, {Chunk(256, TStored().I32(0))});
  EXPECT_FALSE(Load(slideshow));
  EXPECT_EQ(Manager->Views().Count(), 0);

  Dock("TLayoutTestView", "A", nullptr, alLeft);
  TMemoryStream stream;
  stream.WriteBuffer(slideshow.data(), static_cast<std::int64_t>(slideshow.size()));
  TOwnedObject<TOrvStream> container(NewObject<TOrvStream>(&stream, omRead));
  try {
    Manager->LoadFromContainer(container.get());
    ADD_FAILURE() << "no error raised";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Diese Daten enthalten keine Ansichten.");
  }
  EXPECT_EQ(Manager->Views().Count(), 0);
}

TEST_F(ViewLayoutTest, EmptyContainerClearsAndAnswersFalse) {
  Dock("TLayoutTestView", "A", nullptr, alLeft);
  EXPECT_FALSE(Load(Container(3073, {})));
  EXPECT_EQ(Manager->Views().Count(), 0);
}

TEST_F(ViewLayoutTest, JoinViewNamesRaiseTheInternalCounterOrEndTheLoad) {
  struct TCase {
    const char* ClassName;
    const char* Name;
    bool Loads;
    int CounterAtLeast;
  };
  const TCase cases[] = {
      {"TPageControlJoinView", "ViewManagerInternalView7", true, 8},
      {"TJoinView", "ViewManagerInternalView4711", true, 4712},
      {"TPageControlJoinView", "ViewManagerInternalViewX", false, 0},
      {"TPageControlJoinView", "ViewManagerInternalView", false, 0},
      {"TPageControlJoinView", "ViewManagerInternalView-3", false, 0},
      {"TJoinView", "ViewManagerInternalView2147483647", false, 0},
      {"TJoinView", "SomeOtherView12", false, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Manager->Clear();
    Dock("TLayoutTestView", "Kept", nullptr, alLeft);
    const std::string before = Save();
    const std::string bytes =
        Container(3073, {Chunk(256, ViewRecord(c.ClassName, c.Name, ViewFields(true, false, Rect(0, 0, 300, 200)))),
                         Chunk(257, TreeRecord({}, 600, {{0, doVertical, 600, ""}, {1, doNoOrient, 800, c.Name}}))});
    EXPECT_EQ(Load(bytes), c.Loads);
    if (c.Loads) {
      EXPECT_GE(InternalViewCounter(), c.CounterAtLeast);
      const std::string next = NextInternalViewName();
      EXPECT_GE(std::stoi(next.substr(23)), c.CounterAtLeast);
      if (GetClass(c.ClassName)) {
        TView* join = Find(c.Name);
        ASSERT_NE(join, nullptr);
        EXPECT_STREQ(join->ClassName(), c.ClassName);
        EXPECT_TRUE(join->IsSubView());
      }
    } else {
      // A layout that does not read leaves the views as they were.
      EXPECT_EQ(Save(), before);
    }
  }
}

TEST_F(ViewLayoutTest, DamagedLayoutsAreRefusedAndLeaveTheViewsAsTheyWere) {
  TView* a = Dock("TLayoutTailView", "A", nullptr, alLeft);
  Dock("TLayoutTestView", "B", a, alRight);
  const std::string good = Save();
  ASSERT_TRUE(Load(good));
  ASSERT_EQ(Save(), good);

  for (std::size_t size = 0; size < good.size(); ++size) {
    ASSERT_FALSE(Load(good.substr(0, size))) << "cut at " << size;
    ASSERT_EQ(Save(), good) << "cut at " << size;
  }

  const TStored fields = ViewFields(true, false, Rect(0, 0, 300, 200));
  const TStored tree = SideBySideTree("A", "B");
  TStored shortFields;
  shortFields.Bool(true).Bool(false).I32(0).I32(0);
  TStored hugeString;
  hugeString.Str("TLayoutTestView").I32(1000).Byte('x');
  TStored manyPairs;
  manyPairs.Str("TJoinView").Str("ViewManagerInternalView1").I32(1 << 30);
  TStored badChunk = Chunk(256, ViewRecord("TLayoutTestView", "A", fields));
  badChunk.Data[0] = 'X';
  TStored shortChunk = Chunk(256, ViewRecord("TLayoutTestView", "A", fields));
  shortChunk.Data[8] = 11;
  const struct {
    const char* Name;
    std::vector<TStored> Chunks;
  } damaged[] = {
      {"bad chunk magic", {badChunk, Chunk(257, tree)}},
      {"chunk shorter than its header", {shortChunk, Chunk(257, tree)}},
      {"view fields past the chunk", {Chunk(256, ViewRecord("TLayoutTestView", "A", shortFields)), Chunk(257, tree)}},
      {"string past the chunk", {Chunk(256, hugeString), Chunk(257, tree)}},
      {"zone level skipped",
       {Chunk(256, ViewRecord("TLayoutTestView", "A", fields)),
        Chunk(257, TreeRecord({}, 600, {{0, doVertical, 600, ""}, {2, doNoOrient, 400, "A"}}))}},
      {"orientation 3", {Chunk(257, TreeRecord({}, 600, {{0, 3, 600, ""}}))}},
      {"tree without end marker", {Chunk(257, TStored().I32(TViewManagerDockTree::TreeVersion).I32(0).I32(600))}},
      {"hidden count past the chunk", {Chunk(257, TStored().I32(TViewManagerDockTree::TreeVersion).I32(1 << 20))}},
      {"join view pairs past the chunk", {Chunk(257, tree), Chunk(259, manyPairs)}},
      {"view tree record cut", {Chunk(258, TStored().Str("TLayoutTestView").Str("A").I32(262144))}},
      {"metadata view twice once renamed", {Chunk(257, SideBySideTree("IExifView", "IMetaDataView"))}},
  };
  for (const auto& d : damaged) {
    SCOPED_TRACE(d.Name);
    EXPECT_FALSE(Load(Container(3073, d.Chunks)));
    EXPECT_EQ(Save(), good);
  }
}

TEST_F(ViewLayoutTest, RegistryValueRoundTrip) {
  viewstest::TScopedRegistryFolder folder;
  TView* a = Dock("TLayoutTestView", "A", nullptr, alLeft);
  Dock("TLayoutTestView", "B", a, alBottom);
  const std::string bytes = Save();
  TRegistry registry;
  ASSERT_TRUE(registry.OpenKey("\\Software\\Vantora\\Brisvue\\Test", true));
  ASSERT_TRUE(Manager->SaveToRegistry(&registry, "Layout"));
  EXPECT_EQ(registry.GetDataType("Layout"), rdBinary);
  const std::vector<std::uint8_t> stored = registry.ReadBinaryData("Layout");
  EXPECT_EQ(std::string(stored.begin(), stored.end()), bytes);

  Manager->Clear();
  ASSERT_TRUE(Manager->LoadFromRegistry(&registry, "Layout"));
  EXPECT_EQ(Save(), bytes);

  EXPECT_FALSE(Manager->LoadFromRegistry(&registry, "Missing"));
  registry.WriteString("Text", "kein Layout");
  EXPECT_FALSE(Manager->LoadFromRegistry(&registry, "Text"));
  // Neither touched the views.
  EXPECT_EQ(Save(), bytes);
}

TEST_F(ViewLayoutTest, FileRoundTripAndFailures) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string path = dir.filePath("Arbeit.view").toStdString();
  TView* a = Dock("TLayoutTestView", "A", nullptr, alLeft);
  Dock("TLayoutTailView", "B", a, alRight);
  const std::string bytes = Save();
  ASSERT_TRUE(Manager->SaveToFile(path));
  Manager->Clear();
  ASSERT_TRUE(Manager->LoadFromFile(path));
  EXPECT_EQ(Save(), bytes);

  EXPECT_FALSE(Manager->SaveToFile(dir.filePath("missing/x.view").toStdString()));
  EXPECT_FALSE(Manager->LoadFromFile(dir.filePath("none.view").toStdString()));
  EXPECT_EQ(Save(), bytes);
}

TEST_F(ViewLayoutTest, FailedSaveKeepsTheOldFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string path = dir.filePath("Arbeit.view").toStdString();
  Dock("TLayoutTestView", "A", nullptr, alLeft);
  ASSERT_TRUE(Manager->SaveToFile(path));
  const std::string bytes = Save();
  Dock("TLayoutUnsavableView", "U", Find("A"), alRight);
  EXPECT_FALSE(Manager->SaveToFile(path));
  // The failure says which view it was.
  EXPECT_NE(Manager->LastLayoutError().find("\"U\""), std::string::npos) << Manager->LastLayoutError();
  Manager->Clear();
  ASSERT_TRUE(Manager->LoadFromFile(path));
  EXPECT_EQ(Save(), bytes);
}

TEST_F(ViewLayoutTest, HiddenDockedViewStaysHiddenAndListed) {
  // Whether its own record says hidden or the tree hides it: a view the
  // layout keeps hidden is not a closed view.
  for (const bool recordVisible : {false, true}) {
    SCOPED_TRACE(recordVisible);
    const std::string bytes = Container(
        3073, {Chunk(256, ViewRecord("TLayoutTestView", "A", ViewFields(true, false, Rect(0, 0, 300, 200)))),
               Chunk(256, ViewRecord("TLayoutTestView", "H", ViewFields(recordVisible, false, Rect(0, 0, 300, 200)))),
               Chunk(257, TreeRecord({"H"}, 600, {{0, doVertical, 600, ""}, {1, doNoOrient, 800, "A"}}))});
    ASSERT_TRUE(Load(bytes));
    Settle();
    TView* hidden = Find("H");
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(hidden->IsVisible());
    EXPECT_TRUE(Find("A")->IsVisible());
    const std::string first = Save();
    ASSERT_TRUE(Load(first));
    EXPECT_EQ(Save(), first);
  }
}

TEST_F(ViewLayoutTest, OutsizedBoundsAreLimited) {
  const std::string bytes = Container(
      3073, {Chunk(256, ViewRecord("TLayoutTestView", "Wide",
                                   ViewFields(true, false, Rect(-2147483647 - 1, 0, 2147483647, 100)))),
             Chunk(256, ViewRecord("TLayoutTestView", "Inverted", ViewFields(true, false, Rect(500, 400, 100, 0))))});
  ASSERT_TRUE(Load(bytes));
  ASSERT_NE(Find("Wide"), nullptr);
  EXPECT_LE(Find("Wide")->UndockWidth, 16384);
  EXPECT_EQ(Find("Inverted")->UndockWidth, 0);
  EXPECT_EQ(Find("Inverted")->UndockHeight, 0);
}

TEST_F(ViewLayoutTest, JoinViewRecordsDockTheirViewsAndRefuseCycles) {
  if (!GetClass("TPageControlJoinView") || !GetClass("TJoinView")) GTEST_SKIP() << "join view classes not registered";
  const TStored fields = ViewFields(true, false, Rect(0, 0, 300, 200));
  const std::string tabs = "ViewManagerInternalView31";
  const std::string side = "ViewManagerInternalView32";
  TStored tabContents;
  tabContents.Str("TPageControlJoinView").Str(tabs).I32(4);
  tabContents.Str("TPageControlJoinView").Str(tabs);  // itself
  tabContents.Str("TLayoutTestView").Str("A").Str("TIExifView").Str("IExifView");
  tabContents.Str("TJoinView").Str(side);
  TStored sideContents;
  sideContents.Str("TJoinView").Str(side).I32(2).Str("TLayoutTestView").Str("B");
  sideContents.Str("TPageControlJoinView").Str(tabs);  // holds this join view already
  const std::string bytes = Container(
      3073, {Chunk(256, ViewRecord("TPageControlJoinView", tabs, TStored(fields).I32(1))),
             Chunk(256, ViewRecord("TLayoutTestView", "A", fields)),
             Chunk(256, ViewRecord("TIExifView", "IExifView", fields)),
             Chunk(256, ViewRecord("TJoinView", side, fields)), Chunk(256, ViewRecord("TLayoutTestView", "B", fields)),
             Chunk(257, TreeRecord({}, 600, {{0, doVertical, 600, ""}, {1, doNoOrient, 800, tabs}})),
             Chunk(259, tabContents), Chunk(259, sideContents)});
  ASSERT_TRUE(Load(bytes));
  auto* tabView = dynamic_cast<TSubView*>(Find(tabs));
  auto* sideView = dynamic_cast<TSubView*>(Find(side));
  ASSERT_NE(tabView, nullptr);
  ASSERT_NE(sideView, nullptr);
  ASSERT_EQ(tabView->ViewCount(), 3);
  EXPECT_EQ(tabView->GetView(0), Find("A"));
  EXPECT_EQ(tabView->GetView(1), Find("IMetaDataView"));
  EXPECT_EQ(tabView->GetView(2), sideView);
  ASSERT_EQ(sideView->ViewCount(), 1);
  EXPECT_EQ(sideView->GetView(0), Find("B"));

  const std::string first = Save();
  ASSERT_TRUE(Load(first));
  EXPECT_EQ(Save(), first);
}

TEST_F(ViewLayoutTest, JoinViewTreeRecordDocksItsViewsUnlessItWouldHoldItself) {
  if (!GetClass("TPageControlJoinView") || !GetClass("TJoinView")) GTEST_SKIP() << "join view classes not registered";
  const TStored fields = ViewFields(true, false, Rect(0, 0, 300, 200));
  const std::string tabs = "ViewManagerInternalView41";
  const std::string join = "ViewManagerInternalView42";
  TStored tabContents;
  tabContents.Str("TPageControlJoinView").Str(tabs).I32(1).Str("TJoinView").Str(join);
  auto joinTree = [&](const std::string& first, const std::string& second) {
    TStored record;
    record.Str("TJoinView").Str(join);
    return record.Add(SideBySideTree(first, second));
  };
  auto layout = [&](const TStored& joinTreeRecord) {
    return Container(3073, {Chunk(256, ViewRecord("TPageControlJoinView", tabs, TStored(fields).I32(0))),
                            Chunk(256, ViewRecord("TJoinView", join, fields)),
                            Chunk(256, ViewRecord("TLayoutTestView", "A", fields)),
                            Chunk(256, ViewRecord("TLayoutTestView", "B", fields)),
                            Chunk(257, TreeRecord({}, 600, {{0, doVertical, 600, ""}, {1, doNoOrient, 800, tabs}})),
                            Chunk(259, tabContents), Chunk(258, joinTreeRecord)});
  };

  ASSERT_TRUE(Load(layout(joinTree("A", "B"))));
  auto* joinView = dynamic_cast<TSubView*>(Find(join));
  ASSERT_NE(joinView, nullptr);
  EXPECT_EQ(joinView->ViewCount(), 2);
  EXPECT_TRUE(joinView->isAncestorOf(Find("A")));
  EXPECT_TRUE(joinView->isAncestorOf(Find("B")));

  // The tabbed join view holds the join view: docking it there is refused.
  ASSERT_TRUE(Load(layout(joinTree("A", tabs))));
  joinView = dynamic_cast<TSubView*>(Find(join));
  ASSERT_NE(joinView, nullptr);
  EXPECT_EQ(joinView->ViewCount(), 0);
  EXPECT_TRUE(Find(tabs)->isAncestorOf(joinView));
}

TEST_F(ViewLayoutTest, ArrangementInsideAJoinViewSurvivesSaveAndLoad) {
  const auto* joinClass = dynamic_cast<const TViewClass*>(GetClass("TJoinView"));
  if (!joinClass) GTEST_SKIP() << "join view class not registered";
  TView* a = Dock("TLayoutTestView", "A", nullptr, alLeft);
  TView* join = joinClass->CreateView(a->parentWidget());
  join->setObjectName("ViewManagerInternalView51");
  Manager->Views().Add(join);
  ASSERT_TRUE(join->ManualDock(Manager, a, alRight));
  TView* upper = nullptr;
  for (const char* name : {"Upper", "Lower"}) {
    TView* view = MakeView("TLayoutTestView", name);
    Manager->Views().Add(view);
    ASSERT_TRUE(view->ManualDock(join->SubViewDockSite(), upper, upper ? alBottom : alClient));
    upper = upper ? upper : view;
  }
  Settle();
  ASSERT_LT(Find("Upper")->geometry().bottom(), Find("Lower")->geometry().top());
  const std::string bytes = Save();

  // View records, the manager's tree, the join view's contents, then its own tree.
  std::vector<std::int32_t> ids;
  for (std::size_t pos = 32; pos + 12 <= bytes.size();) {
    TCursor in(bytes, pos + 4);
    ids.push_back(in.I32());
    pos += static_cast<std::size_t>(in.I32());
  }
  EXPECT_EQ(ids, (std::vector<std::int32_t>{256, 256, 256, 256, 257, 259, 258}));

  Manager->Clear();
  ASSERT_TRUE(Load(bytes));
  Settle();
  EXPECT_LT(Find("Upper")->geometry().bottom(), Find("Lower")->geometry().top());
  EXPECT_EQ(Find("Upper")->geometry().left(), Find("Lower")->geometry().left());
  EXPECT_EQ(Save(), bytes);
}

TEST_F(ViewLayoutTest, JoinViewContentsAreDockedOnceAndEachGetsAPlace) {
  if (!GetClass("TPageControlJoinView") || !GetClass("TJoinView")) GTEST_SKIP() << "join view classes not registered";
  const TStored fields = ViewFields(true, false, Rect(0, 0, 300, 200));
  const std::string tabs = "ViewManagerInternalView61";
  const std::string join = "ViewManagerInternalView62";
  TStored tabContents;  // names its first tab twice, and a view without a name
  tabContents.Str("TPageControlJoinView").Str(tabs).I32(4);
  tabContents.Str("TLayoutTestView").Str("A").Str("TLayoutTestView").Str("B").Str("TLayoutTestView").Str("A");
  tabContents.Str("TLayoutTestView").Str("");
  TStored joinContents;
  joinContents.Str("TJoinView").Str(join).I32(2).Str("TLayoutTestView").Str("C").Str("TLayoutTestView").Str("D");
  TStored joinTree;  // places C only
  joinTree.Str("TJoinView").Str(join).Add(TreeRecord({}, 586, {{0, doVertical, 586, ""}, {1, doNoOrient, 400, "C"}}));
  const std::string bytes = Container(
      3073, {Chunk(256, ViewRecord("TPageControlJoinView", tabs, TStored(fields).I32(0))),
             Chunk(256, ViewRecord("TJoinView", join, fields)), Chunk(256, ViewRecord("TLayoutTestView", "A", fields)),
             Chunk(256, ViewRecord("TLayoutTestView", "B", fields)), Chunk(256, ViewRecord("TLayoutTestView", "C", fields)),
             Chunk(256, ViewRecord("TLayoutTestView", "D", fields)),
             Chunk(256, ViewRecord("TLayoutTestView", "", fields)), Chunk(257, SideBySideTree(tabs, join)), Chunk(259, tabContents), Chunk(259, joinContents),
             Chunk(258, joinTree)});
  ASSERT_TRUE(Load(bytes));
  Settle();
  // Undocking a tab of two again would have dissolved the tab host.
  auto* tabView = dynamic_cast<TSubView*>(Find(tabs));
  ASSERT_NE(tabView, nullptr);
  ASSERT_EQ(tabView->ViewCount(), 2);
  EXPECT_EQ(tabView->GetView(0), Find("A"));
  EXPECT_EQ(tabView->GetView(1), Find("B"));
  auto* joinView = dynamic_cast<TSubView*>(Find(join));
  ASSERT_NE(joinView, nullptr);
  ASSERT_EQ(joinView->ViewCount(), 2);
  EXPECT_NE(joinView->GetDockManager()->FindControlZone(Find("D")), nullptr);
  EXPECT_FALSE(Find("D")->geometry().intersects(Find("C")->geometry()));
  // What was read can be written again.
  const std::string first = Save();
  ASSERT_TRUE(Load(first));
  EXPECT_EQ(Save(), first);
}

// Qt scales a screen of other than 96 dpi by its device pixel ratio unless
// high-dpi scaling is off; the test runs itself again on such a screen.
TEST_F(ViewLayoutTest, ViewsAreScaledToTheScreenAfterTheirStoredSize) {
  const int dpi = Manager->logicalDpiX();
  if (dpi == 96) {
    if (qEnvironmentVariableIsSet("BRISVUE_LAYOUT_DPI_RUN")) GTEST_SKIP() << "the screen did not take 120 dpi";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString config = dir.filePath("screen.json");
    {
      QFile file(config);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(R"({"screens": [{"name": "Screen120", "x": 0, "y": 0, "width": 1600, "height": 1200,
                   "logicalDpi": 120, "logicalBaseDpi": 96, "dpr": 1}]})");
    }
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + config);
    environment.insert("QT_ENABLE_HIGHDPI_SCALING", "0");
    environment.insert("BRISVUE_LAYOUT_DPI_RUN", "1");
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::MergedChannels);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    run.start(QCoreApplication::applicationFilePath(),
              {QString("--gtest_filter=%1.%2").arg(info->test_suite_name(), info->name())});
    ASSERT_TRUE(run.waitForFinished(120000));
    const QString output = QString::fromUtf8(run.readAll());
    EXPECT_EQ(run.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test.")) << output.toStdString();
    return;
  }
  const std::string bytes =
      Container(3073, {Chunk(256, ViewRecord("TLayoutTestView", "A", ViewFields(true, false, Rect(0, 0, 288, 208))))});
  ASSERT_TRUE(Load(bytes));
  EXPECT_EQ(Find("A")->width(), static_cast<int>(std::lround(288.0 * dpi / 96)));
  EXPECT_EQ(Find("A")->height(), static_cast<int>(std::lround(208.0 * dpi / 96)));
  // What was stored stays the undocked size.
  EXPECT_EQ(Find("A")->UndockWidth, 288);
}

// A point of w at the fractions fx, fy of its size, on the screen.
QPoint ScreenPointOf(const QWidget* w, double fx, double fy) {
  return w->mapToGlobal(QPoint(static_cast<int>(w->width() * fx), static_cast<int>(w->height() * fy)));
}

// The view menu makes views without a name and floats them; the user drags
// them beside, above, below or onto the others. Every arrangement made so
// saves, and loads back as the same tree.
TEST_F(ViewLayoutTest, EveryArrangementOfViewsOpenedFromTheMenuSavesAndLoadsBack) {
  if (!GetClass("TPageControlJoinView")) GTEST_SKIP() << "join view class not registered";
  struct TDrop {
    int Dragged;  // index of the view dragged
    int Target;   // index of the view dropped on; -1: the first drop, onto the empty manager
    double X, Y;  // where on the target, as fractions of its size
  };
  struct TCase {
    const char* Name;
    int Views;
    std::vector<TDrop> Drops;
  };
  const double L = 0.1, R = 0.9, C = 0.5;
  const TCase cases[] = {
      {"two side by side", 2, {{0, -1, C, C}, {1, 0, R, C}}},
      {"three in a row", 3, {{0, -1, C, C}, {1, 0, R, C}, {2, 1, R, C}}},
      {"one below another in a split", 3, {{0, -1, C, C}, {1, 0, R, C}, {2, 1, C, R}}},
      {"one above another, left of a third", 3, {{0, -1, C, C}, {1, 0, L, C}, {2, 1, C, L}}},
      {"a tab set in a split", 3, {{0, -1, C, C}, {1, 0, R, C}, {2, 1, C, C}}},
      {"a split beside a tab set", 4, {{0, -1, C, C}, {1, 0, C, C}, {2, 0, R, C}, {3, 2, C, R}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Manager->Clear();
    Settle();
    std::vector<QPointer<TView>> views;
    for (int i = 0; i < c.Views; ++i) {
      // As the view menu makes a view: no name, floating over the window.
      TView* view = MakeView("TLayoutTestView", "");
      Manager->Views().Add(view);
      ASSERT_TRUE(view->ManualFloat(Rect(100 + 20 * i, 100 + 20 * i, 388 + 20 * i, 308 + 20 * i)));
      views.emplace_back(view);
    }
    for (const TDrop& drop : c.Drops) {
      TViewDragDock drag;
      drag.Control = views[drop.Dragged];
      drag.DragPos = drop.Target < 0 ? ScreenPointOf(Manager, drop.X, drop.Y)
                                    : ScreenPointOf(views[drop.Target], drop.X, drop.Y);
      Manager->DockOver(drag);
      ASSERT_TRUE(drag.Accept) << "drop of view " << drop.Dragged;
      Manager->DockDrop(drag);
      Settle();
    }
    for (const QPointer<TView>& view : views) ASSERT_FALSE(view.isNull() || view->IsFloating());
    const std::string tree = viewstest::DescribeDockTree(Manager);

    TMemoryStream stream;
    ASSERT_TRUE(Manager->SaveToStream(&stream)) << tree << ": " << Manager->LastLayoutError();
    const std::string bytes = Contents(stream);
    Manager->Clear();
    Settle();
    ASSERT_TRUE(Load(bytes));
    Settle();
    EXPECT_EQ(viewstest::DescribeDockTree(Manager), tree);
    EXPECT_EQ(Save(), bytes);
  }
}

}  // namespace

// A floating view's stored window comes back through the fitting rule of
// every stored window: where it was when it lies on the screen's available
// area, else moved just onto it (a layout a larger screen stored), shrunk
// only where it is larger than the area.
TEST_F(ViewLayoutTest, AFloatingViewComesBackFittedIntoTheScreenItMeets) {
  // The area less the frame the manager's window has (the window manager
  // frames a floating view alike).
  const QWidget* owner = Manager->window();
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry().marginsRemoved(
      QMargins(owner->geometry().left() - owner->frameGeometry().left(),
               owner->geometry().top() - owner->frameGeometry().top(),
               owner->frameGeometry().right() - owner->geometry().right(),
               owner->frameGeometry().bottom() - owner->geometry().bottom()));
  const struct {
    const char* Name;
    QRect Stored, Expected;
  } cases[] = {
      {"inside", {area.left() + 150, area.top() + 120, 300, 240}, {area.left() + 150, area.top() + 120, 300, 240}},
      {"off the bottom right (a larger screen)", {area.right() + 700, area.bottom() + 300, 300, 240},
       {area.right() - 299, area.bottom() - 239, 300, 240}},
      {"over the left edge", {area.left() - 100, area.top() + 50, 300, 240}, {area.left(), area.top() + 50, 300, 240}},
      {"above the top", {area.left() + 40, area.top() - 30, 300, 240}, {area.left() + 40, area.top(), 300, 240}},
      {"larger than the area", {area.left() + 10, area.top() + 10, area.width() + 500, 240},
       {area.left(), area.top() + 10, area.width(), 240}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Manager->Clear();
    const TRect stored = Rect(c.Stored.left(), c.Stored.top(), c.Stored.left() + c.Stored.width(),
                              c.Stored.top() + c.Stored.height());
    ASSERT_TRUE(Load(Container(3073, {Chunk(256, ViewRecord("TLayoutTestView", "Floating",
                                                             ViewFields(true, true, stored)))})));
    TView* view = Find("Floating");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->IsFloating());
    EXPECT_EQ(view->FloatingForm()->geometry(), c.Expected);
  }
}

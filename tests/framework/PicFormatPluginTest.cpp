// File-format and picture-writer plug-ins: extensions and filters, options
// copied through the container format, the options dialog seam, and saving
// whole files.

#include "framework/PicFormatPlugin.h"

#include "TempFolder.h"
#include "framework/OrvStream.h"
#include "framework/vcl/Bitmap.h"
#include "framework/vcl/ClassRegistry.h"
#include "framework/vcl/MemoryStream.h"
#include "framework/vcl/OwnedObject.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// A writer of "PPM-like" text with one option, the comment line.
class TTestTextWriter : public TPicFormatSavePlugin {
  BV_CLASS(TTestTextWriter, TPicFormatSavePlugin)
public:
  static std::unique_ptr<TStringList> GetExtensions(const TFileFormatPluginClass* self) {
    std::unique_ptr<TStringList> list = Inherited::GetExtensions(self);
    list->Add("Tst");
    list->Add("test");
    return list;
  }
  static std::string FormatDescription(const TFileFormatPluginClass* self) {
    return "Test (" + self->PluginCaption() + ")";
  }
  std::string OptionsFrameClassName() const override { return FrameName; }

  void SetDefaultOptions() override { Comment = "default"; }
  bool SaveOptions(TOrvStream* stream) override {
    if (!Inherited::SaveOptions(stream)) return false;
    stream->WriteString(Comment);
    return true;
  }
  bool LoadOptions(TOrvStream* stream, std::int64_t size) override {
    if (!Inherited::LoadOptions(stream, size)) return false;
    try {
      Comment = stream->GetString();
      return true;
    } catch (...) {
      return false;
    }
  }
  bool SaveBitmapToStream(TStream* stream, TBitmap* bitmap) override {
    if (FailWrites) return false;
    std::ostringstream text;
    text << Comment << ' ' << bitmap->Width() << 'x' << bitmap->Height() << ' ' << bitmap->BitsPerPixel();
    stream->WriteBuffer(text.str().data(), static_cast<std::int64_t>(text.str().size()));
    return true;
  }

  std::string Comment;
  std::string FrameName;
  bool FailWrites = false;
};

// A writer that knows no extension.
class TBareWriter : public TPicFormatSavePlugin {
  BV_CLASS(TBareWriter, TPicFormatSavePlugin)
public:
  static std::string FormatDescription(const TFileFormatPluginClass*) { return "Bare"; }
};

// A picture that is not a bitmap but can draw itself into one.
class TSolidGraphic : public TGraphic {
  BV_CLASS(TSolidGraphic, TGraphic)
public:
  int GetWidth() const override { return 3; }
  int GetHeight() const override { return 2; }
  void SetWidth(int) override {}
  void SetHeight(int) override {}
  bool GetEmpty() const override { return false; }
  void LoadFromStream(TStream*) override {}
  void SaveToStream(TStream*) override {}

protected:
  void AssignTo(TPersistent* dest) override {
    if (!dest->InheritsFrom(ClassOf<TBitmap>())) return TGraphic::AssignTo(dest);
    auto* bitmap = static_cast<TBitmap*>(dest);
    bitmap->SetPixelFormat(pf32bit);
    bitmap->SetSize(3, 2);
  }
};

// A class that stands in for an options frame in the class registry.
class TTestOptionsFrame : public TObject {
  BV_CLASS(TTestOptionsFrame, TObject)
};

std::string ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TOwnedObject<TTestTextWriter> NewWriter() { return TOwnedObject<TTestTextWriter>(NewObject<TTestTextWriter>()); }

}  // namespace

TEST(FileFormatPlugin, ExtensionsFiltersAndCaption) {
  auto writer = NewWriter();
  for (const char* ext : {"tst", "TST", ".tst", ".Test", "test"}) EXPECT_TRUE(writer->SupportsExtension(ext)) << ext;
  for (const char* ext : {"", ".", "ts", "..tst", "tst.", "jpg"}) EXPECT_FALSE(writer->SupportsExtension(ext)) << ext;
  EXPECT_EQ(writer->GetFilterMasks(), "*.Tst;*.test");
  // The description names the caption, which is the first extension.
  EXPECT_EQ(ClassOf<TTestTextWriter>()->PluginCaption(), "Tst");
  EXPECT_EQ(writer->GetFilter(), "Test (Tst) (*.tst;*.test)|*.tst;*.test");
  EXPECT_EQ(writer->GetDefaultExtension(), "Tst");

  TOwnedObject<TBareWriter> bare(NewObject<TBareWriter>());
  EXPECT_EQ(bare->GetFilter(), "Bare ()|");
  EXPECT_EQ(bare->GetDefaultExtension(), "");
  EXPECT_EQ(ClassOf<TBareWriter>()->PluginCaption(), "");
  EXPECT_FALSE(bare->SupportsExtension(""));
  EXPECT_FALSE(ClassOf<TBareWriter>()->Capability());
  EXPECT_EQ(ClassOf<TBareWriter>()->GetGraphicClass(), nullptr);
}

TEST(PicFormatSavePlugin, OptionsStartAtDefaultsAndCloneCopiesThem) {
  auto writer = NewWriter();
  EXPECT_EQ(writer->Comment, "default");
  writer->Comment = "changed, with ümlauts";
  TOwnedObject<TPicFormatSavePlugin> copy(writer->Clone());
  ASSERT_TRUE(copy->InheritsFrom(ClassOf<TTestTextWriter>()));
  EXPECT_EQ(static_cast<TTestTextWriter*>(copy.get())->Comment, "changed, with ümlauts");
  // A source of another kind copies nothing, as for every plug-in.
  TOwnedObject<TBitmap> bitmap(NewObject<TBitmap>());
  writer->Assign(bitmap.get());
  writer->Assign(writer.get());
  EXPECT_EQ(writer->Comment, "changed, with ümlauts");
}

TEST(PicFormatSavePlugin, EditOptionsWorksOnACopy) {
  auto writer = NewWriter();
  // Without an options frame nothing is shown and the answer is yes.
  int shown = 0;
  PicFormatOptionsEditHandler = [&](TPicFormatSavePlugin&, const TClass*, std::int32_t) { return ++shown, true; };
  EXPECT_FALSE(writer->HasOptionsFrame());
  EXPECT_TRUE(writer->EditOptions(0));
  EXPECT_EQ(shown, 0);

  // A frame named but not registered counts as none.
  writer->FrameName = "TTestOptionsFrame";
  EXPECT_FALSE(writer->HasOptionsFrame());
  RegisterClass(ClassOf<TTestOptionsFrame>());
  EXPECT_EQ(writer->GetOptionsFrameClass(), ClassOf<TTestOptionsFrame>());

  struct TCase {
    bool Confirm;
    const char* Expected;
  };
  for (const TCase& c : {TCase{false, "default"}, TCase{true, "edited"}}) {
    writer->Comment = "default";
    PicFormatOptionsEditHandler = [&](TPicFormatSavePlugin& plugin, const TClass* frameClass, std::int32_t argument) {
      EXPECT_NE(&plugin, writer.get());
      EXPECT_EQ(frameClass, ClassOf<TTestOptionsFrame>());
      EXPECT_EQ(argument, 7);
      static_cast<TTestTextWriter&>(plugin).Comment = "edited";
      return c.Confirm;
    };
    EXPECT_EQ(writer->EditOptions(7), c.Confirm);
    EXPECT_EQ(writer->Comment, c.Expected);
  }
  // With a frame but no dialog installed the options cannot be edited.
  PicFormatOptionsEditHandler = nullptr;
  EXPECT_FALSE(writer->EditOptions(0));
  UnRegisterClass(ClassOf<TTestOptionsFrame>());
}

TEST(PicFormatSavePlugin, SavesBitmapsAndOtherPictures) {
  auto writer = NewWriter();
  int progress = 0;
  writer->OnProgress = [&](TObject* sender) {
    EXPECT_EQ(sender, writer.get());
    ++progress;
  };
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  TOwnedObject<TBitmap> bitmap(NewObject<TBitmap>());
  bitmap->SetPixelFormat(pf8bit);
  bitmap->SetSize(4, 5);
  ASSERT_TRUE(writer->SaveGraphicToStream(memory.get(), bitmap.get()));
  EXPECT_EQ(progress, 0);
  // Another picture becomes a 24-bit bitmap first, between two progress calls.
  TSolidGraphic solid;
  ASSERT_TRUE(writer->SaveGraphicToStream(memory.get(), &solid));
  EXPECT_EQ(progress, 2);
  EXPECT_EQ(std::string(static_cast<const char*>(memory->Memory()), memory->GetSize()), "default 4x5 8default 3x2 24");
  EXPECT_FALSE(writer->SaveGraphicToStream(memory.get(), nullptr));

  TOwnedObject<TBareWriter> bare(NewObject<TBareWriter>());
  EXPECT_FALSE(bare->SaveBitmapToStream(memory.get(), bitmap.get()));
}

TEST(PicFormatSavePlugin, FileSavesReplaceWholeFilesOnly) {
  TTempFolder folder;
  const std::string name = folder.Path() + "picture.tst";
  { std::ofstream(name) << "old picture"; }
  auto writer = NewWriter();
  TOwnedObject<TBitmap> bitmap(NewObject<TBitmap>());
  bitmap->SetPixelFormat(pf24bit);
  bitmap->SetSize(2, 2);

  // A writer that fails leaves the old file as it was, and no stray file.
  writer->FailWrites = true;
  EXPECT_FALSE(writer->SaveGraphicToFile(name, bitmap.get()));
  EXPECT_FALSE(writer->SaveBitmapToFile(name, bitmap.get()));
  EXPECT_EQ(ReadFile(name), "old picture");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);

  writer->FailWrites = false;
  EXPECT_TRUE(writer->SaveBitmapToFile(name, bitmap.get()));
  EXPECT_EQ(ReadFile(name), "default 2x2 24");
  // A folder that does not exist gives false, not an exception.
  EXPECT_FALSE(writer->SaveGraphicToFile(folder.Path() + "missing/picture.tst", bitmap.get()));
}

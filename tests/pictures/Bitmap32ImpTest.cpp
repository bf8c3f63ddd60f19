/*
 * Checks the bitmap object behind IBitmap32: ownership, cloning, resamplers, drawing between
 * bitmaps, handles, fonts, and loading and saving. An owned bitmap starts with one reference of
 * its own and ends with Free; a counted one starts at zero and dies with its last interface
 * reference. GetBitmap32Interface turns the first kind into the second. Tests mostly work through
 * the interface and use Bitmap32Of to look at the object itself. Loading tests begin with a known
 * pixel, so that a failed load can be seen to change nothing.
 */
#include "pictures/Bitmap32Imp.h"

#include "framework/InterfaceFactoryTools.h"
#include "framework/StreamImp.h"
#include "framework/StreamWrapper.h"
#include "framework/TempFolder.h"
#include "framework/vcl/Graphic.h"
#include "framework/vcl/MemoryStream.h"
#include "framework/vcl/WholeFile.h"
#include "platform/ModuleResources.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Counts its destructions, so that tests see when and how often a bitmap dies.
class TCountedBitmap : public TBitmap32Imp {
  BV_CLASS(TCountedBitmap, TBitmap32Imp)
 public:
  explicit TCountedBitmap(bool referenceCounted = false) : TBitmap32Imp(referenceCounted) {}
  ~TCountedBitmap() override { ++Destroyed; }
  // Shared by all tests of the process, so a test sets it to 0 before it counts.
  static inline int Destroyed = 0;
};

// Copies the pixels, so later changes to the bitmap do not reach the result. An empty bitmap has
// no bits and gives an empty vector.
std::vector<TColor32> Pixels(IBitmap32* bitmap) {
  const TColor32* bits = bitmap->GetBits();
  return bits ? std::vector<TColor32>(bits, bits + bitmap->GetWidth() * bitmap->GetHeight()) : std::vector<TColor32>();
}

// The 3 × 2 picture of the test resources, top-down.
const std::vector<TColor32> kResourcePicture = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF000000, 0xFF0A141E};

IPtr<IBitmap32> NewBitmap() { return Query<IBitmap32>(TIBitmap32Creator().CreateInterface()); }

// The wrapper owns the memory stream, so releasing the interface frees both. The position is set
// back because writing left it at the end.
IPtr<IStream> StreamOf(const std::string& bytes) {
  auto* memory = NewObject<TMemoryStream>();
  memory->WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  memory->SetPosition(0);
  return IPtr<IStream>(NewObject<TTStreamWrapper>(memory, soOwned));
}

// The path starts at the source folder, so the tests do not depend on the current directory.
std::string ResourceFile(const char* name) {
  return ReadWholeFile(std::string(BRISVUE_SOURCE_DIR) + "/tests/pictures/" + name);
}

TEST(Bitmap32Imp, AnOwnedBitmapOutlivesOtherHoldersAndIsFreedByItsOwner) {
  TCountedBitmap::Destroyed = 0;
  auto* bitmap = NewObject<TCountedBitmap>();
  EXPECT_FALSE(bitmap->IsReferenceCounted());
  EXPECT_EQ(bitmap->GetRefCount(), 1);
  {
    IPtr<IBitmap32> held = Query<IBitmap32>(static_cast<IBitmap32*>(bitmap));
    IPtr<IInterface> other = Query<IInterface>(held);
    // The bitmap's own reference plus held and other. Leaving the block takes the count back to 1,
    // which must not destroy an owned bitmap.
    EXPECT_EQ(bitmap->GetRefCount(), 3);
  }
  EXPECT_EQ(TCountedBitmap::Destroyed, 0);
  EXPECT_NO_THROW(bitmap->Free());
  EXPECT_EQ(TCountedBitmap::Destroyed, 1);
}

TEST(Bitmap32Imp, AnOwnedBitmapHandedOutDiesOnceAtTheLastRelease) {
  TCountedBitmap::Destroyed = 0;
  auto* bitmap = NewObject<TCountedBitmap>();
  // The conversion gives up the bitmap's own reference: the count is 1 for first, not 2. From here
  // on Free is no longer the way to end the bitmap.
  IPtr<IBitmap32> first = GetBitmap32Interface(bitmap);
  EXPECT_TRUE(bitmap->IsReferenceCounted());
  EXPECT_EQ(bitmap->GetRefCount(), 1);
  IPtr<IBitmap32> second = first;
  first = nullptr;
  EXPECT_EQ(TCountedBitmap::Destroyed, 0);
  // The temporary interface is released at the end of the statement, so second is the only holder
  // again.
  EXPECT_EQ(GetBitmap32Interface(bitmap), second);  // counted already: just another reference
  second = nullptr;
  EXPECT_EQ(TCountedBitmap::Destroyed, 1);
  EXPECT_EQ(GetBitmap32Interface(nullptr), nullptr);
}

TEST(Bitmap32Imp, FreeingAReferencedCountedBitmapRaisesAndKeepsItAlive) {
  TCountedBitmap::Destroyed = 0;
  auto* bitmap = NewObject<TCountedBitmap>(true);
  // A new counted bitmap belongs to nobody until the first interface pointer takes it.
  EXPECT_EQ(bitmap->GetRefCount(), 0);
  IPtr<IBitmap32> held(static_cast<IBitmap32*>(bitmap));
  try {
    bitmap->Free();
    FAIL() << "no exception";
  } catch (const Exception& e) {
    // The number is the count of open references, here only held, followed by the run-time class
    // name.
    EXPECT_EQ(e.Message(), "Interface wird noch referenziert! 1 TCountedBitmap");
  }
  EXPECT_EQ(TCountedBitmap::Destroyed, 0);
  held->SetWidth(3);  // still usable
  held = nullptr;
  EXPECT_EQ(TCountedBitmap::Destroyed, 1);
}

TEST(Bitmap32Imp, TheFactoryMakesCountedBitmapsWithEveryInterface) {
  IPtr<IInterfaceFactory> factory = GetInterfaceFactory();
  ASSERT_TRUE(factory);
  IPtr<ICreator> creator(NewObject<TIBitmap32Creator>());
  ASSERT_TRUE(factory->RegisterCreator(IIDOf<IBitmap32>(), creator.get(), HInstance()));
  IPtr<IBitmap32> bitmap = CreateInterfaceAs<IBitmap32>();
  // The factory is shared by the whole process, so the registration is removed before a check can
  // leave the test early. The bitmap already made does not need it.
  factory->UnregisterInterface(IIDOf<IBitmap32>());
  ASSERT_TRUE(bitmap);
  TBitmap32* object = Bitmap32Of(bitmap.get());
  ASSERT_NE(object, nullptr);
  auto* imp = static_cast<TBitmap32Imp*>(object);
  EXPECT_TRUE(imp->IsReferenceCounted());
  EXPECT_EQ(imp->GetRefCount(), 1);

  IPtr<ISwitchableReference> switchable = Query<ISwitchableReference>(bitmap);
  ASSERT_TRUE(switchable);
  EXPECT_EQ(switchable->GetModuleInstance(), HInstance());
  EXPECT_TRUE(Query<IBitmap32Handles>(bitmap));
  // Two interfaces of one object may have different addresses, so comparing the pointers would not
  // prove anything.
  EXPECT_TRUE(SameObject(switchable.get(), bitmap.get()));
  // Starts out non-null, so the check below shows that a refused query sets the output to null.
  void* none = reinterpret_cast<void*>(1);
  EXPECT_EQ(bitmap->QueryInterface(IIDOf<ICreator>(), &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
  // The refused query must not have added a reference.
  EXPECT_EQ(imp->GetRefCount(), 2);  // bitmap and switchable
}

TEST(Bitmap32Imp, ACloneIsCountedWithTheSamePictureAndModesButNoTag) {
  TCountedBitmap::Destroyed = 0;
  auto* owned = NewObject<TCountedBitmap>();
  owned->TBitmap32::SetSize(2, 1);
  owned->TBitmap32::Clear(0x80112233);
  owned->TBitmap32::SetDrawMode(dmBlend);
  owned->TBitmap32::SetCombineMode(cmMerge);
  owned->TBitmap32::SetMasterAlpha(77);
  owned->SetResampler(sfLanczos);
  owned->SetTag(42);
  owned->OnChange = [](TObject*) {};
  IPtr<IBitmap32> clone = owned->Clone();
  // Unlike GetBitmap32Interface, Clone leaves the source owned.
  EXPECT_FALSE(owned->IsReferenceCounted());
  ASSERT_TRUE(clone);
  auto* copy = static_cast<TBitmap32Imp*>(Bitmap32Of(clone.get()));
  EXPECT_NE(copy, owned);
  // The clone has the run-time class of its source, so its end is counted in Destroyed as well.
  EXPECT_STREQ(copy->ClassName(), "TCountedBitmap");
  EXPECT_TRUE(copy->IsReferenceCounted());
  EXPECT_EQ(copy->GetRefCount(), 1);
  EXPECT_EQ(Pixels(clone.get()), (std::vector<TColor32>{0x80112233, 0x80112233}));
  EXPECT_EQ(clone->GetDrawMode(), dmBlend);
  EXPECT_EQ(clone->GetCombineMode(), cmMerge);
  EXPECT_EQ(clone->GetMasterAlpha(), 77u);
  EXPECT_EQ(clone->GetResampler(), sfLanczos);
  // Same kind, but an object of its own, so the clone does not depend on the source staying alive.
  EXPECT_NE(copy->Resampler(), owned->Resampler());
  EXPECT_EQ(clone->GetTag(), 0);
  // The event handler stays with the source, like the tag.
  EXPECT_FALSE(copy->OnChange);
  clone = nullptr;
  EXPECT_EQ(TCountedBitmap::Destroyed, 1);
  owned->Free();
  EXPECT_EQ(TCountedBitmap::Destroyed, 2);
}

TEST(Bitmap32Imp, ResamplersByIndex) {
  IPtr<IBitmap32> bitmap = NewBitmap();
  EXPECT_EQ(bitmap->GetResampler(), sfNearest);
  const char* const names[] = {"TNearestResampler", "TDraftResampler", "TLinearResampler", "TKernelResampler"};
  // Indexes 0 to 2 have a class each, and 3 to 6 share the kernel resampler: index 5 looks up
  // names[min(5, 3)]. Counting down makes the first step a real change from the default 0.
  for (std::int32_t index = 6; index >= 0; --index) {
    bitmap->SetResampler(index);
    EXPECT_EQ(bitmap->GetResampler(), index);
    EXPECT_EQ(Bitmap32Of(bitmap.get())->ResamplerClassName(), names[std::min(index, 3)]);
  }
  bitmap->SetResampler(5);
  // An index outside 0 to 6 is ignored and the resampler set before stays.
  bitmap->SetResampler(7);
  EXPECT_EQ(bitmap->GetResampler(), 5);
  bitmap->SetResampler(-1);
  EXPECT_EQ(bitmap->GetResampler(), 5);
  // The cast holds because index 5 is one of the kernel resamplers.
  EXPECT_EQ(static_cast<TKernelResampler*>(Bitmap32Of(bitmap.get())->Resampler())->KernelMode(), kmDynamic);
  // Without a bitmap, setting does nothing and asking answers 0.
  SetBitmap32Resampler(nullptr, 3);
  EXPECT_EQ(GetResamplerIndex(nullptr), 0);
}

TEST(Bitmap32Imp, BitmapArgumentsGoThroughTheirObjects) {
  IPtr<IBitmap32> src = NewBitmap(), dst = NewBitmap();
  src->SetSize(2, 2);
  src->Clear(0xFF00FF00);
  dst->SetSize(3, 3);
  dst->Clear(0xFF000000);
  // The 2 × 2 source placed at (1, 1) covers (1, 1) to (2, 2), so (0, 0) stays black.
  dst->Draw(1, 1, src.get());
  EXPECT_EQ(dst->GetPixel(2, 2), 0xFF00FF00u);
  EXPECT_EQ(dst->GetPixel(0, 0), 0xFF000000u);
  dst->Draw(0, 0, nullptr);  // nothing
  // Right and bottom are exclusive: the source is stretched over the top row only, three pixels
  // wide and one high.
  src->DrawTo(dst.get(), Rect(0, 0, 3, 1));
  EXPECT_EQ(dst->GetPixel(1, 0), 0xFF00FF00u);
  src->DrawTo(nullptr);
  IPtr<IBitmap32> turned = NewBitmap();
  // Clockwise, (x, y) goes to (height − 1 − y, x), so (2, 2) arrives at (0, 2).
  dst->Rotate90(turned.get());
  EXPECT_EQ(turned->GetPixel(0, 2), 0xFF00FF00u);  // (2, 2) turned clockwise
  // Before the flip (0, 2) is still black; the green of (2, 2) has to arrive there.
  dst->FlipHorz(nullptr);                          // in place
  EXPECT_EQ(dst->GetPixel(0, 2), 0xFF00FF00u);
  dst->Assign(src.get());
  EXPECT_EQ(dst->GetWidth(), 2);
  // Assigning nothing empties the bitmap.
  dst->Assign(nullptr);
  EXPECT_TRUE(dst->Empty());
}

TEST(Bitmap32Imp, HandlesInfoAndEventsThroughTheInterface) {
  IPtr<IBitmap32> bitmap = NewBitmap();
  // Without a size there is neither a canvas nor pixel memory.
  EXPECT_EQ(bitmap->GetCanvasHandle(), nullptr);
  EXPECT_EQ(bitmap->GetBits(), nullptr);
  bitmap->SetSize(5, 4);
  int changes = 0;
  // Set after SetSize, so only Clear is counted.
  bitmap->SetOnChange([&](TObject*) { ++changes; });
  EXPECT_TRUE(bitmap->GetOnChange());
  bitmap->Clear(0);
  EXPECT_EQ(changes, 1);
  // The canvas is made on demand and kept: the calls below answer the same handle until
  // DeleteCanvas.
  HDC canvas = bitmap->GetCanvasHandle();
  EXPECT_NE(canvas, nullptr);
  EXPECT_EQ(bitmap->GetHandle(), canvas);
  EXPECT_EQ(Query<IBitmap32Handles>(bitmap)->GetCanvasHandle(), canvas);
  EXPECT_TRUE(bitmap->CanvasAllocated());
  bitmap->DeleteCanvas();
  EXPECT_FALSE(bitmap->CanvasAllocated());
  EXPECT_EQ(bitmap->GetBitmapHandle(), 0u);
  // A negative height means rows from the top down. The image size is 5 × 4 pixels × 4 bytes = 80.
  const TBitmapInfo info = bitmap->GetBitmapInfo();
  EXPECT_EQ(info.bmiHeader.biSize, 40u);
  EXPECT_EQ(info.bmiHeader.biWidth, 5);
  EXPECT_EQ(info.bmiHeader.biHeight, -4);
  EXPECT_EQ(info.bmiHeader.biBitCount, 32);
  EXPECT_EQ(info.bmiHeader.biSizeImage, 80u);
  // The rectangle is cut to the 5 × 4 bitmap, giving (1, 1, 5, 4). As this is less than the whole
  // bitmap, clipping is on.
  bitmap->SetClipRect(Rect(1, 1, 9, 9));
  EXPECT_EQ(bitmap->GetClipRect(), Rect(1, 1, 5, 4));
  EXPECT_TRUE(bitmap->GetClipping());
}

TEST(Bitmap32Imp, TheFontInterfaceForwardsToTheBitmapsFont) {
  IPtr<IBitmap32> bitmap = NewBitmap();
  IPtr<IFont> font = bitmap->GetFont();
  ASSERT_TRUE(font);
  EXPECT_EQ(bitmap->GetFont(), font);
  font->SetName("DejaVu Sans");
  font->SetSize(20);
  font->SetStyle({fsBold});
  font->SetColor(0x0000FF);
  font->SetPitch(fpFixed);
  // Refers into the bitmap itself, so it is valid only until the bitmap is released near the end
  // of this test.
  const TBitmap32Font& record = Bitmap32Of(bitmap.get())->Font();
  EXPECT_EQ(record.Name, "DejaVu Sans");
  EXPECT_EQ(record.Size, 20);
  EXPECT_TRUE(record.Style.Contains(fsBold));
  EXPECT_EQ(record.Color, 0x0000FFu);
  EXPECT_EQ(record.Pitch, fpFixed);
  EXPECT_EQ(font->GetHandle(), 0u);

  // Assign leaves the source's height, set after its size.
  IPtr<IBitmap32> other = NewBitmap();
  IPtr<IFont> source = other->GetFont();
  source->SetSize(10);
  // Setting the height after the size replaces the height that size 10 gave. The copy has to carry
  // -17 and not recompute it from the size.
  source->SetHeight(-17);
  source->SetCharset(ANSI_CHARSET);
  font->Assign(source.get());
  EXPECT_EQ(font->GetHeight(), -17);
  EXPECT_EQ(font->GetName(), source->GetName());
  EXPECT_EQ(font->GetCharset(), ANSI_CHARSET);
  font->Assign(nullptr);

  // Between fonts of other resolutions the height and the size both arrive.
  const struct {
    // Assign also takes over the source's resolution, so Size follows from the source alone:
    // -Height × 72 / SourcePpi, rounded. -20 at 120 gives 12, -17 at 96 gives 12.75 and so 13, and
    // 33 at 144 gives -16.5 and so -17.
    std::int32_t SourcePpi, TargetPpi, Height, Size;
  } resolutions[] = {{120, 96, -20, 12}, {96, 120, -17, 13}, {72, 144, -9, 9}, {144, 72, 33, -17}};
  for (const auto& r : resolutions) {
    IPtr<IBitmap32> fromBitmap = NewBitmap(), toBitmap = NewBitmap();
    IPtr<IFont> from = fromBitmap->GetFont();
    from->SetPixelsPerInch(r.SourcePpi);
    // Must not survive: the height set next determines the size again.
    from->SetSize(40);
    from->SetHeight(r.Height);
    IPtr<IFont> to = toBitmap->GetFont();
    to->SetPixelsPerInch(r.TargetPpi);
    to->Assign(from.get());
    EXPECT_EQ(to->GetHeight(), r.Height) << r.SourcePpi << " to " << r.TargetPpi;
    EXPECT_EQ(to->GetSize(), r.Size) << r.SourcePpi << " to " << r.TargetPpi;
    EXPECT_EQ(to->GetPixelsPerInch(), r.SourcePpi);
  }

  // The interface may outlive its bitmap: it then answers a new font's values.
  bitmap = nullptr;
  EXPECT_EQ(font->GetName(), TBitmap32Font().Name);
  // With the bitmap gone, setting is silently ignored.
  font->SetSize(99);
  EXPECT_EQ(font->GetSize(), TBitmap32Font().Size);
}

TEST(Bitmap32Imp, LoadingByExtension) {
  IPtr<IBitmap32> bitmap = NewBitmap();
  // This one pixel is the mark that failed loads must leave in place.
  bitmap->SetSize(1, 1);
  bitmap->Clear(0x12345678);
  const std::string picture = ResourceFile("Bitmap32ImpTestPicture.bmp");
  try {
    // An unknown extension raises, while damaged data under a known one only returns false, as
    // shown below.
    bitmap->LoadFromStreamByExtension(StreamOf(picture).get(), "Foto.xyz");
    FAIL() << "no exception";
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(e.Message(), "Unbekanntes Dateiformat \"xyz\"");
  }
  EXPECT_THROW(bitmap->LoadFromStreamByExtension(StreamOf(picture).get(), "noextension"), EInvalidGraphic);
  EXPECT_EQ(Pixels(bitmap.get()), std::vector<TColor32>{0x12345678});

  // A bitmap file has 14 + 40 header bytes, so 40 bytes end within the header.
  EXPECT_FALSE(bitmap->LoadFromStreamByExtension(StreamOf(picture.substr(0, 40)).get(), ".bmp"));
  EXPECT_FALSE(bitmap->LoadFromStreamByExtension(nullptr, "bmp"));
  EXPECT_EQ(Pixels(bitmap.get()), std::vector<TColor32>{0x12345678});

  // A bare extension, one with a dot or a full Windows path will do, and case does not matter.
  EXPECT_TRUE(bitmap->LoadFromStreamByExtension(StreamOf(picture).get(), "C:\\Bilder\\Foto.BMP"));
  EXPECT_EQ(Pixels(bitmap.get()), kResourcePicture);

  // Emptied first, so that the next comparison cannot pass with the old picture.
  bitmap->Delete();
  bitmap->LoadFromStream(StreamOf(picture).get());
  EXPECT_EQ(Pixels(bitmap.get()), kResourcePicture);
  // Loading without an extension reports damaged or absent data by raising, not by returning
  // false.
  EXPECT_THROW(bitmap->LoadFromStream(StreamOf("BM").get()), EInvalidGraphic);
  EXPECT_THROW(bitmap->LoadFromStream(nullptr), EInvalidGraphic);
  EXPECT_EQ(Pixels(bitmap.get()), kResourcePicture);
}

TEST(Bitmap32Imp, FilesAreAlwaysWrittenAsBmpAndReadByExtension) {
  TTempFolder folder;
  IPtr<IBitmap32> bitmap = NewBitmap();
  bitmap->SetSize(2, 1);
  // Half-transparent, so the comparison after loading also shows that alpha survives the file.
  bitmap->Clear(0x80FF8000);
  bitmap->SaveToFile(folder.Path() + "picture.png");
  const std::string bytes = ReadWholeFile(folder.Path() + "picture.png");
  EXPECT_EQ(bytes.substr(0, 2), "BM");
  // Loading goes by extension, so the BMP data needs the matching name before it can be read back.
  std::filesystem::rename(folder.Path() + "picture.png", folder.Path() + "picture.bmp");

  IPtr<IBitmap32> loaded = NewBitmap();
  loaded->LoadFromFile(folder.Path() + "picture.bmp");
  EXPECT_EQ(Pixels(loaded.get()), Pixels(bitmap.get()));
  // No such file exists either, yet the error is the one for the format.
  EXPECT_THROW(loaded->LoadFromFile(folder.Path() + "picture.xyz"), EInvalidGraphic);
  EXPECT_ANY_THROW(loaded->LoadFromFile(folder.Path() + "missing.bmp"));
  EXPECT_ANY_THROW(bitmap->SaveToFile(folder.Path() + "no/such/folder.bmp"));
  EXPECT_EQ(Pixels(loaded.get()), Pixels(bitmap.get()));

  // Through a stream interface as well.
  auto* memory = NewObject<TMemoryStream>();
  IPtr<IStream> stream(NewObject<TTStreamWrapper>(memory, soOwned));
  bitmap->SaveToStream(stream.get());
  // Saving left the position at the end, where loading would find nothing.
  stream->SetPosition(0);
  loaded->Delete();
  loaded->LoadFromStream(stream.get());
  EXPECT_EQ(Pixels(loaded.get()), Pixels(bitmap.get()));
}

// Registers a resource prefix and a resource stream creator for the whole process and removes both
// after each test, so that other tests do not meet them. The bitmap starts with one marked pixel,
// against which failed loads are checked.
class Bitmap32ImpResources : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterModuleResourcePrefix(HInstance(), "brisvuepicturestest");
    FCreator = IPtr<ICreator>(NewObject<TIResourceStreamCreator>());
    GetInterfaceFactory()->RegisterCreator(IIDOf<IResourceStream>(), FCreator.get(), HInstance());
    FBitmap = NewBitmap();
    FBitmap->SetSize(1, 1);
    FBitmap->Clear(0x12345678);
  }
  void TearDown() override {
    // A test may have removed the registration itself, so this has to work a second time.
    GetInterfaceFactory()->UnregisterInterface(IIDOf<IResourceStream>());
    UnregisterModuleResourcePrefix(HInstance());
  }
  IPtr<ICreator> FCreator;
  IPtr<IBitmap32> FBitmap;
};

TEST_F(Bitmap32ImpResources, RawDataResourcesInTheFormatOfTheirExtension) {
  // A missing resource, damaged data and an unknown extension all return false. The last differs
  // from LoadFromStreamByExtension, which raises for it.
  EXPECT_FALSE(FBitmap->LoadFromResource(HInstance(), "NoSuchPicture", "bmp"));
  EXPECT_FALSE(FBitmap->LoadFromResource(HInstance(), "Broken", "bmp"));
  EXPECT_FALSE(FBitmap->LoadFromResource(HInstance(), "Picture", "xyz"));
  EXPECT_EQ(Pixels(FBitmap.get()), std::vector<TColor32>{0x12345678});
  EXPECT_TRUE(FBitmap->LoadFromResource(HInstance(), "Picture", "BMP"));
  EXPECT_EQ(Pixels(FBitmap.get()), kResourcePicture);
  // Without a resource stream service there is nothing to load from.
  GetInterfaceFactory()->UnregisterInterface(IIDOf<IResourceStream>());
  // The same resource loaded a moment ago, so only the absent service can be the reason.
  EXPECT_FALSE(FBitmap->LoadFromResource(HInstance(), "Picture", "bmp"));
}

TEST_F(Bitmap32ImpResources, BitmapResourcesByNameAndNumber) {
  EXPECT_FALSE(FBitmap->LoadFromResourceName(HInstance(), "NoSuchPicture"));
  EXPECT_FALSE(FBitmap->LoadFromResourceID(HInstance(), 8));
  EXPECT_EQ(Pixels(FBitmap.get()), std::vector<TColor32>{0x12345678});
  EXPECT_TRUE(FBitmap->LoadFromResourceName(HInstance(), "picture"));
  EXPECT_EQ(Pixels(FBitmap.get()), kResourcePicture);
  // Emptied, so that the load by number cannot pass with the picture loaded by name.
  FBitmap->Delete();
  EXPECT_TRUE(FBitmap->LoadFromResourceID(HInstance(), 7));
  EXPECT_EQ(Pixels(FBitmap.get()), kResourcePicture);
}

}  // namespace

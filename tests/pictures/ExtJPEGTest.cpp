/*
 * Checks that JPEG pictures load at full size or shrunk toward a requested size, and that their
 * extensions come and go in the registries. Pictures are encoded in memory, wrapped in a stream or
 * written to a temporary folder, then loaded and compared by size, pixels or exception. The
 * registration tests work on process-wide state, PictureFormats and TPicture's own list, so a test
 * that shuts the registration down has to start it again before it ends.
 */
#include "pictures/ExtJPEG.h"

#include "ExifCorpus.h"
#include "JpegTestPictures.h"
#include "framework/TempFolder.h"
#include "framework/vcl/FileErrors.h"
#include "framework/vcl/MemoryStream.h"
#include "framework/vcl/Picture.h"
#include "framework/vcl/WholeFile.h"
#include "pictures/GraphicEx.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

namespace {

using TJpegImagePtr = TOwnedObject<TExtJPEGImage>;

TJpegImagePtr NewJpegImage() { return TJpegImagePtr(NewObject<TExtJPEGImage>()); }

// Writing leaves the position behind the last byte, so the stream is rewound before it is handed
// out; a loader starting at the current position would otherwise find nothing. The explicit size
// keeps zero bytes inside the data.
TOwnedObject<TMemoryStream> StreamOf(const std::string& bytes) {
  TOwnedObject<TMemoryStream> stream(NewObject<TMemoryStream>());
  stream->WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  stream->SetPosition(0);
  return stream;
}

// The rule compares areas, not sides. For 1000 x 1000 toward 625 x 1000 the target is 625,000,
// which is 375,000 away from both 1,000,000 (1/1) and 250,000 (1/2); the tie goes to the larger
// picture, denominator 1. A width or height of zero or less means full size.
TEST(ExtJPEG, ScaleRuleTakesTheNearestAreaAndTheLargerPictureOnATie) {
  const struct {
    int PictureWidth, PictureHeight, Width, Height, Denominator;
  } cases[] = {
      {4000, 3000, 120, 90, 8},     // 500 x 375 is nearest to 10,800
      {1000, 1000, 600, 600, 2},    // 250,000 is nearer to 360,000 than 1,000,000
      {1000, 1000, 625, 1000, 1},   // 625,000 lies halfway between 1/1 and 1/2
      {1000, 1000, 250, 625, 2},    // 156,250 lies halfway between 1/2 and 1/4
      {1000, 1000, 1, 1, 8},
      {1000, 1000, 5000, 5000, 1},  // never enlarged
      {1000, 1000, 0, 0, 1},        // no size: full size
      {1000, 1000, 0, 600, 1},
      {1000, 1000, -10, 600, 1},
      {15, 15, 1, 1, 8},            // 1/8 divides down to 1 x 1
  };
  for (const auto& c : cases)
    EXPECT_EQ(JpegScaleDenominatorFor(c.PictureWidth, c.PictureHeight, c.Width, c.Height), c.Denominator)
        << c.PictureWidth << "x" << c.PictureHeight << " toward " << c.Width << "x" << c.Height;
}

TEST(ExtJPEG, LoadsScaledTowardsTheRequestedSize) {
  const std::string large = EncodeTestJpeg(*MakeBitmap(4000, 3000), 50);
  TJpegImagePtr image = NewJpegImage();
  // The temporary stream ends with this statement, so the sizes checked next must come from what
  // the image holds itself. The result is 500 x 375, not 120 x 90: the request only selects a
  // denominator.
  image->LoadFromStreamScaled(StreamOf(large).get(), 120, 90);
  EXPECT_EQ(image->Width(), 500);
  EXPECT_EQ(image->Height(), 375);
  EXPECT_EQ(image->PixelFormat(), pf24bit);

  const std::string square = EncodeTestJpeg(*MakeGradient(1000, 1000), 50);
  image->LoadFromStreamScaled(StreamOf(square).get(), 600, 600);
  EXPECT_EQ(image->Width(), 500);
  EXPECT_EQ(image->Height(), 500);
  image->LoadFromStreamScaled(StreamOf(square).get(), 0, 0);
  EXPECT_EQ(image->Width(), 1000);

  TTempFolder folder;
  const std::string fileName = folder.Write("square.jpg", square);
  // The target area is 10,000; 1/8 gives 125 x 125 = 15,625 and 1/4 gives 62,500, so 1/8 is
  // nearest and the width becomes 125.
  image->LoadFromFileScaled(fileName, 100, 100);
  EXPECT_EQ(image->Width(), 125);
  EXPECT_THROW(image->LoadFromFileScaled(folder / "missing.jpg", 100, 100), EFOpenError);
  // A file that cannot be opened leaves the previously loaded picture in place.
  EXPECT_EQ(image->Width(), 125);
}

TEST(ExtJPEG, LoadFromStreamDecodesFromThePositionAtFullSize) {
  TBitmapPtr gradient = MakeGradient(40, 30);
  const std::string file = EncodeTestJpeg(*gradient, 95);
  TOwnedObject<TMemoryStream> stream = StreamOf("prefix" + file);
  // Skips the six bytes of "prefix"; decoding has to begin here and not at the start of the
  // stream.
  stream->SetPosition(6);
  TJpegImagePtr image = NewJpegImage();
  image->LoadFromStream(stream.get());
  ASSERT_EQ(image->Width(), 40);
  ASSERT_EQ(image->Height(), 30);
  EXPECT_EQ(image->PixelFormat(), pf24bit);
  EXPECT_EQ(stream->GetPosition(), stream->GetSize());
  const TBmpImage decoded = DecodeJpeg(file);
  // Rows are compared with a separate decode of the same bytes, because JPEG is lossy and the
  // source gradient would not match exactly. At 24 bits a row of 40 pixels takes 120 bytes.
  for (int y = 0; y < 30; ++y)
    ASSERT_EQ(std::memcmp(image->ScanLine(y), decoded.ScanLine(y), 40 * 3), 0) << "row " << y;
}

TEST(ExtJPEG, ADecodingErrorLeavesThePictureAsItWas) {
  TJpegImagePtr image = NewJpegImage();
  image->LoadFromStream(StreamOf(EncodeTestJpeg(*MakeGradient(40, 30))).get());
  const TColor before = image->GetPixel(20, 15);
  // Three kinds of bad input: no JPEG at all, an empty stream, and a start marker followed
  // directly by the end marker with no image between. Both load methods must throw and keep the
  // old size and pixel.
  for (const std::string& bad : {std::string("garbage"), std::string(), std::string("\xFF\xD8\xFF\xD9")}) {
    EXPECT_THROW(image->LoadFromStream(StreamOf(bad).get()), EInvalidGraphic);
    EXPECT_THROW(image->LoadFromStreamScaled(StreamOf(bad).get(), 10, 10), EInvalidGraphic);
    EXPECT_EQ(image->Width(), 40);
    EXPECT_EQ(image->Height(), 30);
    EXPECT_EQ(image->GetPixel(20, 15), before);
  }
}

TEST(ExtJPEG, IsRegisteredForTheJpegExtensions) {
  ASSERT_NE(PictureFormats, nullptr);
  const TGraphicClass jpegClass = ClassOf<TExtJPEGImage>();
  for (const char* name : {"x.JPE", "a.jfif", "photo.jpg", "photo.Jpeg", "jpg", ".jpe"}) {
    EXPECT_EQ(PictureFormats->GraphicClassFromExtension(name), jpegClass) << name;
    // TPicture is given the bare extension. For "jpg" there is no dot, rfind returns npos, and
    // npos + 1 wraps to 0, so the whole name is passed.
    EXPECT_EQ(TPicture::FindGraphicClass(std::string(name).substr(std::string(name).rfind('.') + 1)), jpegClass)
        << name;
  }
  const TClassEntry& entry = PictureFormats->ClassAt(PictureFormats->IndexOfClass(jpegClass));
  EXPECT_EQ(entry.Description, "JPG Bilder");
  EXPECT_EQ(entry.ExtensionCount, 4u);
  const struct {
    const char* Extension;
    const char* Description;
  } descriptions[] = {{"jfif", "JFIF Bilder"}, {"jpg", "JPG Bilder"}, {"jpe", "JPE Bilder"}, {"jpeg", "JPEG Bilder"}};
  for (const auto& d : descriptions) {
    const TExtensionEntry& extension = PictureFormats->ExtensionAt(PictureFormats->IndexOfExtension(d.Extension));
    EXPECT_EQ(extension.Description, d.Description);
    EXPECT_EQ(extension.FormatKinds, fkRaster);
  }
}

// The class must vanish from both registries and return to both. The last start matters beyond
// this test, since other tests in the process look the JPEG class up.
TEST(ExtJPEG, RegistrationsGoAtShutDownAndComeBack) {
  const TGraphicClass jpegClass = ClassOf<TExtJPEGImage>();
  FinalizeExtJPEG();
  EXPECT_EQ(PictureFormats->GraphicClassFromExtension("a.jpg"), nullptr);
  EXPECT_EQ(TPicture::FindGraphicClass("jpg"), nullptr);
  InitializeExtJPEG();
  EXPECT_EQ(PictureFormats->GraphicClassFromExtension("a.jpg"), jpegClass);
  EXPECT_EQ(TPicture::FindGraphicClass("jpeg"), jpegClass);

  // Its extensions taken out one by one before the shut-down: the list no
  // longer holds the class, and the shut-down still goes through.
  for (const char* extension : {"jpeg", "jpg", "jfif", "jpe"}) PictureFormats->RemoveFormat(extension, jpegClass);
  ASSERT_EQ(PictureFormats->IndexOfClass(jpegClass), -1);
  EXPECT_NO_THROW(FinalizeExtJPEG());
  InitializeExtJPEG();
  EXPECT_EQ(PictureFormats->GraphicClassFromExtension("a.jpg"), jpegClass);
}

TEST(ExtJPEG, APictureLoadsJpegFilesByExtension) {
  TTempFolder folder;
  const std::string fileName = folder.Write("photo.jpg", EncodeTestJpeg(*MakeGradient(33, 17)));
  TOwnedObject<TPicture> picture(NewObject<TPicture>());
  picture->LoadFromFile(fileName);
  ASSERT_NE(picture->GetGraphic(), nullptr);
  EXPECT_TRUE(picture->GetGraphic()->InheritsFrom(ClassOf<TExtJPEGImage>()));
  EXPECT_EQ(picture->GetWidth(), 33);
  EXPECT_EQ(picture->GetHeight(), 17);
}

TEST(ExtJPEG, LoadsTheCameraSamplesScaled) {
  SKIP_WITHOUT_EXIF_SAMPLES();
  TJpegImagePtr image = NewJpegImage();
  image->LoadFromFileScaled(ExifSample("jpg/Reconyx_HC500_Hyperfire.jpg"), 160, 120);
  // The expected size is worked out from the file's header with the same scale rule, so this
  // checks that loading applies the rule, not the rule itself. A denominator above 1 makes sure
  // that the sample really is shrunk.
  const TJpegHeader header = ReadJpegHeader(ReadWholeFile(ExifSample("jpg/Reconyx_HC500_Hyperfire.jpg")));
  const int denominator = JpegScaleDenominatorFor(header.Width, header.Height, 160, 120);
  EXPECT_GT(denominator, 1);
  EXPECT_EQ(image->Width(), JpegScaledSide(header.Width, denominator));
  EXPECT_EQ(image->Height(), JpegScaledSide(header.Height, denominator));
}

}  // namespace

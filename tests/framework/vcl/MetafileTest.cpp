// The metafile's refusals, which come before anything is drawn. Drawing
// needs a QGuiApplication: the drawings are tested with the pictures
// (tests/pictures/MetafileDrawingTest.cpp).
#include "framework/vcl/Metafile.h"

#include "framework/vcl/MemoryStream.h"
#include "framework/vcl/MetafileHelperProcess.h"
#include "framework/vcl/MetafileSvg.h"
#include "framework/vcl/Picture.h"
#include "framework/vcl/WholeFile.h"
#include "framework/vcl/MetafileWriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>

namespace {

using metafile_writer::ColorRef;
using metafile_writer::PutLE;
using metafile_writer::TEmfWriter;
using metafile_writer::TWmfWriter;

std::unique_ptr<TMemoryStream> MetafileStreamOf(const std::string& bytes) {
  std::unique_ptr<TMemoryStream> stream(NewObject<TMemoryStream>());
  stream->WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  stream->SetPosition(0);
  return stream;
}

std::string MetafileLoadError(TMetafile* metafile, const std::string& bytes) {
  auto stream = MetafileStreamOf(bytes);
  try {
    metafile->LoadFromStream(stream.get());
  } catch (const EInvalidGraphic& e) {
    return e.Message();
  }
  return "no exception";
}

// A small EMF whose header fields at the offset are overwritten.
std::string EmfWithHeaderField(std::size_t offset, std::int32_t value) {
  TEmfWriter writer(40, 30);
  writer.Brush(ColorRef(255, 0, 0)).Rectangle(0, 0, 20, 20);
  std::string bytes = writer.Bytes();
  std::string field;
  PutLE(field, std::uint32_t(value), 4);
  bytes.replace(offset, 4, field);
  return bytes;
}

TEST(Metafile, BytesThatCannotBeDrawnRaiseAndLeaveThePictureAsItWas) {
  std::string cutHeader(60, '\0');
  cutHeader[0] = 1;
  std::memcpy(cutHeader.data() + 40, " EMF", 4);
  const std::string emf = TEmfWriter(40, 30).Bytes();
  const struct {
    const char* Name;
    std::string Bytes;
  } cases[] = {
      {"nothing", ""},
      {"text", "no metafile at all, just some words"},
      {"an EMF header shorter than its fixed part", cutHeader},
      {"an EMF header that claims more bytes than the file", EmfWithHeaderField(4, 5000)},
      {"an EMF whose device has no millimetres", EmfWithHeaderField(80, 0)},
      {"an EMF with an empty frame", EmfWithHeaderField(32, 0)},
      // 70000 mm at 4 pixels per millimetre: 280000 pixels wide.
      {"an EMF wider than any picture may be", EmfWithHeaderField(32, 7000000)},
      {"an EMF cut in its records", emf.substr(0, emf.size() - 6)},
      {"a WMF cut in its header", TWmfWriter(40, 30).Bytes().substr(0, 30)},
      {"a WMF of a frame beyond the picture limits", TWmfWriter(30000, 30000, 10).Bytes()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::unique_ptr<TMetafile> metafile(NewObject<TMetafile>());
    metafile->SetPixelFormat(pf24bit);
    metafile->SetSize(3, 2);
    EXPECT_EQ(MetafileLoadError(metafile.get(), c.Bytes), SMetafileNotDrawn);
    EXPECT_EQ(metafile->Width(), 3);
    EXPECT_EQ(metafile->Height(), 2);
  }
}

TEST(Metafile, WithoutAGuiApplicationAMetafileIsRefusedNotDrawn) {
  TEmfWriter writer(40, 30);
  writer.Text(2, 2, "Text", 12, ColorRef(0, 0, 0));
  std::unique_ptr<TMetafile> metafile(NewObject<TMetafile>());
  EXPECT_EQ(MetafileLoadError(metafile.get(), writer.Bytes()), SMetafileNotDrawn);
  EXPECT_TRUE(metafile->Empty());
}

// The libraries run in the helper program: a fault of theirs ends the helper,
// never this process. libemf2svg reads the header's description (here 120
// characters from offset 0 of a 96-byte file) without checking its bounds;
// libwmf decodes the bitmap of a forged record for minutes.
TEST(Metafile, TheLibrariesFaultsEndTheHelperNotTheProgram) {
  ASSERT_FALSE(MetafileHelperPath().empty()) << "BRISVUE_METAFILE_HELPER names no brisvue-metafile (CTest sets it)";
  std::string emf = TEmfWriter(10, 10).Bytes();
  std::string description;
  PutLE(description, 120, 4);
  PutLE(description, 0, 4);
  emf.replace(64, 8, description);
  std::unique_ptr<TMetafile> metafile(NewObject<TMetafile>());
  EXPECT_EQ(MetafileLoadError(metafile.get(), emf), SMetafileNotDrawn);

  const std::string hang = ReadWholeFile(std::string(BRISVUE_SOURCE_DIR) + "/tests/framework/vcl/MetafileHelperHang.wmf");
  const auto start = std::chrono::steady_clock::now();
  TMetafileHelperLimits limits;
  limits.Time = std::chrono::milliseconds(500);
  EXPECT_FALSE(RunMetafileHelper("wmf", hang, limits).has_value());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

  // A good one answers with its size and document.
  const std::optional<std::string> answer = RunMetafileHelper("emf", TEmfWriter(10, 10).Bytes());
  ASSERT_TRUE(answer.has_value());
  EXPECT_NE(answer->find("<svg"), std::string::npos);
  EXPECT_FALSE(RunMetafileHelper("emf", "").has_value());
  EXPECT_FALSE(RunMetafileHelper("bmp", TEmfWriter(10, 10).Bytes()).has_value());
}

TEST(Metafile, IsNotWrittenAndCopiesAsABitmap) {
  std::unique_ptr<TMetafile> metafile(NewObject<TMetafile>());
  std::unique_ptr<TMemoryStream> target(NewObject<TMemoryStream>());
  try {
    metafile->SaveToStream(target.get());
    FAIL() << "no exception";
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(e.Message(), "Das Format WMF wird nicht unterstützt.");
  }
  EXPECT_EQ(target->GetSize(), 0);

  metafile->SetPixelFormat(pf24bit);
  metafile->SetSize(4, 3);
  metafile->SetPixel(1, 2, clRed);
  TPicture picture;
  picture.SetGraphic(metafile.get());
  ASSERT_NE(picture.GetGraphic(), nullptr);
  EXPECT_STREQ(picture.GetGraphic()->ClassName(), "TMetafile");
  EXPECT_EQ(picture.GetBitmap()->GetPixel(1, 2), clRed);
}

}  // namespace

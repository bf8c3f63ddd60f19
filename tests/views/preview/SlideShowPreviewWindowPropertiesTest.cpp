// The settings of the preview-window view.
#include "views/SettingsTestTools.h"

#include "views/preview/SlideShowPreviewWindowProperties.h"

#include <gtest/gtest.h>

using namespace viewstest;

namespace {

// 0.25, -3.75 and 1 as 10-byte extended numbers: the 64-bit mantissa with
// its integer bit, then sign and the exponent biased by 16383.
const Bytes kQuarter{0, 0, 0, 0, 0, 0, 0, 0x80, 0xFD, 0x3F};
// 3.75 is 1.111 in binary times 2 to the power 1. The four leading ones make the top mantissa byte
// 0xF0, and the exponent is 16383 + 1 = 0x4000. The sign bit turns that into 0xC000, stored low
// byte first as 00 C0.
const Bytes kMinusThreeAndThreeQuarters{0, 0, 0, 0, 0, 0, 0, 0xF0, 0x00, 0xC0};
const Bytes kOne{0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F};

TStored Ext(const Bytes& bytes) { return TStored{bytes}; }

}  // namespace

// The expected bytes are put together by hand and not taken from a saved object, so a mistake made
// alike in writing and reading still shows.
TEST(SlideShowPreviewWindowProperties, StoredBytesAndRoundTrips) {
  struct Case {
    bool showRaster;
    std::int32_t divisions;
    long double snap;
    Bytes snapBytes;
    std::int32_t limit;
    bool option;
  };
  // The first row holds the values a new object starts with. The second differs from the defaults
  // in all five stored fields, so a field that loading left out would show there. The third adds
  // negative numbers and the largest 32-bit limit.
  const Case cases[] = {{false, 24, 0.25L, kQuarter, 10, true},
                        {true, 12, 1.0L, kOne, 1, false},
                        {true, -1, -3.75L, kMinusThreeAndThreeQuarters, 0x7fffffff, true}};
  TOwnedObject<TSlideShowPreviewWindowProperties> defaults(NewObject<TSlideShowPreviewWindowProperties>());
  EXPECT_EQ(defaults->RunTimeSwitches, (std::array<bool, 2>{false, false}));
  for (const Case& c : cases) {
    TOwnedObject<TSlideShowPreviewWindowProperties> settings(NewObject<TSlideShowPreviewWindowProperties>());
    settings->ShowRaster = c.showRaster;
    settings->RasterDivisions = c.divisions;
    settings->RasterSnap = c.snap;
    settings->ObjectLimit = c.limit;
    settings->PreviewOption = c.option;
    settings->RunTimeSwitches = {true, true};  // not stored
    const Bytes expected = TStored()
                               .Sub(TStored()
                                        .Bool(c.showRaster)
                                        .I32(c.divisions)
                                        .Add(Ext(c.snapBytes))
                                        .I32(c.limit)
                                        .Bool(c.option))
                               .Data;
    EXPECT_EQ(StoredForm(settings.get()), expected) << c.divisions;
    TOwnedObject<TSlideShowPreviewWindowProperties> read(NewObject<TSlideShowPreviewWindowProperties>());
    ASSERT_TRUE(LoadStored(read.get(), expected));
    EXPECT_EQ(read->ShowRaster, c.showRaster);
    EXPECT_EQ(read->RasterDivisions, c.divisions);
    EXPECT_EQ(read->RasterSnap, c.snap);
    EXPECT_EQ(read->ObjectLimit, c.limit);
    EXPECT_EQ(read->PreviewOption, c.option);
    // The saved object had both switches on, so false here means that neither the record nor the
    // load carries them.
    EXPECT_EQ(read->RunTimeSwitches, (std::array<bool, 2>{false, false}));
  }
  std::string names;
  defaults->GetEditorFrameClassNames(names);
  EXPECT_EQ(names, "TSlideShowPreviewWindowViewPropertyEditorFrame");
}

TEST(SlideShowPreviewWindowProperties, ADamagedRecordChangesNothing) {
  const Bytes whole =
      TStored().Sub(TStored().Bool(true).I32(7).Add(Ext(kOne)).I32(3).Bool(false)).Data;
  // The cuts run from an empty stream to one that lacks just its last byte. The whole record
  // differs from the defaults in each field, so a value assigned before the shortage is noticed
  // would fail the checks below.
  for (std::size_t cut : {std::size_t(0), std::size_t(4), std::size_t(9), whole.size() - 1}) {
    Bytes damaged(whole.begin(), whole.begin() + std::ptrdiff_t(cut));
    // The sub-chunk's length still claims the whole record.
    TOwnedObject<TSlideShowPreviewWindowProperties> read(NewObject<TSlideShowPreviewWindowProperties>());
    EXPECT_FALSE(LoadStored(read.get(), damaged)) << cut;
    EXPECT_FALSE(read->ShowRaster);
    EXPECT_EQ(read->RasterDivisions, 24);
    EXPECT_EQ(read->RasterSnap, 0.25L);
    EXPECT_EQ(read->ObjectLimit, 10);
    EXPECT_TRUE(read->PreviewOption);
  }
  // A sub-chunk too short for its fields (the rest of the stream would be
  // read past it) is refused as well.
  const Bytes shortChunk = TStored().Sub(TStored().Bool(true).I32(7)).Add(TStored().I32(1).I32(2).I32(3)).Data;
  TOwnedObject<TSlideShowPreviewWindowProperties> read(NewObject<TSlideShowPreviewWindowProperties>());
  EXPECT_FALSE(LoadStored(read.get(), shortChunk));
  // The short chunk does hold a complete 7 for this field. Finding 24 shows that a refused record
  // leaves no earlier field behind.
  EXPECT_EQ(read->RasterDivisions, 24);
}

#pragma once
// Bitmaps, stored bytes and an expected-frame model for the transition tests.
//
// The frame starts filled with one colour (picture A); the picture B names
// every pixel by its position (red = x, green = y), so a frame pixel tells
// which picture pixel was drawn there and with which alpha.
#include "framework/OrvStreamWinTypes.h"
#include "framework/vcl/MemoryStream.h"
#include "framework/vcl/OwnedObject.h"
#include "pictures/Bitmap32.h"
#include "pictures/Blend.h"
#include "slideshow/PicTransitions.h"
#include "slideshow/TransitionPlugin.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cmath>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace transition_test {

inline constexpr TColor32 FrameColor = Color32(0x20, 0x40, 0x60);

inline TColor32 PictureColor(std::int32_t x, std::int32_t y) {
  return Color32(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 0x80);
}

inline std::unique_ptr<TBitmap32> MakePicture(std::int32_t w, std::int32_t h) {
  auto bitmap = std::make_unique<TBitmap32>();
  bitmap->SetSize(w, h);
  for (std::int32_t y = 0; y < h; ++y)
    for (std::int32_t x = 0; x < w; ++x) bitmap->SetPixel(x, y, PictureColor(x, y));
  return bitmap;
}

inline std::unique_ptr<TBitmap32> MakeFrame(std::int32_t w, std::int32_t h) {
  auto bitmap = std::make_unique<TBitmap32>();
  bitmap->SetSize(w, h);
  bitmap->Clear(FrameColor);
  return bitmap;
}

// What the frame should hold: A everywhere, then picture parts laid over it
// one picture pixel per frame pixel.
struct TFrameModel {
  std::int32_t Width;
  std::int32_t Height;
  std::vector<TColor32> Pixels;

  TFrameModel(std::int32_t w, std::int32_t h) : Width(w), Height(h), Pixels(std::size_t(w) * std::size_t(h), FrameColor) {}

  // src and dst of equal size; pixels outside the frame or the picture are skipped.
  void Put(const TRect& dst, const TRect& src, std::uint32_t alpha, const TBitmap32& picture) {
    ASSERT_EQ(dst.Width(), src.Width());
    ASSERT_EQ(dst.Height(), src.Height());
    for (std::int32_t y = dst.Top; y < dst.Bottom; ++y)
      for (std::int32_t x = dst.Left; x < dst.Right; ++x) {
        std::int32_t sx = src.Left + (x - dst.Left);
        std::int32_t sy = src.Top + (y - dst.Top);
        if (x < 0 || y < 0 || x >= Width || y >= Height || !picture.InBounds(sx, sy)) continue;
        TColor32& p = Pixels[std::size_t(y) * std::size_t(Width) + std::size_t(x)];
        p = BlendRegEx(picture.Pixel(sx, sy), p, alpha);
      }
  }

  // Empty when the frame agrees; else the first few differing pixels.
  std::string Diff(const TBitmap32& frame) const {
    std::ostringstream out;
    int shown = 0;
    int differing = 0;
    for (std::int32_t y = 0; y < Height; ++y)
      for (std::int32_t x = 0; x < Width; ++x) {
        TColor32 want = Pixels[std::size_t(y) * std::size_t(Width) + std::size_t(x)];
        TColor32 got = frame.Pixel(x, y);
        if (want == got) continue;
        ++differing;
        if (shown++ < 5) out << " (" << x << "," << y << ") want " << std::hex << want << " got " << got << std::dec;
      }
    if (differing == 0) return {};
    return std::to_string(differing) + " pixels differ:" + out.str();
  }
};

// Round as the processor does by default: halves to even.
inline std::int32_t RoundHalfEven(double v) { return static_cast<std::int32_t>(std::nearbyint(v)); }

// Bytes written through a header-less container stream of the given file version.
inline std::vector<std::uint8_t> Written(const std::function<void(TOrvStream*)>& write) {
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  {
    TOwnedObject<TOrvStreamWinTypes> stream(NewObject<TOrvStreamWinTypes>(memory.get(), omEmbedded));
    stream->SetFileVersion(778);
    write(stream.get());
  }
  const auto* data = static_cast<const std::uint8_t*>(memory->Memory());
  return std::vector<std::uint8_t>(data, data + memory->GetSize());
}

// Reads the bytes as stored by a file of that version; after sees the stream
// where the reader left it.
inline bool ReadBytes(const std::vector<std::uint8_t>& bytes, std::int32_t fileVersion,
                      const std::function<bool(TOrvStream*)>& read,
                      const std::function<void(TOrvStream*)>& after = nullptr) {
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  if (!bytes.empty()) memory->WriteBuffer(bytes.data(), std::int64_t(bytes.size()));
  memory->SetPosition(0);
  TOwnedObject<TOrvStreamWinTypes> stream(NewObject<TOrvStreamWinTypes>(memory.get(), omEmbeddedRead));
  stream->SetFileVersion(fileVersion);
  const bool result = read(stream.get());
  if (after) after(stream.get());
  return result;
}

// Registers the transitions for a test and removes only what it added, so
// the tests run with or without the library's own registration.
class TransitionRegistryTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_NE(PluginRegistry, nullptr);
    FAddedRandom = !PluginRegistry->ContainsPlugin(ClassOf<TRandomTransitionPlugin>());
    FAddedPictures = !PluginRegistry->ContainsPlugin(ClassOf<TAlphablendingTransitionPlugin>());
    if (FAddedRandom) RegisterTransitionPlugins();
    if (FAddedPictures) RegisterPicTransitions();
  }
  void TearDown() override {
    if (FAddedPictures) UnregisterPicTransitions();
    if (FAddedRandom) UnregisterTransitionPlugins();
  }

private:
  bool FAddedRandom = false;
  bool FAddedPictures = false;
};

}  // namespace transition_test

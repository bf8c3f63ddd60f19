/*
 * Mixes a foreground pixel into a background pixel, singly or along a line, in integer arithmetic
 * on 8-bit channels. The single-pixel forms take the foreground's alpha, scaled first by the
 * master alpha in the Ex forms, and pass it to one of two helpers, which differ only in how they
 * weigh a translucent background. The line forms read dst as background and overwrite it with the
 * result. BlendLineEx spells the blend formula out inline, so a change to the formula or rounding
 * in BlendWithAlpha has to be made there as well.
 */
#include "pictures/Blend.h"

#include <cstring>

namespace {

std::uint32_t BlendChannel(TColor32 c, int shift) { return (c >> shift) & 0xFF; }

// A master alpha of 255 or more leaves alpha as it is, so the product stays within Div255's range.
// Alpha 128 with M 128 gives 16384 / 255, rounded to 64.
std::uint32_t ScaleAlpha(std::uint32_t alpha, std::uint32_t M) { return M >= 255 ? alpha : Div255(alpha * M); }

// Uses a in place of F's own alpha byte, which is not read here. With a = 128, a channel of 200
// over 100 gives (200·128 + 100·127) / 255 = 150.
TColor32 BlendWithAlpha(TColor32 F, TColor32 B, std::uint32_t a) {
  if (a == 0) return B;
  if (a == 255) return F | 0xFF000000;
  // a and rest add up to 255, so no weighted sum below exceeds 255 · 255, the limit of Div255.
  const std::uint32_t rest = 255 - a;
  TColor32 result = Div255(255 * a + BlendChannel(B, 24) * rest) << 24;
  for (int shift = 0; shift < 24; shift += 8)
    result |= Div255(BlendChannel(F, shift) * a + BlendChannel(B, shift) * rest) << shift;
  return result;
}

TColor32 MergeWithAlpha(TColor32 F, TColor32 B, std::uint32_t a) {
  if (a == 0) return B;
  if (a == 255) return F | 0xFF000000;
  const std::uint32_t ba = BlendChannel(B, 24);
  // With an opaque B the weights below add up to 255², and the average reduces to the blend
  // formula with the same rounding; this saves the divisions.
  if (ba == 255) return BlendWithAlpha(F, B, a);
  // Weights in units of 1/255²: F counts a·255, B counts Ba·(255 − a).
  const std::uint32_t wf = a * 255;
  const std::uint32_t wb = ba * (255 - a);
  // Never 0, because a is at least 1 here. With both alphas 128, wf = 32640 and wb = 16256 make
  // 48896: the alpha becomes 192, and a channel of 200 over 100 becomes 167, where BlendWithAlpha
  // would give 150.
  const std::uint32_t total = wf + wb;
  TColor32 result = Div255(total) << 24;
  for (int shift = 0; shift < 24; shift += 8) {
    const std::uint64_t sum = std::uint64_t(BlendChannel(F, shift)) * wf + std::uint64_t(BlendChannel(B, shift)) * wb;
    result |= static_cast<TColor32>((sum + total / 2) / total) << shift;
  }
  return result;
}

}  // namespace

TColor32 BlendReg(TColor32 F, TColor32 B) { return BlendWithAlpha(F, B, BlendChannel(F, 24)); }

TColor32 BlendRegEx(TColor32 F, TColor32 B, std::uint32_t M) {
  return BlendWithAlpha(F, B, ScaleAlpha(BlendChannel(F, 24), M));
}

TColor32 MergeReg(TColor32 F, TColor32 B) { return MergeWithAlpha(F, B, BlendChannel(F, 24)); }

TColor32 MergeRegEx(TColor32 F, TColor32 B, std::uint32_t M) {
  return MergeWithAlpha(F, B, ScaleAlpha(BlendChannel(F, 24), M));
}

TColor32 CombineModeReg(TCombineMode mode, TColor32 F, TColor32 B) {
  return mode == cmMerge ? MergeReg(F, B) : BlendReg(F, B);
}

TColor32 CombineModeRegEx(TCombineMode mode, TColor32 F, TColor32 B, std::uint32_t M) {
  return mode == cmMerge ? MergeRegEx(F, B, M) : BlendRegEx(F, B, M);
}

// Alpha is averaged like a colour channel; X's own alpha has no influence on the weight.
TColor32 CombineReg(TColor32 X, TColor32 Y, std::uint32_t W) {
  if (W >= 255) return X;
  if (W == 0) return Y;
  TColor32 result = 0;
  for (int shift = 0; shift < 32; shift += 8)
    result |= Div255(BlendChannel(X, shift) * W + BlendChannel(Y, shift) * (255 - W)) << shift;
  return result;
}

void BlendLine(const TColor32* src, TColor32* dst, std::int64_t count) {
  for (std::int64_t i = 0; i < count; ++i) dst[i] = BlendReg(src[i], dst[i]);
}

void BlendLineEx(const TColor32* src, TColor32* dst, std::int64_t count, std::uint32_t M) {
  if (M == 0) return;
  const std::uint32_t master = M >= 255 ? 255 : M;
  if (master == 255) {
    // Without master alpha an opaque pixel comes out as itself and a clear
    // one leaves the background: the same results as the sums below, which
    // pictures that are mostly opaque or mostly clear then skip.
    std::int64_t i = 0;
    while (i < count) {
      std::int64_t end = i;
      while (end < count && (src[end] >> 24) == 255) ++end;
      if (end > i) {
        // memmove stays defined when src and dst are the same line, which memcpy would not.
        std::memmove(dst + i, src + i, static_cast<std::size_t>(end - i) * sizeof(TColor32));
        i = end;
        continue;
      }
      const std::uint32_t f = src[i];
      const std::uint32_t a = f >> 24;
      if (a != 0) {
        const std::uint32_t b = dst[i];
        const std::uint32_t rest = 255 - a;
        dst[i] = Div255(255 * a + (b >> 24) * rest) << 24 |
                 Div255(((f >> 16) & 0xFF) * a + ((b >> 16) & 0xFF) * rest) << 16 |
                 Div255(((f >> 8) & 0xFF) * a + ((b >> 8) & 0xFF) * rest) << 8 |
                 Div255((f & 0xFF) * a + (b & 0xFF) * rest);
      }
      ++i;
    }
    return;
  }
  // BlendRegEx without its branches, so the compiler can work on several
  // pixels at once: an alpha of 0 gives B and one of 255 gives F with full
  // alpha through the same rounding.
  for (std::int64_t i = 0; i < count; ++i) {
    const std::uint32_t f = src[i];
    const std::uint32_t b = dst[i];
    // Alpha 200 under master 75 gives 15000 / 255, rounded to 59, so B keeps a weight of 196.
    const std::uint32_t a = Div255((f >> 24) * master);
    const std::uint32_t rest = 255 - a;
    dst[i] = Div255(255 * a + (b >> 24) * rest) << 24 |
             Div255(((f >> 16) & 0xFF) * a + ((b >> 16) & 0xFF) * rest) << 16 |
             Div255(((f >> 8) & 0xFF) * a + ((b >> 8) & 0xFF) * rest) << 8 |
             Div255((f & 0xFF) * a + (b & 0xFF) * rest);
  }
}

void MergeLine(const TColor32* src, TColor32* dst, std::int64_t count) {
  for (std::int64_t i = 0; i < count; ++i) dst[i] = MergeReg(src[i], dst[i]);
}

// The divisor of a merge varies by pixel and would be 0 where both alphas are 0; MergeWithAlpha's
// early return for alpha 0 covers that case, so it must stay ahead of the division.
void MergeLineEx(const TColor32* src, TColor32* dst, std::int64_t count, std::uint32_t M) {
  if (M == 0) return;
  for (std::int64_t i = 0; i < count; ++i) dst[i] = MergeRegEx(src[i], dst[i], M);
}

#pragma once
// Blending of non-premultiplied 32-bit colours.
//
// Blend lays the foreground F over the background B by F's alpha as if B
// were opaque: each colour channel is F·a + B·(1 − a), and the alpha becomes
// the alpha of "F over B", a + Ba·(1 − a). On an opaque background this is
// exact; on a translucent one the colour darkens towards B's colour.
// Merge is the correct "F over B" of two translucent colours: the result's
// alpha is a + Ba·(1 − a) and its colour the average of F and B weighted by
// a and Ba·(1 − a). The Ex forms first scale F's alpha by a master alpha M
// (0..255). Every result is rounded to nearest.

#include "framework/Bitmap32Types.h"

#include <cstdint>

// round(v / 255) for 0 <= v <= 255 * 255.
constexpr std::uint32_t Div255(std::uint32_t v) { return (v + 128 + ((v + 128) >> 8)) >> 8; }

TColor32 BlendReg(TColor32 F, TColor32 B);
TColor32 BlendRegEx(TColor32 F, TColor32 B, std::uint32_t M);
TColor32 MergeReg(TColor32 F, TColor32 B);
TColor32 MergeRegEx(TColor32 F, TColor32 B, std::uint32_t M);

inline void BlendMem(TColor32 F, TColor32& B) { B = BlendReg(F, B); }
inline void BlendMemEx(TColor32 F, TColor32& B, std::uint32_t M) { B = BlendRegEx(F, B, M); }
inline void MergeMem(TColor32 F, TColor32& B) { B = MergeReg(F, B); }
inline void MergeMemEx(TColor32 F, TColor32& B, std::uint32_t M) { B = MergeRegEx(F, B, M); }

// Blend or merge by the combine mode.
TColor32 CombineModeReg(TCombineMode mode, TColor32 F, TColor32 B);
TColor32 CombineModeRegEx(TCombineMode mode, TColor32 F, TColor32 B, std::uint32_t M);

// All four channels: X·W + Y·(1 − W), W in 0..255 (the weight of X).
TColor32 CombineReg(TColor32 X, TColor32 Y, std::uint32_t W);
inline void CombineMem(TColor32 X, TColor32& Y, std::uint32_t W) { Y = CombineReg(X, Y, W); }

void BlendLine(const TColor32* src, TColor32* dst, std::int64_t count);
void BlendLineEx(const TColor32* src, TColor32* dst, std::int64_t count, std::uint32_t M);
void MergeLine(const TColor32* src, TColor32* dst, std::int64_t count);
void MergeLineEx(const TColor32* src, TColor32* dst, std::int64_t count, std::uint32_t M);

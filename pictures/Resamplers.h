#pragma once
// Resamplers: how a bitmap fills a destination rectangle of another size.
//
// Every resampler maps destination pixel d of the destination rectangle onto
// the source position u = (d + 0.5) · scale − 0.5 (pixel centres on whole
// numbers, scale = source size / destination size, per axis) and reads only
// pixels inside the source rectangle: filter taps beyond its edges count as
// the edge pixel, whatever the filter's width and the rectangle's size.
// Colour channels and alpha are filtered alike (not premultiplied).
//
// The class names are part of the behaviour: resamplers and kernels are
// chosen and recognised by them (see SetBitmap32Resampler).

#include "framework/Bitmap32Types.h"
#include "framework/vcl/Persistent.h"

#include <memory>
#include <string>

class TBitmap32;

// A filter kernel of the kernel resampler: a weight for each distance.
class TCustomKernel : public TPersistent {
  BV_CLASS(TCustomKernel, TPersistent)
 public:
  // The weight at distance x (in source pixels when enlarging).
  virtual double Filter(double x) const = 0;
  // Beyond this distance every weight is 0.
  virtual double GetWidth() const = 0;
  // A kernel of the same class; the kernels here carry no settings.
  void Assign(TPersistent* source) override;
};

// (1 + cos(πx)) / 2 within distance 1.
class TCosineKernel : public TCustomKernel {
  BV_CLASS(TCosineKernel, TCustomKernel)
 public:
  double Filter(double x) const override;
  double GetWidth() const override { return 1.0; }
};

// The cubic B-spline, within distance 2.
class TSplineKernel : public TCustomKernel {
  BV_CLASS(TSplineKernel, TCustomKernel)
 public:
  double Filter(double x) const override;
  double GetWidth() const override { return 2.0; }
};

// sinc(x) · sinc(x / 3) within distance 3.
class TLanczosKernel : public TCustomKernel {
  BV_CLASS(TLanczosKernel, TCustomKernel)
 public:
  double Filter(double x) const override;
  double GetWidth() const override { return 3.0; }
};

// Mitchell-Netravali with B = C = 1/3, within distance 2.
class TMitchellKernel : public TCustomKernel {
  BV_CLASS(TMitchellKernel, TCustomKernel)
 public:
  double Filter(double x) const override;
  double GetWidth() const override { return 2.0; }
};

class TCustomResampler : public TPersistent {
  BV_CLASS(TCustomResampler, TPersistent)
 public:
  // Fills out, row after row with visible.Width() pixels per row, with the
  // part `visible` of dstRect when srcRect of src is stretched onto dstRect.
  // srcRect lies inside src and is not empty; visible lies inside dstRect and
  // is not empty.
  virtual void Resample(const TBitmap32& src, const TRect& srcRect, const TRect& dstRect, const TRect& visible,
                        TColor32* out) const = 0;
  // A new resampler of the same class with the same settings.
  std::unique_ptr<TCustomResampler> Clone() const;
  // A resampler of the same class copies its settings.
  void Assign(TPersistent* source) override;
};

class TNearestResampler : public TCustomResampler {
  BV_CLASS(TNearestResampler, TCustomResampler)
 public:
  void Resample(const TBitmap32& src, const TRect& srcRect, const TRect& dstRect, const TRect& visible,
                TColor32* out) const override;
};

// Fast: the average of the pixels under the destination pixel where the
// picture shrinks, linear where it grows.
class TDraftResampler : public TCustomResampler {
  BV_CLASS(TDraftResampler, TCustomResampler)
 public:
  void Resample(const TBitmap32& src, const TRect& srcRect, const TRect& dstRect, const TRect& visible,
                TColor32* out) const override;
};

// A tent filter: bilinear where the picture grows, widened to the
// destination pixel's size where it shrinks.
class TLinearResampler : public TCustomResampler {
  BV_CLASS(TLinearResampler, TCustomResampler)
 public:
  void Resample(const TBitmap32& src, const TRect& srcRect, const TRect& dstRect, const TRect& visible,
                TColor32* out) const override;
};

// How kernel weights are computed. Every mode evaluates the kernel exactly
// at each tap; the mode is kept for callers that set and read it.
enum TKernelMode : std::uint8_t { kmDefault = 0, kmTableNearest = 1, kmTableLinear = 2, kmDynamic = 3 };

// A separable filter with a kernel, widened to the destination pixel's size
// where the picture shrinks.
class TKernelResampler : public TCustomResampler {
  BV_CLASS(TKernelResampler, TCustomResampler)
 public:
  // Starts with a Lanczos kernel.
  TKernelResampler();
  ~TKernelResampler() override;

  void Resample(const TBitmap32& src, const TRect& srcRect, const TRect& dstRect, const TRect& visible,
                TColor32* out) const override;
  void Assign(TPersistent* source) override;

  TCustomKernel* Kernel() const { return FKernel.get(); }
  // Takes ownership; nil keeps the current kernel.
  void SetKernel(std::unique_ptr<TCustomKernel> kernel);
  std::string KernelClassName() const { return FKernel->ClassName(); }
  // Answers False, changing nothing, for a name that is no kernel class here.
  bool SetKernelClassName(const std::string& name);
  TKernelMode KernelMode() const { return FKernelMode; }
  void SetKernelMode(TKernelMode mode) { FKernelMode = mode; }

 private:
  std::unique_ptr<TCustomKernel> FKernel;
  TKernelMode FKernelMode = kmDefault;
};

// A new resampler (resp. kernel) of the class of that name; nil for a name
// that is none here.
std::unique_ptr<TCustomResampler> CreateResamplerByClassName(const std::string& name);
std::unique_ptr<TCustomKernel> CreateKernelByClassName(const std::string& name);

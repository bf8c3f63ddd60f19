#pragma once
// The info settings of a slideshow: four free texts and a block of data that
// the document offers through ISlideShowInfo.

#include "framework/Properties.h"
#include "framework/vcl/OwnedObject.h"

#include <string>

class TStream;

class TSlideShowInfoProperties : public TProperties {
  BV_CLASS(TSlideShowInfoProperties, TProperties)
public:
  TSlideShowInfoProperties() = default;
  ~TSlideShowInfoProperties() override;

  // The base's frame names, then "TSlideShowPropertiesSlideShowInfoFrame".
  void GetEditorFrameClassNames(std::string& names) override;
  // After the base's data: InfoText0 to InfoText3, then one sub-chunk with
  // the bytes of InfoData (empty without data). Reading a sub-chunk with
  // data gives a new memory stream at position 0; an empty one leaves no
  // data, so that a copy is a copy. False after a stream error; a failed read
  // keeps what it had read.
  bool SaveToOrvStream(TOrvStream* stream) override;
  bool LoadFromOrvStream(TOrvStream* stream) override;

  // Nil when there is none.
  TStream* GetInfoData() const { return FInfoData.get(); }
  // Takes over the stream (nil for none) and frees the old one.
  void SetInfoData(TStream* stream);

  std::string InfoText1;
  std::string InfoText2;
  std::string InfoText3;
  std::string InfoText0;

private:
  TOwnedObject<TStream> FInfoData;
};

extern const char* const SlideShowPropertiesSlideShowInfoFrameName;  // "TSlideShowPropertiesSlideShowInfoFrame"

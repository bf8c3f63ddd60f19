#pragma once
// The full-size preview of a sound: a picture, the play position and a
// small player.

#include "views/preview/BaseFilePreviewFrameUnit.h"

#include <cstdint>

class QLabel;
class TPlaySoundFrame;

class TSoundPreviewFrame : public TBaseFilePreviewFrame {
  BV_CLASS(TSoundPreviewFrame, TBaseFilePreviewFrame)
public:
  explicit TSoundPreviewFrame(QWidget* parent = nullptr);

  // Hands the file to the player and shows position 0.
  void LoadFile() override;
  // Also lets the player hide its volume controls when narrow.
  void Prepare() override;
  // "m:ss", then " / " and the length when the sound reports one.
  virtual void ShowPosition(TObject* sender, std::int32_t milliseconds);

  QLabel* SoundImage;
  QLabel* PositionLabel;
  TPlaySoundFrame* PlaySoundFrame;
};

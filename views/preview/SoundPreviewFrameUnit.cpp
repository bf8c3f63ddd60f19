/*
 * Builds a sound's preview from an icon, a position label and an embedded player. The player
 * drives the label: the positions it reports come back through its callback into ShowPosition,
 * which also asks the player for the length.
 */
#include "views/preview/SoundPreviewFrameUnit.h"

#include "framework/StringTools.h"
#include "views/preview/PlaySoundFrameUnit.h"

#include <QApplication>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

TSoundPreviewFrame::TSoundPreviewFrame(QWidget* parent) : TBaseFilePreviewFrame(parent) {
  auto* content = new QWidget(this);
  content->setObjectName("SoundPanel");
  SoundImage = new QLabel(content);
  SoundImage->setObjectName("SoundImage");
  SoundImage->setAlignment(Qt::AlignCenter);
  SoundImage->setPixmap(QApplication::style()->standardIcon(QStyle::SP_MediaVolume).pixmap(48, 48));
  PositionLabel = new QLabel(content);
  PositionLabel->setObjectName("PositionLabel");
  PositionLabel->setAlignment(Qt::AlignCenter);
  PlaySoundFrame = new TPlaySoundFrame(content);
  PlaySoundFrame->setObjectName("PlaySoundFrame");
  // Goes through the virtual ShowPosition, so an override in a derived frame gets the reports too.
  PlaySoundFrame->OnPositionChanged = [this](TObject* sender, std::int32_t position) {
    ShowPosition(sender, position);
  };
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(SoundImage, 1);
  layout->addWidget(PositionLabel);
  layout->addWidget(PlaySoundFrame);
  SetContent(content);
}

void TSoundPreviewFrame::LoadFile() {
  // The player gets the file first, because ShowPosition asks it for the length.
  PlaySoundFrame->SetFileName(FFileName);
  ShowPosition(this, 0);
  DoLoaded();
}

void TSoundPreviewFrame::Prepare() {
  TBaseFilePreviewFrame::Prepare();
  PlaySoundFrame->EnableResize();
}

void TSoundPreviewFrame::ShowPosition(TObject*, std::int32_t milliseconds) {
  std::string text = FormatMinSec(std::max<std::int32_t>(0, milliseconds));
  const std::int32_t length = PlaySoundFrame->GetLength();
  // -1 stands for an unknown length: position 65000 of 125000 gives "1:05 / 2:05", with -1 just
  // "1:05".
  if (length != -1) text += " / " + FormatMinSec(length);
  PositionLabel->setText(QString::fromStdString(text));
}

#pragma once

#include "playback/player/SimpleSlideShowPlayerWindow.h"

class QAction;

// The window of the standard player: the simple control window with the
// storyboard button, the program's logo and the standard player's keys. It
// counts only movements of more than a few pixels as activity, and in mode 2
// its timer brings the bar back only for a pointer over the bar's place.
class TStandardSlideShowPlayerWindowForm : public TSimpleSlideShowPlayerWindowForm {
public:
  TStandardSlideShowPlayerWindowForm();
  static TPlayerWindowForm* CreateForm() { return new TStandardSlideShowPlayerWindowForm(); }

  void Init(TSlideShowPlayer* player, TSlideShow* show, int height, int width,
            TSlideShowPlayerProperties* settings) override;
  // Pauses a playing show for the storyboard and goes to the object chosen
  // there; nothing while no storyboard is offered.
  void CatalogBtnClick();
  // Opens the program's homepage.
  void LogoImageClick() override;

  QAction* CatalogSeparator = nullptr;
  QAction* CatalogBtn = nullptr;

protected:
  void SetButtonVisibility(std::uint8_t bits) override;
  bool HandleKey(std::intptr_t key) override;
  void MouseMoved(const QPoint& at) override;
  void TimerPointerMoved(const QPoint& at) override;

private:
  bool FFirstMove = true;
};

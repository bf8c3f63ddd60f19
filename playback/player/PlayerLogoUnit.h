#pragma once
// The logo window the player shows while it prepares a show: the show's own
// logo (or the program's) above a line that asks the viewer to wait.

#include "playback/player/LogoFormUnit.h"

#include <memory>

class QLabel;
class TSlideShow;
class TSlideShowLogoProperties;

class TPlayerLogoForm : public TLogoForm {
public:
  TPlayerLogoForm();

  static TLogoFormClass FormClass();
  // ShowLogo with a form of this class.
  static TLogoForm* ShowLogo(bool modal, std::int32_t duration, std::unique_ptr<TGraphic> bitmap = nullptr,
                             bool freeOnClose = true);
  // The logo window for the show's logo settings, or nullptr: kind "none"
  // (or no show) shows nothing; kind "file" shows the picture the settings
  // name, drawn on black, or the program's logo when it cannot be loaded (not
  // reported); any other kind shows the program's logo. The window stays for
  // the settings' display time.
  static TLogoForm* ShowForShow(bool modal, bool freeOnClose, TSlideShow* show);
  // The bitmap ShowForShow shows for kind "file": a 32-bit bitmap of the
  // picture's size, black, with the picture drawn at (0, 0); nullptr when the
  // picture cannot be loaded.
  static std::unique_ptr<TGraphic> LoadShowLogo(TSlideShowLogoProperties& settings);

  // The base's panels, then the shape and the label fill the additional panel.
  void AlignControls() override;

  QFrame* Shape1;
  QLabel* Label1;
};

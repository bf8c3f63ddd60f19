#pragma once
// The program's own player: the real-time player in the standard window
// (navigation bar, storyboard), asking at the end of a show whether to play
// it again. Players in modules are reached through the same export the
// program offers, GetSlideShowPlayerClass.

#include "playback/player/RealTimeSlideShowPlayer.h"

#include <cstdint>
#include <string>

class TStandardSlideShowPlayer : public TRealTimeSlideShowPlayer {
  BV_CLASS(TStandardSlideShowPlayer, TRealTimeSlideShowPlayer)
public:
  // Reads "PlayerShowFrames" from the program's key and takes a use of the
  // shared sound system.
  TStandardSlideShowPlayer();
  // Stops what the sound system plays; the use is dropped after the base
  // is gone.
  ~TStandardSlideShowPlayer() override;
  void BeforeDestruction() override;

  static std::string PluginCaption();
  static TPlayerWindowFormClass GetWindowClass();
  static const TPropertiesClass* GetPropertiesClass();

  // 0 play again, 1 end; a playing show pauses while the question is open.
  std::int32_t AskContinue() override;
  void Play(TSlideShow* show, bool copy) override;
  // What a copy of the player needs beside a show: the player program, the
  // platform library it loads, the metafile helper it runs and, when the
  // program folder has one, "player.dat".
  IPtr<IStringList> GetFileNames() override;

private:
  bool FSoundSystemAcquired = false;
};

// The player a show is played with, by the player program and in a folder
// the CD/DVD wizard makes: the one its settings select, the standard player
// when they select none. A selected player module that does not load raises,
// and one without the export gives nil, as CreateSlideShowPlayer does.
// Owned by the caller.
TSlideShowPlayer* CreateSlideShowPlayerOrStandard(TSlideShow* show);

// The program's export: TStandardSlideShowPlayer.
extern "C" const TSlideShowPlayerClass* GetSlideShowPlayerClass();

void RegisterStandardSlideShowPlayerClasses();
void UnregisterStandardSlideShowPlayerClasses();

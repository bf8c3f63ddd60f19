#pragma once
// Player modules: a player class that stands for a player living in a shared
// library of its own, the export such a library offers, and the making of the
// player a show's settings name (loading its module when it lives in one).

#include "playback/player/SlideShowPlayer.h"

#include <string>

class TSlideShow;

// Stands for a player that lives in a player module: a descendant names the
// module's file, and the module's export GetSlideShowPlayerClass gives the
// class of the real player.
class TDummySlideShowPlayer : public TSlideShowPlayer {
  BV_CLASS(TDummySlideShowPlayer, TSlideShowPlayer)
public:
  TDummySlideShowPlayer() = default;
  // Loads the module (the first time only; it then stays loaded, translated
  // into the program's language) and answers a new player of the class its
  // export gives; nil when it has no export. A module that does not load
  // raises, naming the file and the loader's reason.
  TSlideShowPlayer* LoadPlayer();
  // A relative name is taken in the program folder.
  virtual std::string PlayerFilename() = 0;
  virtual std::string RealPlayerClassName() = 0;
};

// The export of the program and of every player module.
using TGetSlideShowPlayerClassExport = const TSlideShowPlayerClass* (*)();
inline constexpr const char* GetSlideShowPlayerClassExport = "GetSlideShowPlayerClass";

// A new player of the class the show's settings name (through its module for
// a module player), owned by the caller; nil when they name none.
TSlideShowPlayer* CreateSlideShowPlayer(TSlideShow* show);

/*
 * Keeps the program's one chooser, built empty at the first call.
 */
#include "playback/player/PlayerStoryboardChooser.h"

TPlayerStoryboardChooser& PlayerStoryboardChooser() {
  static TPlayerStoryboardChooser chooser;
  return chooser;
}

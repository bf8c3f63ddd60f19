/*
 * Gives every caller the same chooser, built on the first call.
 */
#include "playback/PlayerStoryboardChooser.h"

TPlayerStoryboardChooser& PlayerStoryboardChooser() {
  static TPlayerStoryboardChooser chooser;
  return chooser;
}

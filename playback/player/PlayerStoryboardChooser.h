#pragma once

#include <functional>

class QWidget;
class TSlideShow;
class TSlideShowObject;

// Opens the player's storyboard over a show, modal to the owner, and answers
// the object the user chose, or nil. The storyboard form sets it when
// playback starts; while it is empty a player window offers no storyboard.
using TPlayerStoryboardChooser = std::function<TSlideShowObject*(QWidget* owner, TSlideShow* show)>;

TPlayerStoryboardChooser& PlayerStoryboardChooser();

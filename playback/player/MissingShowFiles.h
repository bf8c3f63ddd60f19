#pragma once
// The files a show's objects name that are nowhere to be found.

#include <string>
#include <vector>

class TSlideShow;

// The stored names of the objects' files (pictures, sounds) that resolve to
// no file beside the show, beside the target of a link to it, or in the
// program's folder; each once, in the show's order. References into a data
// container are taken as present.
std::vector<std::string> FindMissingObjectFiles(TSlideShow* show);

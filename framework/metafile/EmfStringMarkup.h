#pragma once
// The strings of an EMF that libemf2svg copies into its SVG document as they
// are: a text (EXTTEXTOUTA, EXTTEXTOUTW) into a CDATA section, a font's face
// name (EXTCREATEFONTINDIRECTW) into a quoted attribute. A text holding "]]>"
// ends its section, and what follows it becomes markup of the document; a
// face name holding a quote ends its attribute. What follows can be made to
// look exactly like what libemf2svg writes, so it is told here, from the
// records, before the conversion.

#include <string_view>

// Whether a text the converter writes holds "]]>", or a face name holds '"',
// '<' or '&' (which end its attribute, break the document or stand for
// another character than the name has). The strings are read as libemf2svg
// reads them: a text from its offset counted from its record's start, as many
// characters as its count gives (wherever in the file that is), a face name
// of at most 32 characters; each up to its first NUL. The records are walked
// to the end of the file, the EOF record or a record size that cannot be
// walked on (where the converter ends too).
bool EmfStringsBringMarkup(std::string_view emf);

#pragma once
// Text of a WMF in the character set of its font. libwmf's raster layer
// measures and draws no text byte from 0x80 on ("ä", "ö", "ü", "ß", "„",
// "“", a Symbol font's "≤" or "∞"): they are left out, and the text around
// them is measured short. A text that holds such bytes is measured and drawn
// here instead: its bytes taken in the font's character set (Windows-1252
// for an ANSI font, the Symbol font's own encoding for Symbol), each looked
// up by its Unicode code point in the file of the font libwmf chose, drawn
// with FreeType into the layer's image where libwmf would draw it.

#include <libwmf/ipa.h>

using TWmfTextDrawer = void (*)(wmfAPI*, wmfDrawText_t*);

// The width of text in ems (libwmf's string width for a font of one point),
// libwmf's own (layer) for a text it draws whole.
float WmfTextWidth(wmfAPI* API, wmfFont* font, char* text, wmfStringWidth layer);

// Draws text, through layer (the raster layer's own text drawing) where
// libwmf draws it whole (every byte below 0x80, or a font of a character set
// other than those above). The layer fills an opaque background for ours
// too.
void DrawWmfTextInCharset(wmfAPI* API, wmfDrawText_t* text, TWmfTextDrawer layer);

// Widens bounds (device coordinates) to the ink the text draws: the
// outlines of its glyphs as they are placed, at its size and angle. libwmf's
// own extent of a text ends about at the capitals' height, which cuts the
// marks over them ("Ä") on a picture's top line; the font's whole ascent and
// descent would widen a picture whose text stays inside its frame.
void ExtendByWmfText(wmfAPI* API, wmfDrawText_t* text, wmfD_Rect& bounds);

#pragma once
// The converters of the metafile helper program (brisvue-metafile): the
// libraries that read the records, each turning a metafile into an SVG
// document. They run only inside that program: both libraries read beside
// their data or loop for a long time on damaged files, so the program that
// shows pictures never calls them itself (framework/vcl/MetafileSvg.h).

#include <string>

struct TConvertedMetafile {
  std::string Svg;
  // The picture's size in pixels (WMF only; the caller reads an EMF's from
  // its header).
  int Width = 0;
  int Height = 0;
};

// A WMF file, with or without the placeable header, through libwmf's SVG
// layer, at libwmf's size for 96 pixels per inch. False when libwmf cannot
// draw it, needs more than its memory budget or runs past its time limit.
bool ConvertWmfToSvg(const std::string& bytes, TConvertedMetafile& result);

// An EMF file through libemf2svg, at the drawing's own extent. False when
// the library refuses it.
bool ConvertEmfToSvg(const std::string& bytes, TConvertedMetafile& result);

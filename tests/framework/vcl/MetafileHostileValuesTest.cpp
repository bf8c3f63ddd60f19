// Metafiles whose values reach beyond what the libraries that draw them take
// (fonts, pens, coordinates and scales at the ends of their fields, markup
// smuggled into libemf2svg's document by a text or a font's name), drawn by
// the helper program itself at a thumbnail's size and at their own: each ends
// with a drawing or with the helper's own answer that it cannot draw it,
// never by a signal.
#include "framework/vcl/MetafileHelperProcess.h"
#include "framework/vcl/MetafileWriter.h"
#include "framework/SanitizerSlowdown.h"
#include "framework/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using metafile_writer::ColorRef;
using metafile_writer::EmfWithRecordField;
using metafile_writer::TEmfWriter;
using metafile_writer::TWmfWriter;

// The helper's exit codes (framework/metafile/MetafileHelperMain.cpp).
enum THelperExit { kDrawn = 0, kRefused = 1, kTooCostly = 3 };

// How a run of the helper ended.
struct THelperEnd {
  bool Exited = false;
  // The exit code, or the signal that ended it.
  int Code = 0;
  // The answer: its first line, its length and the pixels after that line.
  std::string Head;
  std::size_t Length = 0;
  std::string Pixels;
  std::string Errors;
};

// Runs the helper on the bytes, its input, answer and error output in files
// of the folder; a helper that runs past the time is killed (SIGKILL).
THelperEnd RunHelper(const std::vector<std::string>& arguments, const std::string& bytes, const TTempFolder& folder) {
  const std::string input = folder.Write("input", bytes), output = folder / "answer", errors = folder / "errors";
  std::vector<std::string> command = {MetafileHelperPath()};
  command.insert(command.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : command) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  THelperEnd end;
  if (spawned != 0) return end;
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2) * kSanitizerSlowdown;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  end.Exited = WIFEXITED(status);
  end.Code = end.Exited ? WEXITSTATUS(status) : WTERMSIG(status);
  std::ifstream answer(output, std::ios::binary);
  std::getline(answer, end.Head);
  end.Pixels.assign(std::istreambuf_iterator<char>(answer), std::istreambuf_iterator<char>());
  end.Length = std::size_t(std::filesystem::file_size(output));
  std::stringstream text;
  text << std::ifstream(errors).rdbuf();
  end.Errors = text.str();
  return end;
}

std::uint32_t FloatBits(float value) { return std::bit_cast<std::uint32_t>(value); }

const std::uint32_t kTeal = ColorRef(0, 128, 128);
const std::uint32_t kBlack = ColorRef(0, 0, 0);
const std::uint32_t kRed = ColorRef(255, 0, 0);

// Records of a kind EMF records write: an EMF of 800 × 600 pixels on a teal
// ground, its records after the ground's, and a word over them.
std::string Emf(const std::function<void(TEmfWriter&)>& records) {
  TEmfWriter emf(800, 600);
  emf.Pen(kTeal).Brush(kTeal).Rectangle(0, 0, 800, 600);
  records(emf);
  emf.Text(20, 20, "Text", 24, kBlack);
  return emf.Bytes();
}

// An EMF whose word's font has the height.
std::string EmfOfFontHeight(std::uint32_t height) {
  return EmfWithRecordField(Emf([](TEmfWriter&) {}), 82, 4, height);  // EXTCREATEFONTINDIRECTW's lfHeight
}

// An EMF whose word's text or font's face name brings markup of its own into
// libemf2svg's document, which writes them unescaped: the text into a CDATA
// section, the name into a quoted attribute.
std::string EmfOfText(const std::string& text, const std::string& face = "Arial") {
  TEmfWriter emf(800, 600);
  emf.Pen(kTeal).Brush(kTeal).Rectangle(0, 0, 800, 600);
  emf.Text(20, 20, text, 24, kBlack, face);
  return emf.Bytes();
}

// What a text that ends its CDATA section brings: a red rectangle over the
// picture, or a chain of 1,000 patterns each filled with the next (of
// libemf2svg's own elements and forms), which overflows librsvg's stack.
const std::string kRectangleMarkup =
    "A]]></text><rect x=\"0\" y=\"0\" width=\"800\" height=\"600\" fill=\"#FF0000\" /><text><![CDATA[B";

std::string PatternChainMarkup() {
  std::string markup = "A]]></text><defs>";
  for (int n = 1; n <= 1000; ++n)
    markup += "<pattern id=\"img-" + std::to_string(n) +
              "-ref\" x=\"0\" y=\"0\" width=\"9\" height=\"9\" patternUnits=\"userSpaceOnUse\" ><path style=\"fill:url(#img-" +
              std::to_string(n + 1) + "-ref);\" d=\"M 0,0 L 9,0 L 9,9 Z\" /></pattern>";
  return markup + "</defs><path style=\"fill:url(#img-1-ref);\" d=\"M 0,0 L 800,0 L 800,600 Z\" /><text><![CDATA[B";
}

// An EMF of SMALLTEXTOUT of the markup, 8-bit or UTF-16, followed by the
// room libemf2svg wants for it: 36 times its offset and count.
std::string EmfOfSmallText(const std::string& markup, bool eightBit) {
  TEmfWriter emf(800, 600);
  emf.Pen(kTeal).Brush(kTeal).Rectangle(0, 0, 800, 600).Font(u"DejaVu Sans", 24, 400);
  std::string bytes;
  for (char c : markup) metafile_writer::PutLE(bytes, std::uint8_t(c), eightBit ? 1 : 2);
  emf.SmallText(20, 20, bytes, eightBit ? 0x200 : 0);
  std::string room;
  const std::size_t length = 36 * (52 + markup.size());
  metafile_writer::PutLE(room, length, 4);
  room.resize(4 + length, '\0');
  return emf.RecordBytes(70, room).Bytes();  // COMMENT
}

// An EMF of EXTTEXTOUTW of glyph numbers in DejaVu Sans, whose printable
// ASCII characters are glyphs 3 to 97 (the character less 29); the font in
// the character set (177: Hebrew, written right to left).
std::string EmfOfGlyphText(const std::string& text, const std::u16string& face = u"DejaVu Sans", int charset = 0) {
  TEmfWriter emf(800, 600);
  emf.Pen(kTeal).Brush(kTeal).Rectangle(0, 0, 800, 600).Font(face, 24, 400, charset);
  std::vector<std::uint16_t> glyphs;
  for (char c : text) glyphs.push_back(std::uint16_t(c - 29));
  return emf.TextUnits(20, 20, glyphs, 0x10).Bytes();  // ETO_GLYPH_INDEX
}

// An EMF of an ALPHABLEND of a red 4 × 4 bitmap at half opacity.
std::string EmfOfAlphaBlend() {
  TEmfWriter emf(800, 600);
  emf.Pen(kTeal).Brush(kTeal).Rectangle(0, 0, 800, 600);
  emf.AlphaBlend(100, 100, 400, 300, 4, 4, metafile_writer::Dib24(4, 4, [](int, int) { return kRed; }), 128);
  return emf.Bytes();
}

// Whether the pixels (B, G, R, A) are all of the colour.
bool AllOf(const std::string& pixels, std::uint32_t color) {
  const std::string pixel = {char((color >> 16) & 0xFF), char((color >> 8) & 0xFF), char(color & 0xFF), '\xFF'};
  for (std::size_t at = 0; at + 4 <= pixels.size(); at += 4)
    if (pixels.compare(at, 4, pixel) != 0) return false;
  return !pixels.empty();
}

// A WMF of 800 × 600 units on a teal ground, its records after the
// ground's.
std::string Wmf(const std::function<void(TWmfWriter&)>& records) {
  TWmfWriter wmf(800, 600);
  wmf.Pen(kTeal).Brush(kTeal).Rectangle(0, 0, 800, 600).DeleteObjects();
  records(wmf);
  return wmf.Bytes();
}

// A WMF of an arc, a pie or a chord (ARC, PIE, CHORD) whose rectangle reaches
// from the lowest 16-bit coordinate to the highest, its ends on the left and
// five units lower on the right: alone, libwmf bounds it by its ends.
std::string WmfOfEllipsePart(std::uint16_t function) {
  TWmfWriter wmf(800, 600);
  wmf.Pen(kRed, 3).Brush(kTeal);
  wmf.Record(function, {5, 32767, 0, 0, 32767, 32767, -32768, -32768});
  return wmf.DeleteObjects().Bytes();
}

}  // namespace

// The sizes asked for are a catalog's thumbnail and the own size, at which
// the 800 × 600 pictures are drawn as 120 × 90 and 800 × 600.
TEST(Metafile, ValuesBeyondWhatTheLibrariesTakeEndInADrawingOrTheHelpersOwnAnswer) {
  ASSERT_FALSE(MetafileHelperPath().empty()) << "BRISVUE_METAFILE_HELPER names no brisvue-metafile (CTest sets it)";
  constexpr std::uint32_t kMost = 0x7FFFFFFF;
  const struct {
    const char* Name;
    const char* Kind;
    std::string Bytes;
    THelperExit Exit;
    // Drawn, the picture is its teal ground alone: what the records draw on
    // it lies far outside.
    bool GroundOnly = false;
  } cases[] = {
      // librsvg measures text in integer units of 1/1024 of the font size:
      // beyond about two million units it panics.
      {"a font 2^31 - 1 high", "emf", EmfOfFontHeight(kMost), kDrawn},
      {"a font -(2^31 - 1) high", "emf", EmfOfFontHeight(0x80000001), kDrawn},
      {"a font -2^31 high", "emf", EmfOfFontHeight(0x80000000), kDrawn},
      {"a font the mapping mode makes 2^31 - 1 times higher", "emf",
       Emf([](TEmfWriter& emf) {
         emf.Record(17, {8});  // SETMAPMODE anisotropic
         emf.Record(9, {1, 1});  // SETWINDOWEXTEX
         emf.Record(11, {kMost, kMost});  // SETVIEWPORTEXTEX
       }),
       kDrawn},
      // Its word 2 * 10^31 pixels away; at its size Pango draws garbage.
      {"a text a world transform makes 10^30 times larger", "emf",
       Emf([](TEmfWriter& emf) { emf.Record(35, {FloatBits(1e30f), 0, 0, FloatBits(1e30f), 0, 0}); }), kDrawn, true},
      {"a world transform of nothing", "emf",
       Emf([](TEmfWriter& emf) {
         emf.Record(35, {0, 0, 0, 0, 0, 0});  // SETWORLDTRANSFORM
         emf.Pen(kRed).Brush(kRed).Rectangle(10, 10, 100, 100).Ellipse(50, 50, 300, 200);
       }),
       kDrawn},
      {"a window of no extent", "emf",
       Emf([](TEmfWriter& emf) {
         emf.Record(17, {8});
         emf.Record(9, {0, 0});
         emf.Pen(kRed).Brush(kRed).Rectangle(10, 10, 100, 100);
       }),
       kDrawn},
      {"a pen 2^31 - 1 wide", "emf",
       Emf([](TEmfWriter& emf) {
         emf.GeometricPen(kRed, kMost).Brush(kRed).Rectangle(10, 10, 100, 100).Ellipse(50, 50, 300, 200);
         emf.MoveTo(0, 0).LineTo(800, 600);
       }),
       kDrawn},
      {"coordinates at the ends of 32 bits", "emf",
       Emf([](TEmfWriter& emf) {
         const int least = -0x7FFFFFFF, most = 0x7FFFFFFF;
         emf.Pen(kRed).Brush(kRed).Rectangle(least, least, most, 10).Ellipse(least, least, most, most);
         emf.MoveTo(least, 20).LineTo(most, 500);
       }),
       kDrawn},
      // Each pixel of the reference device 2^31 - 1 mm wide: the frame is a
      // fraction of a device pixel, drawn enlarged billions of times.
      {"a reference device of 2^31 - 1 millimetres", "emf",
       EmfWithRecordField(EmfWithRecordField(Emf([](TEmfWriter&) {}), 1, 72, kMost), 1, 76, kMost), kDrawn},
      // A text that ends its CDATA section: what follows it becomes markup of
      // the document.
      {"a text that brings a text 3,000,000 high", "emf",
       EmfOfText("A]]></text><text x=\"9\" y=\"9\" font-size=\"3000000\">B</text><text><![CDATA[C"), kRefused},
      // librsvg panicked at the filter's empty region.
      {"a text that brings a filter over an empty region", "emf",
       EmfOfText("A]]></text><defs><filter id=\"f\"><feFlood width=\"0\" height=\"0\"/><feTile/></filter></defs>"
                 "<rect width=\"800\" height=\"600\" filter=\"url(#f)\"/><text><![CDATA[B"),
       kRefused},
      // Markup just like libemf2svg's own.
      {"a text that brings another element", "emf",
       EmfOfText("A]]></text><rect width=\"800\" height=\"600\" fill=\"#FF0000\"/><text><![CDATA[B"), kRefused},
      {"a text that brings a style sheet", "emf",
       EmfOfText("A]]></text><style>text{font-size:3000000px}</style><text><![CDATA[C"), kRefused},
      {"a text that brings a font in a style", "emf",
       EmfOfText("A]]><tspan style=\"font-size:3000000px\">B</tspan><![CDATA[C"), kRefused},
      {"a text that brings a font relative to its own", "emf",
       EmfOfText("A]]><tspan font-size=\"100000em\">B</tspan><![CDATA[C"), kRefused},
      // The other paths of a text into libemf2svg's document: SMALLTEXTOUT
      // and glyph numbers turned into the font's characters.
      {"an 8-bit short text that brings a rectangle", "emf", EmfOfSmallText(kRectangleMarkup, true), kRefused},
      {"a UTF-16 short text that brings a chain of patterns", "emf", EmfOfSmallText(PatternChainMarkup(), false),
       kRefused},
      {"a glyph-number text that brings a rectangle", "emf", EmfOfGlyphText(kRectangleMarkup), kRefused},
      {"a glyph-number text that brings a chain of patterns", "emf", EmfOfGlyphText(PatternChainMarkup()), kRefused},
      // Its numbers read "]]>", its characters do not.
      {"a glyph-number text of Buzz[1]", "emf", EmfOfGlyphText("Buzz[1]"), kDrawn},
      // libemf2svg reverses the text of a font it cannot read through a null
      // pointer.
      {"a right-to-left glyph-number text in a face of no valid UTF-16", "emf",
       EmfOfGlyphText("Buzz", u"A\xDC00", 177), kRefused},
      {"an AlphaBlend", "emf", EmfOfAlphaBlend(), kDrawn},
      // The names end their attribute; what follows is of libemf2svg's kind.
      {"a face name with quotes and markup", "emf", EmfOfText("Text", "\"/><ellipse/><text font-style=\""), kRefused},
      {"a face name with quotes", "emf", EmfOfText("Text", "Arial\" font-style=\"italic"), kRefused},

      {"a font 32767 high", "wmf", Wmf([](TWmfWriter& wmf) { wmf.Text(20, 20, "Text", 32767, kBlack); }), kDrawn},
      // Drawn by FreeType in the font's character set, not by libwmf.
      {"a font 32767 high of Windows-1252 text", "wmf",
       Wmf([](TWmfWriter& wmf) { wmf.Text(20, 20, "T\xE4xt", 32767, kBlack); }), kDrawn},
      {"a pen 32767 wide", "wmf",
       Wmf([](TWmfWriter& wmf) {
         wmf.Pen(kRed, 32767).Brush(kRed).Rectangle(10, 10, 100, 100).Polyline({{0, 0}, {800, 600}});
         wmf.DeleteObjects();
       }),
       kDrawn},
      {"a viewport 32767 times the window", "wmf",
       Wmf([](TWmfWriter& wmf) {
         wmf.Record(0x020C, {1, 1});  // SETWINDOWEXT
         wmf.Record(0x020E, {32767, 32767});  // SETVIEWPORTEXT
         wmf.Pen(kRed, 2).Brush(kRed).Ellipse(0, 0, 1, 1).DeleteObjects();
         wmf.Text(0, 0, "T\xE4xt", 1, kBlack);
       }),
       kDrawn},
      {"coordinates at the ends of 16 bits", "wmf",
       Wmf([](TWmfWriter& wmf) {
         wmf.Pen(kRed).Brush(kRed).Rectangle(-32768, -32768, 32767, 10).Ellipse(-32768, -32768, 32767, 32767);
         wmf.Polyline({{-32768, 20}, {32767, 500}}).DeleteObjects();
       }),
       kDrawn},
      // libwmf refuses it.
      {"a window of no extent", "wmf",
       Wmf([](TWmfWriter& wmf) {
         wmf.Record(0x020C, {0, 0});
         wmf.Pen(kRed).Brush(kRed).Rectangle(10, 10, 100, 100).DeleteObjects();
       }),
       kRefused},
      // Its ellipse reaches twenty thousand times libwmf's bounds beyond
      // them: the raster layer walked it for minutes.
      {"an arc from the lowest 16-bit coordinate", "wmf", WmfOfEllipsePart(0x0817), kTooCostly},
      {"a pie from the lowest 16-bit coordinate", "wmf", WmfOfEllipsePart(0x081A), kTooCostly},
      {"a chord from the lowest 16-bit coordinate", "wmf", WmfOfEllipsePart(0x0830), kTooCostly},
  };
  const struct {
    const char* Name;
    std::vector<std::string> Arguments;
    std::string Head;
  } sizes[] = {
      {"as a thumbnail", {"120", "90", "fit"}, "800 600 120 90"},
      {"at its own size", {"0", "0", "fit"}, "800 600 800 600"},
  };
  TTempFolder folder;
  for (const auto& c : cases) {
    for (const auto& size : sizes) {
      SCOPED_TRACE(std::string(c.Kind) + " of " + c.Name + " " + size.Name);
      std::vector<std::string> arguments = {c.Kind};
      arguments.insert(arguments.end(), size.Arguments.begin(), size.Arguments.end());
      const THelperEnd end = RunHelper(arguments, c.Bytes, folder);
      EXPECT_TRUE(end.Exited) << "ended by signal " << end.Code << ": " << end.Errors;
      if (!end.Exited) continue;
      // A sanitized helper's crash (a stack overflow, a read through a null
      // pointer) ends it with the sanitizer's exit code, which is the
      // refusal's.
      EXPECT_EQ(end.Errors.find("ERROR: AddressSanitizer"), std::string::npos) << end.Errors;
      EXPECT_EQ(end.Code, c.Exit) << end.Errors;
      if (c.Exit == kDrawn && end.Code == kDrawn) {
        EXPECT_EQ(end.Head, size.Head);
        const std::size_t pixels = size.Head == sizes[0].Head ? 120 * 90 : 800 * 600;
        EXPECT_EQ(end.Length, size.Head.size() + 1 + pixels * 4);
        if (c.GroundOnly) {
          EXPECT_TRUE(AllOf(end.Pixels, kTeal)) << "the picture is not its ground alone";
        }
      }
    }
  }
}

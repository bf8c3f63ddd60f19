// The reader against every case of the public GIF test suite: frames,
// logical screen size, loop count, buffer size, comments and delays as the
// model holds them, compared with each case's .conf. Where this reader
// deliberately differs from what the suite expects, the difference is
// listed below with its reason, and the test pins our value.

#include "pictures/GIFImage.h"

#include "framework/vcl/MemoryStream.h"
#include "framework/vcl/OwnedObject.h"
#include "GIFTestSuite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace GifTestSuite;

// What the model says about a file, in the .conf's terms.
struct TFacts {
  std::string Error;  // the load's error, "" when it loaded
  std::string Frames;  // frame count
  std::string Width, Height;
  std::string LoopCount;  // "0" without loop extension, "infinite" for 0
  std::string BufferSize;
  std::string Comment;  // all comment lines of all frames, joined
  std::string Delays;   // delays of the frames, comma separated ("-" for none)
};

TFacts ReadFacts(const std::string& bytes) {
  TFacts facts;
  TGIFImage gif;
  TOwnedObject<TMemoryStream> stream(NewObject<TMemoryStream>());
  stream->WriteBuffer(bytes.data(), std::int64_t(bytes.size()));
  stream->SetPosition(0);
  try {
    gif.LoadFromStream(stream.get());
  } catch (const Exception& e) {
    facts.Error = e.Message();
  }
  facts.Frames = std::to_string(gif.Count());
  facts.Width = std::to_string(gif.Width());
  facts.Height = std::to_string(gif.Height());
  facts.LoopCount = "0";
  bool loopSeen = false;
  std::string comment;
  for (int i = 0; i < gif.Count(); ++i) {
    const TGIFSubImage* frame = gif.Frame(i);
    for (int e = 0; e < frame->Extensions()->Count(); ++e) {
      const TGIFExtension* extension = frame->Extensions()->Extensions(e);
      if (auto* loop = dynamic_cast<const TGIFAppExtNSLoop*>(extension); loop != nullptr && !loopSeen) {
        loopSeen = true;
        facts.LoopCount = loop->Loops() == 0 ? "infinite" : std::to_string(loop->Loops());
        if (loop->BufferSize() != 0)
          facts.BufferSize = std::to_string(loop->BufferSize());
      }
      if (auto* text = dynamic_cast<const TGIFCommentExtension*>(extension))
        for (const std::string& line : text->Comment())
          comment += line;
    }
    if (i > 0)
      facts.Delays += ",";
    facts.Delays += frame->GraphicControlExtension() != nullptr
                        ? std::to_string(frame->GraphicControlExtension()->Delay())
                        : std::string("-");
  }
  facts.Comment = ConfText(comment);
  return facts;
}

// The .conf's values in the same terms.
TFacts ExpectedFacts(const TCase& c) {
  TFacts facts;
  facts.Frames = std::to_string(c.Frames.size());
  facts.Width = std::to_string(c.Width);
  facts.Height = std::to_string(c.Height);
  facts.LoopCount = c.LoopCount;
  facts.BufferSize = c.BufferSize;
  facts.Comment = c.Comment;
  for (std::size_t i = 0; i < c.Frames.size(); ++i) {
    if (i > 0)
      facts.Delays += ",";
    facts.Delays += c.Frames[i].Delay < 0 ? std::string("-") : std::to_string(c.Frames[i].Delay);
  }
  return facts;
}

struct TDifference {
  const char* Case;
  const char* Field;
  const char* Ours;
  const char* Reason;
};

// Where the model deliberately holds something else than the suite's player
// shows. Every entry is checked: our value must stay what is listed.
const TDifference kDifferences[] = {
    // The suite counts the pictures a player shows; the model holds the image
    // blocks of the file. Blocks without delay between them make one shown
    // frame, and a background block before the animation is a frame here.
    {"animation-multi-image", "Frames", "7", "image blocks without delay between the shown frames"},
    {"animation-multi-image", "Delays", "50,-,50,-,50,-,50", "delays of the image blocks"},
    {"animation-multi-image-explicit-zero-delay", "Frames", "7", "image blocks with delay 0 between the shown frames"},
    {"animation-multi-image-explicit-zero-delay", "Delays", "50,0,50,0,50,0,50", "delays of the image blocks"},
    {"dispose-restore-previous", "Frames", "5", "a background block before the four shown frames"},
    {"dispose-restore-previous", "Delays", "-,50,50,50,50", "the background block has no graphic control"},
    {"high-color", "Frames", "4", "four image blocks of 256 colours tile one shown picture"},
    {"images-combine", "Frames", "4", "four image blocks combine into one shown picture"},
    {"images-overlap", "Frames", "2", "two image blocks make one shown picture"},
    {"no-data", "Frames", "0", "no image block; the suite shows the background as a frame"},
    // Files the tolerant reader loads and the suite rejects: its decoder does
    // not check codes beyond the table or colours beyond the colour table,
    // and a plain text block is kept like any other extension.
    {"invalid-code", "Frames", "1", "codes beyond the table decode as the last string"},
    {"invalid-colors", "Frames", "1", "indexes beyond the colour table are kept"},
    {"plain-text", "Frames", "1", "the image after the plain text block is an ordinary frame"},
    // Files whose frame data is broken where the reader needs it.
    {"image-zero-width", "Error", "Invalid GIF data",
     "the image has no data: the trailer is read as a code size of 59 bits, beyond the 12 of GIF codes"},
    {"image-zero-height", "Error", "Premature end of data", "the file ends inside the local colour table"},
    {"image-zero-size", "Error", "Premature end of data", "the file ends inside the local colour table"},
    {"overflow-codes", "Error", "Invalid GIF data", "a code size of 12 bits would give 13-bit codes"},
    {"overflow-codes-max", "Error", "Invalid GIF data", "a code size of 12 bits would give 13-bit codes"},
    // Without loop extension the model says 0; players loop GIF87a
    // animations of their own accord.
    {"gif87a-animation", "LoopCount", "0", "GIF87a has no loop extension"},
    // An extension label the model has no class for fails the load.
    {"unknown-extension", "Error", "Unknown extension type", "unregistered extension labels are an error"},
};

std::string Field(const TFacts& facts, const std::string& field) {
  if (field == "Error") return facts.Error;
  if (field == "Frames") return facts.Frames;
  if (field == "Width") return facts.Width;
  if (field == "Height") return facts.Height;
  if (field == "LoopCount") return facts.LoopCount;
  if (field == "BufferSize") return facts.BufferSize;
  if (field == "Comment") return facts.Comment;
  if (field == "Delays") return facts.Delays;
  ADD_FAILURE() << "no field " << field;
  return "";
}

TEST(GIFImageSuite, ReaderFactsMatchEveryCase) {
  SKIP_WITHOUT_GIF_TEST_SUITE();
  const std::vector<std::string> names = CaseNames();
  ASSERT_FALSE(names.empty());
  std::map<std::pair<std::string, std::string>, const TDifference*> differences;
  std::map<std::string, int> used;
  for (const TDifference& d : kDifferences)
    differences[{d.Case, d.Field}] = &d;

  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const TCase c = ReadCase(name);
    const TFacts ours = ReadFacts(ReadFile(Folder() / c.Input));
    const TFacts expected = ExpectedFacts(c);
    for (const char* field : {"Error", "Frames", "Width", "Height", "LoopCount", "BufferSize", "Comment", "Delays"}) {
      std::string want = Field(expected, field);
      // The suite rejects a file by listing no frames; the model loads what
      // it can and raises only for the errors of its reader.
      if (std::string(field) == "Error")
        want = "";
      if (const auto it = differences.find({name, field}); it != differences.end()) {
        want = it->second->Ours;
        ++used[name + "/" + field];
      } else if (std::string(field) == "Delays" && (c.Frames.empty() || c.Frames.front().Delay < 0)) {
        // The .conf gives no delays for still pictures and rejected files.
        continue;
      } else if (!ours.Error.empty() && std::string(field) != "Error") {
        // A failed load is checked through its listed error.
        continue;
      }
      EXPECT_EQ(Field(ours, field), want) << field;
    }
  }
  for (const TDifference& d : kDifferences)
    EXPECT_EQ(used[std::string(d.Case) + "/" + d.Field], 1) << "unused difference " << d.Case << " " << d.Field;
}

}  // namespace

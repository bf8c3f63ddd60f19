/*
 * Decides when to look for a program update, compares version numbers and stores the result
 * between runs. Start leads to Check, which either starts a new query or reports an update already
 * known from an earlier one. The reply's text goes to ReplyReceived, which records the outcome and
 * the date in the properties; IsDue measures the next interval from that date.
 */
#include "views/update/AutoUpdate.h"

#include "framework/OrvStream.h"
#include "platform/StringConv.h"

#include <charconv>
#include <cmath>
#include <exception>

// Shared by every instance; while it is set, it replaces the system date in TodayDate.
std::function<TDateTime()> TAutoUpdate::TodaySource;

namespace {

// The next part of a version and the rest behind it; false when the part
// is empty or no integer.
bool NextVersionPart(std::string& rest, std::int32_t& value) {
  std::string part;
  const std::size_t dot = rest.find('.');
  if (dot != std::string::npos) {
    part = rest.substr(0, dot);
    rest.erase(0, dot + 1);
  } else {
    // Only the last part is cut at a space, so "1 beta" counts as 1.
    part = rest.substr(0, rest.find(' '));
    rest.clear();
  }
  value = 0;
  if (part.empty()) return false;
  const char* first = part.data();
  const char* last = part.data() + part.size();
  // from_chars does not accept a leading plus sign.
  if (*first == '+') ++first;
  std::int32_t parsed = 0;
  const auto [end, error] = std::from_chars(first, last, parsed);
  // The whole part must be digits with an optional sign: "1a" stops before the end and fails.
  if (error != std::errc() || end != last || first == last) return false;
  value = parsed;
  return true;
}

}  // namespace

// --- TAutoUpdateProperties ---

bool TAutoUpdateProperties::SaveToOrvStream(TOrvStream* stream) {
  try {
    if (!Inherited::SaveToOrvStream(stream)) return false;
    // Three sub-chunks, which LoadFromOrvStream opens and reads in the same order.
    stream->BeginWriteSubChunk();
    stream->WriteInteger(CheckInterval);
    stream->WriteBoolean(AutoCheck);
    stream->EndWriteSubChunk();
    stream->BeginWriteSubChunk();
    stream->WriteDouble(LastCheck);
    stream->EndWriteSubChunk();
    stream->BeginWriteSubChunk();
    stream->WriteBoolean(UpdateAvailable);
    stream->EndWriteSubChunk();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TAutoUpdateProperties::LoadFromOrvStream(TOrvStream* stream) {
  try {
    if (!Inherited::LoadFromOrvStream(stream)) return false;
    stream->BeginReadSubChunk();
    const std::int32_t interval = stream->GetInteger();
    const bool autoCheck = stream->GetBoolean();
    stream->EndReadSubChunk();
    stream->BeginReadSubChunk();
    const double lastCheck = stream->GetDouble();
    stream->EndReadSubChunk();
    stream->BeginReadSubChunk();
    const bool available = stream->GetBoolean();
    stream->EndReadSubChunk();
    // Assigned only after everything was read, so a stream that breaks off leaves these four
    // fields as they were.
    CheckInterval = interval;
    AutoCheck = autoCheck;
    // A date that is no number would make every check due or none.
    LastCheck = std::isfinite(lastCheck) ? lastCheck : -1.0;
    UpdateAvailable = available;
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// --- versions ---

int CompareVersions(const std::string& a, const std::string& b) {
  std::string restA = a;
  std::string restB = b;
  for (;;) {
    std::int32_t partA = 0;
    std::int32_t partB = 0;
    const bool okA = NextVersionPart(restA, partA);
    const bool okB = NextVersionPart(restB, partB);
    if (!okA && !okB) return 0;
    // Taken in 64 bits, as two 32-bit parts can differ by more than an int holds; such a result
    // shrinks to 1 or -1.
    const std::int64_t difference = std::int64_t(partA) - std::int64_t(partB);
    if (difference != 0) return difference > 0 ? (difference > INT32_MAX ? 1 : int(difference))
                                               : (difference < INT32_MIN ? -1 : int(difference));
  }
}

std::string VersionOfAnswer(const std::string& answer) {
  std::size_t start = 0;
  while (start <= answer.size()) {
    // CR LF yields an extra empty line in between, which has no '=' and is passed over.
    std::size_t end = answer.find_first_of("\r\n", start);
    if (end == std::string::npos) end = answer.size();
    const std::string line = answer.substr(start, end - start);
    const std::size_t equals = line.find('=');
    if (equals != std::string::npos && SameText(line.substr(0, equals), "version")) return line.substr(equals + 1);
    start = end + 1;
  }
  return {};
}

// --- TAutoUpdate ---

TAutoUpdate::TAutoUpdate(TAutoUpdateProperties* properties) : FProperties(properties) {}

TAutoUpdate::~TAutoUpdate() = default;

TDateTime TAutoUpdate::TodayDate() { return TodaySource ? TodaySource() : Today(); }

bool TAutoUpdate::IsDue() {
  if (FProperties == nullptr) return false;
  // -1.0 means no check so far; loading also puts it in place of a date that is not finite.
  if (FProperties->LastCheck == -1.0) return true;
  const TDateTime today = TodayDate();
  // A last check in the future, as after the clock was set back, would otherwise hold off checks
  // until that date. With an interval of 7 and a last check on day 100, day 106 is not due and day
  // 107 is.
  if (FProperties->LastCheck > today) return true;
  return today - FProperties->LastCheck >= FProperties->CheckInterval;
}

bool TAutoUpdate::AskUser() { return true; }

void TAutoUpdate::ReplyReceived(const std::string& text) {
  // An empty reply leaves LastCheck untouched, so the check stays due.
  if (text.empty() || FProperties == nullptr) return;
  FProperties->UpdateAvailable = IsNewer(text);
  FProperties->LastCheck = TodayDate();
  if (FProperties->UpdateAvailable) {
    DoUpdateAvailable();
    if (AskUser()) OpenUpdatePage();
  }
}

void TAutoUpdate::Start(bool forced, bool showAlways) {
  FForced = forced;
  FShowAlways = showAlways;
  // With AutoCheck off and no force, even an update already known is not reported.
  if (forced || (FProperties != nullptr && FProperties->AutoCheck)) Check();
}

void TAutoUpdate::Check() {
  // FForced comes from the latest Start and bypasses the interval.
  if (FForced || IsDue())
    StartCheck();
  else if (FProperties != nullptr && FProperties->UpdateAvailable)
    DoUpdateAvailable();
}

void TAutoUpdate::DoUpdateAvailable() {
  if (OnUpdateAvailable) OnUpdateAvailable();
}

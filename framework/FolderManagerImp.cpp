/*
 * Keeps, per named context, the folders a dialog last used, and turns that memory into one text
 * and back. PrepareFolderDialog reads a context into the dialog; StoreFolderDialog makes the
 * context current and lets the dialog call back through SetLastFolder and AddRecentFolders, which
 * write to the current context. Those callbacks and LoadFromString both go through PutFolders, so
 * order, uniqueness and limits of the lists are decided in one place. Saving escapes each name
 * before joining; loading splits first and unescapes afterwards.
 */
#include "framework/FolderManagerImp.h"

#include "framework/FilenameTools.h"
#include "platform/StringConv.h"

#include <algorithm>

namespace {

// A byte that separates parts of the state text needs a case in both EscapeName and UnescapeName,
// or a name holding it would be split on loading.
constexpr char ContextSeparator = '\x08';
constexpr char FieldSeparator = '\t';
constexpr char Escape = '\x1B';
const std::string LineBreak = "\r\n";

// Lines end in CR LF, CR or LF; a line end at the very end adds no empty line.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.push_back(text.substr(start, i - start));
    // CR LF counts as one line end: "a", CR LF, LF, "b" gives "a", "" and "b".
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += LineBreak;
    text += lines[i];
  }
  return text;
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  // Runs one step past the end so that the last part is stored too: "a" TAB gives "a" and "", and
  // an empty text gives one empty part.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == separator) {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

std::string EscapeName(const std::string& name) {
  std::string out;
  out.reserve(name.size());
  for (char c : name) {
    switch (c) {
      case ContextSeparator: out += {Escape, 'b'}; break;
      case FieldSeparator: out += {Escape, 't'}; break;
      case '\n': out += {Escape, 'n'}; break;
      case '\r': out += {Escape, 'r'}; break;
      case Escape: out += {Escape, 'e'}; break;
      default: out += c;
    }
  }
  return out;
}

std::string UnescapeName(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == Escape && i + 1 < text.size()) {
      switch (text[i + 1]) {
        case 'b': c = ContextSeparator; break;
        case 't': c = FieldSeparator; break;
        case 'n': c = '\n'; break;
        case 'r': c = '\r'; break;
        case 'e': c = Escape; break;
        // Only the ESC is consumed here, so the next character is examined afresh: ESC ESC b
        // becomes ESC followed by BS.
        default: out += c; continue;  // not an escape: keep both characters
      }
      ++i;
    }
    out += c;
  }
  return out;
}

std::string EscapeLines(const std::vector<std::string>& lines) {
  std::vector<std::string> escaped;
  escaped.reserve(lines.size());
  for (const auto& line : lines) escaped.push_back(EscapeName(line));
  return JoinLines(escaped);
}

// Splitting comes first, since an unescaped LF inside a name would otherwise count as a line end.
std::vector<std::string> UnescapeLines(const std::string& text) {
  std::vector<std::string> lines = SplitLines(text);
  for (auto& line : lines) line = UnescapeName(line);
  return lines;
}

// Puts the lines on top of list, the first line topmost: each moves up when
// already listed (letter case ignored, the new spelling kept); the list is cut
// to limit after every insertion. Empty lines name no folder and are skipped.
void PutFolders(std::vector<std::string>& list, const std::vector<std::string>& lines, std::size_t limit) {
  // Goes from the last line to the first because each is inserted at the front: A, B put into a
  // list holding C gives A, B, C.
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    if (line->empty()) continue;
    auto same = std::find_if(list.begin(), list.end(),
                             [&](const std::string& folder) { return AnsiSameText(folder, *line); });
    // Removing the old entry before inserting keeps the length, so moving a folder up in a full
    // list pushes no other one out.
    if (same != list.end()) list.erase(same);
    list.insert(list.begin(), *line);
    if (list.size() > limit) list.resize(limit);
  }
}

}  // namespace

TRecentListItem* TFolderManager::GetContext(const std::string& name) {
  for (auto& context : FContexts)
    if (context->Name == name) return context.get();
  // Each context is allocated on its own, so growth of the vector leaves FCurrent and returned
  // pointers valid.
  FContexts.push_back(std::make_unique<TRecentListItem>());
  FContexts.back()->Name = name;
  return FContexts.back().get();
}

TRecentListItem* TFolderManager::ContextFor(IFolderDialog* dialog, const std::string& contextName) {
  return GetContext(contextName.empty() ? dialog->GetContextName() : contextName);
}

void TFolderManager::PrepareFolderDialog(IFolderDialog* dialog, const std::string& defaultFolder,
                                         const std::string& contextName) {
  if (!dialog) return;
  TRecentListItem* context = ContextFor(dialog, contextName);
  const std::string& start = context->LastFolders.empty() ? defaultFolder : context->LastFolders.front();
  dialog->SetFolders(JoinLines(context->RecentFolders), RemoveBackslash(start));
}

void TFolderManager::StoreFolderDialog(IFolderDialog* dialog, const std::string& contextName) {
  if (!dialog) return;
  // Must be set before ReportFolders, whose callbacks write to FCurrent. It stays set afterwards.
  FCurrent = ContextFor(dialog, contextName);
  IPtr<IFolderHistory> history(static_cast<IFolderHistory*>(this));  // alive while the dialog reports
  // The dialog gets a joined copy of the list, so its callbacks may change RecentFolders while it
  // still reads the text.
  dialog->ReportFolders(history.get(), JoinLines(FCurrent->RecentFolders));
}

void TFolderManager::SetLastFolder(const std::string& folders) {
  if (FCurrent) PutFolders(FCurrent->LastFolders, SplitLines(folders), LastFolderLimit);
}

void TFolderManager::AddRecentFolders(const std::string& folders) {
  if (FCurrent) PutFolders(FCurrent->RecentFolders, SplitLines(folders), RecentFolderLimit);
}

std::string TFolderManager::SaveToString() {
  std::string state;
  for (std::size_t i = 0; i < FContexts.size(); ++i) {
    const TRecentListItem& context = *FContexts[i];
    if (i > 0) state += ContextSeparator;
    state += EscapeName(context.Name);
    state += FieldSeparator;
    state += EscapeLines(context.LastFolders);
    state += FieldSeparator;
    state += EscapeLines(context.RecentFolders);
  }
  return state;
}

void TFolderManager::LoadFromString(const std::string& state) {
  // Cleared together with the contexts, which own the object it points to.
  FCurrent = nullptr;
  FContexts.clear();
  // Split would answer one empty part here, which would become a context without a name.
  if (state.empty()) return;
  for (const std::string& text : Split(state, ContextSeparator)) {
    std::vector<std::string> fields = Split(text, FieldSeparator);
    // Missing fields become empty and extra ones are ignored: "Open" alone loads as a context with
    // two empty lists.
    fields.resize(std::max<std::size_t>(fields.size(), 3));
    auto context = std::make_unique<TRecentListItem>();
    context->Name = UnescapeName(fields[0]);
    PutFolders(context->LastFolders, UnescapeLines(fields[1]), LastFolderLimit);
    PutFolders(context->RecentFolders, UnescapeLines(fields[2]), RecentFolderLimit);
    FContexts.push_back(std::move(context));
  }
}

/*
 * Supplies the placeholders that a text can contain, such as a capture date, a file name or a
 * document title. The variable classes follow one pattern: GetNames extends the inherited names,
 * GetRequiredInterfaces adds the interface the value is read from, and Evaluate looks that
 * interface up in the context and writes a string, usually an empty one when the source is
 * missing. RegisterTextVariables puts one object of each listed class into the IVariableList and
 * keeps a second reference, which FinalizeTextVariables needs to take the same objects out again.
 * The text variable is the one that starts a replacement of its own, so a per-thread list of texts
 * in progress stops it from expanding itself endlessly.
 */
#include "slideshow/TextVariables.h"

#include "framework/AfterInitializationInt.h"
#include "framework/CustomTree.h"
#include "framework/DateTimeTools.h"
#include "framework/FileNameInt.h"
#include "framework/FilenameTools.h"
#include "framework/GlobalPaths.h"
#include "framework/InterfaceFactoryTools.h"
#include "framework/Localizer.h"
#include "framework/StringTools.h"
#include "pictures/ExifMetaData.h"
#include "pictures/ExifTags.h"
#include "pictures/IPTCdata.h"
#include "pictures/MetaDataTexts.h"
#include "platform/StringConv.h"
#include "slideshow/SlideShowObjectInterfaces.h"
#include "slideshow/TextInterfaces.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

#include <sys/stat.h>

namespace {

// The trailing blank belongs to the text: the company name is appended to it without a separator,
// so a translation has to end in a blank as well.
constexpr TResourceString SCreatedWith{"TextVariables.SCreatedWith", "Erstellt mit "};

// Changes the list it is given and returns that same list, so inherited names stay in front. The
// list must be one the caller may alter; adding to a shared list would make it grow with each
// query.
IPtr<IStringList> WithTextVariableNames(IPtr<IStringList> names, std::initializer_list<const char*> added) {
  for (const char* name : added) names->Add(name);
  return names;
}

IPtr<IGUIDList> WithRequiredInterface(IPtr<IGUIDList> list, const TGUID& iid) {
  list->Add(iid);
  return list;
}

// The objects whose text the text variable is replacing in this thread.
thread_local std::vector<IInterface*> TextsBeingReplaced;

// Compares plain addresses. The caller has to pass the pointer obtained with Query<IInterface>,
// because one object can have a different address for each of its interfaces and would otherwise
// not be recognised.
bool IsTextBeingReplaced(IInterface* identity) {
  return std::find(TextsBeingReplaced.begin(), TextsBeingReplaced.end(), identity) != TextsBeingReplaced.end();
}

// Marks a text as being replaced for as long as the guard lives, also when the replacement ends
// with an exception. The destructor removes the last entry without looking at it, so guards have
// to be local variables that end in the reverse order of their creation. The entries hold no
// reference; the caller keeps the object alive.
class TTextReplacementGuard {
public:
  explicit TTextReplacementGuard(IInterface* identity) { TextsBeingReplaced.push_back(identity); }
  ~TTextReplacementGuard() { TextsBeingReplaced.pop_back(); }
  // A copy would remove a second entry for a single push.
  TTextReplacementGuard(const TTextReplacementGuard&) = delete;
  TTextReplacementGuard& operator=(const TTextReplacementGuard&) = delete;
};

// The tag name a variable stands for: its name without the leading "EXIF"
// or "IPTC".
std::string TagNameOfVariable(const std::string& name) { return name.size() > 4 ? name.substr(4) : std::string(); }

}  // namespace

// ---------------------------------------------------------------------------
// The object itself

IPtr<IStringList> TITextVariable::GetNames(IInterfaceList* context) {
  return WithTextVariableNames(Inherited::GetNames(context), {"text"});
}

IPtr<IGUIDList> TITextVariable::GetRequiredInterfaces() {
  return WithRequiredInterface(Inherited::GetRequiredInterfaces(), IIDOf<IText>());
}

// Takes the variable out of play while its own text is being expanded. Take a text made of "A" and
// the placeholder for "text": Evaluate marks the text, the inner replacement finds the placeholder
// unavailable and leaves it, and the result is "A" plus the unexpanded placeholder instead of an
// endless recursion.
bool TITextVariable::IsAvailable(const std::string& name, IInterfaceList* context) {
  if (!Inherited::IsAvailable(name, context)) return false;
  // Inside its own replacement the text's placeholder stays as written; the
  // replacement around it expands that once more and stops.
  IPtr<IText> text = FindContextInterface<IText>(context);
  // Without a text in the context the inherited answer stands, and Evaluate then delivers an empty
  // string.
  return !text || !IsTextBeingReplaced(Query<IInterface>(text).get());
}

// Expands the text with the same context that was passed in, so other variables inside it refer to
// the same objects as the text itself.
void TITextVariable::Evaluate(const std::string& /*name*/, IInterfaceList* context, std::string& value) {
  value.clear();
  IPtr<IText> text = FindContextInterface<IText>(context);
  if (!text) return;
  const std::string raw = text->GetText();
  IPtr<IVariableList> variables = TryCreateInterface<IVariableList>();
  if (!variables) {
    // With no variable list nothing can be expanded, so the text is delivered with its
    // placeholders as written.
    value = raw;
    return;
  }
  // Has to exist before ReplaceVariables starts and until it returns, since IsAvailable is asked
  // in between.
  TTextReplacementGuard guard(Query<IInterface>(text).get());
  ReplaceVariables(variables.get(), raw, context, value, true);
}

IPtr<IStringList> TIKeywordsVariable::GetNames(IInterfaceList* context) {
  // The English and the German word are equal aliases: Evaluate ignores which of them was used.
  // The same holds for the other name pairs below.
  return WithTextVariableNames(Inherited::GetNames(context), {"keywords", "stichworte"});
}

IPtr<IGUIDList> TIKeywordsVariable::GetRequiredInterfaces() {
  return WithRequiredInterface(Inherited::GetRequiredInterfaces(), IIDOf<IKeywords>());
}

// Assigns in both cases, so a value left over from an earlier call does not survive when the
// context has no keywords.
void TIKeywordsVariable::Evaluate(const std::string& /*name*/, IInterfaceList* context, std::string& value) {
  IPtr<IKeywords> keywords = FindContextInterface<IKeywords>(context);
  value = keywords ? keywords->GetKeywords() : std::string();
}

IPtr<IStringList> TTreeItemPathVariable::GetNames(IInterfaceList* context) {
  return WithTextVariableNames(Inherited::GetNames(context), {"position"});
}

IPtr<IGUIDList> TTreeItemPathVariable::GetRequiredInterfaces() {
  return WithRequiredInterface(Inherited::GetRequiredInterfaces(), IIDOf<ITreeItem>());
}

void TTreeItemPathVariable::Evaluate(const std::string& /*name*/, IInterfaceList* context, std::string& value) {
  IPtr<ITreeItem> item = FindContextInterface<ITreeItem>(context);
  // The path is asked of the class object of TTreeImplement, so no tree instance has to be found;
  // the item alone is enough.
  value = item ? ClassOf<TTreeImplement>()->GetItemPath(item.get()) : std::string();
}

// ---------------------------------------------------------------------------
// Metadata

IPtr<IGUIDList> TExifVariable::GetRequiredInterfaces() {
  // Asks only that a metadata object is present. Whether it holds anything is decided later, in
  // FindMetaData.
  return WithRequiredInterface(Inherited::GetRequiredInterfaces(), IIDOf<IMetaData>());
}

// Turns "no metadata object" and "object without metadata" into the same null result, so the
// Evaluate methods need a single test. The IPTC and the image comment variables go through here
// too.
IPtr<IMetaData> TExifVariable::FindMetaData(IInterfaceList* context) {
  IPtr<IMetaData> metaData = FindContextInterface<IMetaData>(context);
  return metaData && metaData->HasMetaData() ? metaData : IPtr<IMetaData>();
}

namespace {
// The capture moment as stored, as the "Exif" list shows it for DateTime
// (with the time also at midnight); empty when it is no valid moment.
std::string ExifCaptureStamp(IMetaData* metaData) {
  if (metaData == nullptr) return std::string();
  std::string stamp = metaData->GetValue(SMetaExif, "DateTimeOriginal");
  // DateTime steps in only when DateTimeOriginal is empty. An original stamp that is present but
  // invalid is not replaced; it leads to an empty result below.
  if (stamp.empty()) stamp = metaData->GetValue(SMetaExif, "DateTime");
  TDateTime moment = 0;
  // The conversion serves as a check here and the moment is dropped. The stored text is returned,
  // because the parts are cut out of it by position.
  return ExifDateToDateTime(stamp, moment) ? stamp : std::string();
}
}  // namespace

// Shared by the year to second variables, which differ in their names and in the range they cut
// out. With a start of 5 and a length of 2, "2021:07:04 15:30:09" gives "07"; the leading zero
// stays.
void TExifCapturePartVariable::Evaluate(const std::string& /*name*/, IInterfaceList* context, std::string& value) {
  // The temporary smart pointer lives until the end of this statement, so the raw pointer stays
  // valid during the call.
  const std::string stamp = ExifCaptureStamp(FindMetaData(context).get());
  // The empty stamp needs its own branch: substr throws when the start lies beyond the end of the
  // string.
  value = stamp.empty() ? std::string() : stamp.substr(PartStart(), PartLength());
}

IPtr<IStringList> TExifCaptureYearVariable::GetNames(IInterfaceList* context) {
  return WithTextVariableNames(Inherited::GetNames(context), {"captureyear", "aufnahmejahr"});
}

IPtr<IStringList> TExifCaptureMonthVariable::GetNames(IInterfaceList* context) {
  return WithTextVariableNames(Inherited::GetNames(context), {"capturemonth", "aufnahmemonat"});
}

IPtr<IStringList> TExifCaptureDayVariable::GetNames(IInterfaceList* context) {
  return WithTextVariableNames(Inherited::GetNames(context), {"captureday", "aufnahmetag"});
}

IPtr<IStringList> TExifCaptureHourVariable::GetNames(IInterfaceList* context) {
  return WithTextVariableNames(Inherited::GetNames(context), {"capturehour", "aufnahmestunde"});
}

IPtr<IStringList> TExifCaptureMinuteVariable::GetNames(IInterfaceList* context) {
  return WithTextVariableNames(Inherited::GetNames(context), {"captureminute", "aufnahmeminute"});
}

IPtr<IStringList> TExifCaptureSecondVariable::GetNames(IInterfaceList* context) {
  return WithTextVariableNames(Inherited::GetNames(context), {"capturesecond", "aufnahmesekunde"});
}

namespace {
// The stored DateTimeOriginal as a moment; false when there is none or it is
// no valid date and time.
bool ExifOriginalMoment(IMetaData* metaData, TDateTime& moment) {
  // The null test must come first, as it keeps GetValue from being called without an object.
  // Unlike ExifCaptureStamp there is no fallback to DateTime, so a picture with only that tag has
  // a capture year but no capture date. The moment may be used only after a true result.
  return metaData != nullptr && ExifDateToDateTime(metaData->GetValue(SMetaExif, "DateTimeOriginal"), moment);
}
}  // namespace

IPtr<IStringList> TExifCaptureDateVariable::GetNames(IInterfaceList* context) {
  return WithTextVariableNames(Inherited::GetNames(context), {"capturedate", "aufnahmedatum"});
}

void TExifCaptureDateVariable::Evaluate(const std::string& /*name*/, IInterfaceList* context, std::string& value) {
  TDateTime moment = 0;
  // The condition fills the moment before DateToStr reads it. The date is formatted anew from the
  // moment, not cut from the stored stamp.
  value = ExifOriginalMoment(FindMetaData(context).get(), moment) ? DateToStr(moment) : std::string();
}

IPtr<IStringList> TExifCaptureTimeVariable::GetNames(IInterfaceList* context) {
  return WithTextVariableNames(Inherited::GetNames(context), {"capturetime", "aufnahmeuhrzeit"});
}

void TExifCaptureTimeVariable::Evaluate(const std::string& /*name*/, IInterfaceList* context, std::string& value) {
  TDateTime moment = 0;
  value = ExifOriginalMoment(FindMetaData(context).get(), moment) ? TimeToStr(moment) : std::string();
}

IPtr<IStringList> TExifCommentVariable::GetNames(IInterfaceList* context) {
  return WithTextVariableNames(Inherited::GetNames(context), {"exifcomment", "exifkommentar"});
}

void TExifCommentVariable::Evaluate(const std::string& /*name*/, IInterfaceList* context, std::string& value) {
  value.clear();
  IPtr<IMetaData> metaData = FindMetaData(context);
  if (!metaData) return;
  // "Comments" has precedence; "UserComment" is read only when the first one is empty.
  value = metaData->GetValue(SMetaExif, "Comments");
  if (value.empty()) value = metaData->GetValue(SMetaExif, "UserComment");
}

IPtr<IStringList> TAllEXIFVariable::GetNames(IInterfaceList* context) {
  IPtr<IStringList> names = Inherited::GetNames(context);
  // Every row but the "Unknown" that closes the table.
  const TTagEntry* unknown = &UnknownTagRow();
  // The rows are compared by address, not by name. This works because the loop variable is a
  // reference into the table and UnknownTagRow refers to a row of that same table; with a copy on
  // either side the last row would get a name as well. A row "DateTime" becomes "EXIFDateTime".
  for (const TTagEntry& row : MainTagTable())
    if (&row != unknown) names->Add("EXIF" + row.Name);
  return names;
}

void TAllEXIFVariable::Evaluate(const std::string& name, IInterfaceList* context, std::string& value) {
  value.clear();
  // Reverses the prefix added in GetNames: "EXIFDateTime" becomes "DateTime". The first four
  // characters are cut without a look at them, and a name of four or fewer gives an empty tag, for
  // which no value is read.
  const std::string tag = TagNameOfVariable(name);
  IPtr<IMetaData> metaData = FindMetaData(context);
  if (metaData && !tag.empty()) value = metaData->GetValue(SMetaExif, tag);
}

IPtr<IStringList> TImageCommentVariable::GetNames(IInterfaceList* context) {
  return WithTextVariableNames(Inherited::GetNames(context), {"comment", "kommentar"});
}

void TImageCommentVariable::Evaluate(const std::string& /*name*/, IInterfaceList* context, std::string& value) {
  IPtr<IMetaData> metaData = FindMetaData(context);
  // This is the comment of the JPEG section, separate from the Exif comments that
  // TExifCommentVariable reads. Control characters are removed before it goes into the text.
  value = metaData ? StripControlChars(metaData->GetValue(SMetaJPEG, SMetaComment)) : std::string();
}

IPtr<IStringList> TAllIPTCVariable::GetNames(IInterfaceList* context) {
  IPtr<IStringList> names = Inherited::GetNames(context);
  for (const TTagEntry& row : IPTCTagTable()) names->Add("IPTC" + row.Name);
  return names;
}

void TAllIPTCVariable::Evaluate(const std::string& name, IInterfaceList* context, std::string& value) {
  value.clear();
  const std::string field = TagNameOfVariable(name);
  IPtr<IMetaData> metaData = FindMetaData(context);
  if (!metaData || field.empty()) return;
  // The "IPTC" list names each dataset by its description, which often is
  // more than its name with blanks ("Copyright" is "Copyright Notice").
  const TTagTable& table = IPTCTagTable();
  const auto row =
      std::find_if(table.begin(), table.end(), [&](const TTagEntry& entry) { return SameText(entry.Name, field); });
  // A field without a row is looked up under its own name.
  value = metaData->GetValue(SMetaIPTC, row != table.end() ? row->Desc : field);
}

// ---------------------------------------------------------------------------
// Now

IPtr<IStringList> TCurrentDateVariable::GetNames(IInterfaceList* context) {
  return WithTextVariableNames(Inherited::GetNames(context), {"date", "datum"});
}

void TCurrentDateVariable::Evaluate(const std::string& /*name*/, IInterfaceList* /*context*/, std::string& value) {
  // Read at the moment of evaluation, so a text that is expanded again later shows the date of
  // that later day.
  value = DateToStr(Today());
}

IPtr<IStringList> TCurrentTimeVariable::GetNames(IInterfaceList* context) {
  return WithTextVariableNames(Inherited::GetNames(context), {"time", "uhrzeit"});
}

void TCurrentTimeVariable::Evaluate(const std::string& /*name*/, IInterfaceList* /*context*/, std::string& value) {
  value = TimeToStr(NowLocal());
}

// ---------------------------------------------------------------------------
// The object's file

IPtr<IGUIDList> TIFilenameVariable::GetRequiredInterfaces() {
  return WithRequiredInterface(Inherited::GetRequiredInterfaces(), IIDOf<IFilename>());
}

// Common source for the file variables below. Without a file object in the context the result is
// empty, and it is passed on like that.
std::string TIFilenameVariable::FindFileName(IInterfaceList* context) {
  IPtr<IFilename> file = FindContextInterface<IFilename>(context);
  return file ? file->GetFileName() : std::string();
}

IPtr<IStringList> TFilenameVariable::GetNames(IInterfaceList* context) {
  return WithTextVariableNames(Inherited::GetNames(context), {"filename", "dateiname"});
}

void TFilenameVariable::Evaluate(const std::string& /*name*/, IInterfaceList* context, std::string& value) {
  value = ExtractFileName(FindFileName(context));
}

IPtr<IStringList> TFileExtensionVariable::GetNames(IInterfaceList* context) {
  return WithTextVariableNames(Inherited::GetNames(context), {"extension", "erweiterung"});
}

void TFileExtensionVariable::Evaluate(const std::string& /*name*/, IInterfaceList* context, std::string& value) {
  value = ExtractFileExt(FindFileName(context));
}

IPtr<IStringList> TFiledateVariable::GetNames(IInterfaceList* context) {
  return WithTextVariableNames(Inherited::GetNames(context), {"filedate", "dateidatum"});
}

void TFiledateVariable::Evaluate(const std::string& /*name*/, IInterfaceList* context, std::string& value) {
  value.clear();
  const std::string file = FindFileName(context);
  struct stat info {};
  // The order matters: info holds file data only after stat has succeeded. Missing files and
  // directories leave the value empty, while a symbolic link to a regular file counts, since stat
  // follows links.
  if (file.empty() || ::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
  // Uses the time of the last modification. The nanoseconds stay below 1,000,000,000 and therefore
  // fit into 32 bits.
  value = DateToStr(UnixTimeToLocalDateTime(info.st_mtim.tv_sec, static_cast<std::int32_t>(info.st_mtim.tv_nsec)));
}

IPtr<IStringList> TFilePathVariable::GetNames(IInterfaceList* context) {
  return WithTextVariableNames(Inherited::GetNames(context), {"path", "pfad"});
}

void TFilePathVariable::Evaluate(const std::string& /*name*/, IInterfaceList* context, std::string& value) {
  value = ExtractFilePath(FindFileName(context));
}

// ---------------------------------------------------------------------------
// The application

IPtr<IApplicationInfo> TApplicationInfoVariable::ContextApplicationInfo(IInterfaceList* context) {
  // An application info in the context wins over the one from the factory, so a caller can have a
  // text expanded with other program data. The Evaluate methods below rely on getting an object
  // from here.
  if (IPtr<IApplicationInfo> info = FindContextInterface<IApplicationInfo>(context)) return info;
  return GetApplicationInfoFromFactory();
}

IPtr<IStringList> TApplicationInfoCreatorAppVariable::GetNames(IInterfaceList* context) {
  return WithTextVariableNames(Inherited::GetNames(context), {"creatorapp"});
}

void TApplicationInfoCreatorAppVariable::Evaluate(const std::string& /*name*/, IInterfaceList* context,
                                                  std::string& value) {
  IPtr<IApplicationInfo> info = ContextApplicationInfo(context);
  // The prefix already ends in a blank, so only the two names need one between them: company "A"
  // and product "B" give "Erstellt mit A B".
  value = LoadResString(SCreatedWith) + info->GetCompanyName() + " " + info->GetProductName();
}

IPtr<IStringList> TApplicationInfoCreatorAppUrlVariable::GetNames(IInterfaceList* context) {
  return WithTextVariableNames(Inherited::GetNames(context), {"creatorappurl"});
}

void TApplicationInfoCreatorAppUrlVariable::Evaluate(const std::string& /*name*/, IInterfaceList* context,
                                                     std::string& value) {
  value = ContextApplicationInfo(context)->GetHomepageHost();
}

IPtr<IStringList> TApplicationInfoAppNameVariable::GetNames(IInterfaceList* context) {
  return WithTextVariableNames(Inherited::GetNames(context), {"appname", "programmname"});
}

void TApplicationInfoAppNameVariable::Evaluate(const std::string& /*name*/, IInterfaceList* context,
                                               std::string& value) {
  IPtr<IApplicationInfo> info = ContextApplicationInfo(context);
  value = info->GetCompanyName() + " " + info->GetProductName();
}

IPtr<IStringList> TApplicationInfoAppVersionVariable::GetNames(IInterfaceList* context) {
  return WithTextVariableNames(Inherited::GetNames(context), {"appversion", "programmversion"});
}

void TApplicationInfoAppVersionVariable::Evaluate(const std::string& /*name*/, IInterfaceList* context,
                                                  std::string& value) {
  value = ContextApplicationInfo(context)->GetVersion();
}

IPtr<IStringList> TApplicationInfoAppCopyrightVariable::GetNames(IInterfaceList* context) {
  return WithTextVariableNames(Inherited::GetNames(context), {"appcopyright", "programmcopyright"});
}

void TApplicationInfoAppCopyrightVariable::Evaluate(const std::string& /*name*/, IInterfaceList* context,
                                                    std::string& value) {
  value = ContextApplicationInfo(context)->GetCopyright();
}

// ---------------------------------------------------------------------------
// The document

IPtr<IGUIDList> TIDocumentMetaDataVariable::GetRequiredInterfaces() {
  return WithRequiredInterface(Inherited::GetRequiredInterfaces(), IIDOf<IDocumentMetaData>());
}

IPtr<IDocumentMetaData> TIDocumentMetaDataVariable::FindDocumentMetaData(IInterfaceList* context) {
  // May return null; the Evaluate methods of the document variables answer that with an empty
  // string.
  return FindContextInterface<IDocumentMetaData>(context);
}

IPtr<IStringList> TDocumentTitleVariable::GetNames(IInterfaceList* context) {
  // All six names deliver the same title. The short forms "title" and "titel" belong to the
  // document, not to a picture or the program.
  return WithTextVariableNames(Inherited::GetNames(context),
                               {"slideshowtitle", "montratitel", "documenttitle", "dokumenttitel", "title", "titel"});
}

void TDocumentTitleVariable::Evaluate(const std::string& /*name*/, IInterfaceList* context, std::string& value) {
  IPtr<IDocumentMetaData> document = FindDocumentMetaData(context);
  value = document ? document->GetTitle() : std::string();
}

IPtr<IStringList> TDocumentDescriptionVariable::GetNames(IInterfaceList* context) {
  return WithTextVariableNames(Inherited::GetNames(context),
                               {"documentdescription", "dokumentbeschreibung", "description", "beschreibung"});
}

void TDocumentDescriptionVariable::Evaluate(const std::string& /*name*/, IInterfaceList* context, std::string& value) {
  IPtr<IDocumentMetaData> document = FindDocumentMetaData(context);
  value = document ? document->GetDescription() : std::string();
}

IPtr<IStringList> TDocumentAuthorVariable::GetNames(IInterfaceList* context) {
  return WithTextVariableNames(Inherited::GetNames(context), {"documentauthor", "dokumentautor", "author", "autor"});
}

void TDocumentAuthorVariable::Evaluate(const std::string& /*name*/, IInterfaceList* context, std::string& value) {
  IPtr<IDocumentMetaData> document = FindDocumentMetaData(context);
  value = document ? document->GetAuthor() : std::string();
}

IPtr<IStringList> TDocumentCopyrightVariable::GetNames(IInterfaceList* context) {
  return WithTextVariableNames(Inherited::GetNames(context), {"documentcopyright", "dokumentcopyright", "copyright"});
}

void TDocumentCopyrightVariable::Evaluate(const std::string& /*name*/, IInterfaceList* context, std::string& value) {
  IPtr<IDocumentMetaData> document = FindDocumentMetaData(context);
  value = document ? document->GetCopyright() : std::string();
}

// ---------------------------------------------------------------------------
// Start-up

namespace {

// What RegisterTextVariables added, for FinalizeTextVariables.
std::vector<IPtr<IVariable>>& AddedTextVariables() {
  // Created on first use, so it exists whenever a function here asks for it. Its references keep
  // the variables alive and hold the very pointers that Remove needs later.
  static std::vector<IPtr<IVariable>> added;
  return added;
}

// Creates one object for each class of the parameter pack. The comma fold runs from left to right,
// so the order of the template arguments is the order in the list.
template <class... TVariableClass>
void AddTextVariables(IVariableList* list) {
  (
      [list] {
        // The cast settles the interface through which the IVariable pointer is taken from the new
        // object.
        IPtr<IVariable> variable(static_cast<IVariableW*>(NewObject<TVariableClass>()));
        list->Add(variable.get());
        AddedTextVariables().push_back(variable);
      }(),
      ...);
}

}  // namespace

// Each run creates a new set of objects and adds it to what is already there, so it should run
// once per start. Without a variable list nothing is created and FinalizeTextVariables has nothing
// to remove.
void RegisterTextVariables() {
  IPtr<IVariableList> list = TryCreateInterface<IVariableList>();
  if (!list) return;
  // A new variable class has to be entered here as well; otherwise no object of it is created and
  // its names stay unknown to the list.
  AddTextVariables<
      TITextVariable, TIKeywordsVariable, TTreeItemPathVariable, TExifCaptureYearVariable, TExifCaptureMonthVariable,
      TExifCaptureDayVariable, TExifCaptureHourVariable, TExifCaptureMinuteVariable, TExifCaptureSecondVariable,
      TExifCaptureDateVariable, TExifCaptureTimeVariable, TExifCommentVariable, TAllEXIFVariable, TImageCommentVariable,
      TAllIPTCVariable, TCurrentDateVariable, TCurrentTimeVariable, TFilenameVariable, TFileExtensionVariable,
      TFiledateVariable, TFilePathVariable, TApplicationInfoCreatorAppVariable, TApplicationInfoCreatorAppUrlVariable,
      TApplicationInfoAppNameVariable, TApplicationInfoAppVersionVariable, TApplicationInfoAppCopyrightVariable,
      TDocumentTitleVariable, TDocumentDescriptionVariable, TDocumentAuthorVariable, TDocumentCopyrightVariable>(
      list.get());
}

// Only hands over the function. The objects are created when the registered function is called,
// not during this call.
void InitializeTextVariables() { GetAfterInitialization()->Add(&RegisterTextVariables); }

// Undoes the registration in reverse order. This depends on TryCreateInterface delivering the same
// list that the variables were added to.
void FinalizeTextVariables() {
  std::vector<IPtr<IVariable>> added;
  // Empties the shared store first, so a second call finds nothing to remove. The local vector
  // holds the references during the loop and releases them at the end, also when there is no list
  // any more.
  added.swap(AddedTextVariables());
  IPtr<IVariableList> list = TryCreateInterface<IVariableList>();
  if (!list) return;
  for (auto variable = added.rbegin(); variable != added.rend(); ++variable) list->Remove(variable->get());
}

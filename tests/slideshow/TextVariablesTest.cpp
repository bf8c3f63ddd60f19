#include "slideshow/TextVariables.h"

#include "DocumentTestObjects.h"
#include "SlideShowTestObjects.h"
#include "framework/AfterInitializationInt.h"
#include "framework/DateTimeTools.h"
#include "framework/GlobalPaths.h"
#include "framework/InterfaceFactoryTools.h"
#include "framework/ModuleInstance.h"
#include "pictures/MetaDataTexts.h"
#include "slideshow/PicSlideShowObject.h"
#include "slideshow/SlideShowObjectInterfaces.h"
#include "slideshow/TextInterfaces.h"
#include "tests/pictures/ExifCorpus.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <clocale>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// An object's text (and nothing else).
class TTextVariableTextObject : public TInterfaceImp, public IText {
  BV_CLASS(TTextVariableTextObject, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, IText)
public:
  explicit TTextVariableTextObject(std::string text) : Text(std::move(text)) {}
  std::string GetText() override { return Text; }
  void SetText(const std::string& value) override { Text = value; }
  // Public, so a test can change the text while the object stays in use as a context entry.
  std::string Text;
};

// A document's descriptive texts, which no document offers yet.
class TTextVariableDocument : public TInterfaceImp, public IDocumentMetaData {
  BV_CLASS(TTextVariableDocument, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, IDocumentMetaData)
public:
  std::string GetAuthor() override { return "Anna Autorin"; }
  std::string GetTitle() override { return "Sommer am See"; }
  std::string GetDescription() override { return "Drei Wochen Ferien"; }
  std::string GetCopyright() override { return "(c) 2008 Anna"; }
};

// Metadata from a table of (list, tag) -> stored value.
class TTextVariableMetaData : public TInterfaceImp, public IMetaData {
  BV_CLASS(TTextVariableMetaData, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, IMetaData)
public:
  IPtr<IInterfaceList> GetTagLists() override { return {}; }
  void Load(bool) override {}
  bool HasMetaData() override { return Has; }
  // An unknown pair gives the empty text, like a tag that isn't in a file. Has isn't looked at
  // here; asking HasMetaData first is left to the caller.
  std::string GetValue(const std::string& listName, const std::string& tagName) override {
    const auto found = Values.find({listName, tagName});
    return found == Values.end() ? std::string() : found->second;
  }
  // Stored and displayed values are the same here, so the tests see the formatting the variables
  // do themselves.
  std::string GetDisplayValue(const std::string& listName, const std::string& tagName) override {
    return GetValue(listName, tagName);
  }
  // Separate from Values, so a test can fill the table and still report that there is no metadata.
  bool Has = true;
  std::map<std::pair<std::string, std::string>, std::string> Values;
};

// The locale of the C library (when the system has it) and of Qt, both put
// back at the end of the scope.
class TTextVariableLocale {
public:
  // The name is copied into a string because setlocale may reuse the memory of its answer at the
  // next call.
  explicit TTextVariableLocale(const char* name) : FSavedC(std::setlocale(LC_ALL, nullptr)) {
    // When the system doesn't have the locale, setlocale returns null and changes nothing, so the
    // test goes on with Qt's locale alone changed.
    std::setlocale(LC_ALL, (std::string(name) + ".UTF-8").c_str());
    QLocale::setDefault(QLocale(QString::fromLatin1(name)));
  }
  ~TTextVariableLocale() {
    std::setlocale(LC_ALL, FSavedC.c_str());
    QLocale::setDefault(FSavedQt);
  }

private:
  std::string FSavedC;
  // A default-constructed QLocale holds the default of that moment. As a member it is set up
  // before the constructor's body changes the default, so it keeps the old one.
  QLocale FSavedQt;
};

// Goes by way of IInterfacedPlugin to settle which interface base of the object stands for it in
// the context.
IInterface* AsContextEntry(TSlideShowObject* object) { return static_cast<IInterfacedPlugin*>(object); }

// The program's variable list, registered for the test, with the text
// variables in it.
class TextVariablesTest : public ::testing::Test {
protected:
  // The list has to be registered first, because RegisterTextVariables adds to whatever list the
  // factory has.
  void SetUp() override {
    ASSERT_TRUE(GetInterfaceFactory()->RegisterSingleton(IIDOf<IVariableList>(),
                                                         static_cast<IVariableList*>(List.get()), HInstance()));
    RegisterTextVariables();
  }
  // The reverse order of SetUp: the variables are taken out while the list can still be found.
  void TearDown() override {
    FinalizeTextVariables();
    GetInterfaceFactory()->UnregisterInterface(IIDOf<IVariableList>());
  }

  // The context list is a temporary that lives until ReplaceVariables returns, so callers just
  // name the entries and keep those alive themselves.
  std::string Replaced(const std::string& text, std::initializer_list<IInterface*> context) {
    std::string result;
    ReplaceVariables(List.get(), text, MakeInterfaceList(context).get(), result, true);
    return result;
  }

  IPtr<TVariableList> List{NewObject<TVariableList>()};
};

// A plain TEST without the fixture, because SetUp would already have filled the list whose filling
// is checked here.
TEST(TextVariablesRegistration, TheAfterInitializationListAddsTheThirtyVariablesToTheProgramsList) {
  // Whatever the start-up queued runs now, while there is no list: nothing
  // is added anywhere and nothing fails.
  GetAfterInitialization()->Execute(true);
  // With no list registered, the queued work has to run through quietly and be used up, so it
  // can't add a second set later.
  InitializeTextVariables();
  GetAfterInitialization()->Execute(true);

  IPtr<TVariableList> list(NewObject<TVariableList>());
  ASSERT_TRUE(GetInterfaceFactory()->RegisterSingleton(IIDOf<IVariableList>(), static_cast<IVariableList*>(list.get()),
                                                       HInstance()));
  InitializeTextVariables();
  // Still empty: initializing just queues the work, and the variables arrive when the
  // after-initialization list is executed.
  EXPECT_EQ(list->GetVariables()->GetCount(), 0);
  GetAfterInitialization()->Execute(true);
  IPtr<IInterfaceList> variables = list->GetVariables();
  ASSERT_EQ(variables->GetCount(), 30);
  std::vector<std::string> classes;
  // The class names are compared in order, so a variable added, dropped or moved shows up by name.
  for (int i = 0; i < variables->GetCount(); ++i)
    classes.push_back(dynamic_cast<TObject*>(variables->Get(i).get())->ClassName());
  EXPECT_EQ(classes, (std::vector<std::string>{
                         "TITextVariable",
                         "TIKeywordsVariable",
                         "TTreeItemPathVariable",
                         "TExifCaptureYearVariable",
                         "TExifCaptureMonthVariable",
                         "TExifCaptureDayVariable",
                         "TExifCaptureHourVariable",
                         "TExifCaptureMinuteVariable",
                         "TExifCaptureSecondVariable",
                         "TExifCaptureDateVariable",
                         "TExifCaptureTimeVariable",
                         "TExifCommentVariable",
                         "TAllEXIFVariable",
                         "TImageCommentVariable",
                         "TAllIPTCVariable",
                         "TCurrentDateVariable",
                         "TCurrentTimeVariable",
                         "TFilenameVariable",
                         "TFileExtensionVariable",
                         "TFiledateVariable",
                         "TFilePathVariable",
                         "TApplicationInfoCreatorAppVariable",
                         "TApplicationInfoCreatorAppUrlVariable",
                         "TApplicationInfoAppNameVariable",
                         "TApplicationInfoAppVersionVariable",
                         "TApplicationInfoAppCopyrightVariable",
                         "TDocumentTitleVariable",
                         "TDocumentDescriptionVariable",
                         "TDocumentAuthorVariable",
                         "TDocumentCopyrightVariable",
                     }));
  // One variable answers for every tag of the EXIF table but "Unknown", one
  // for every IPTC dataset.
  IPtr<IVariable> exif;
  // A tag's name leads to the shared variable, which then lists the names it answers for. The
  // lower-case IPTC name below shows that the search ignores case.
  ASSERT_TRUE(list->FindVariable("EXIFDateTimeOriginal", nullptr, exif));
  EXPECT_EQ(exif->GetNames(nullptr)->GetCount(), 250);
  EXPECT_FALSE(exif->HasName("EXIFUnknown", nullptr));
  IPtr<IVariable> iptc;
  ASSERT_TRUE(list->FindVariable("iptcobjectname", nullptr, iptc));
  EXPECT_EQ(iptc->GetNames(nullptr)->GetCount(), 49);

  // Shut-down takes them out of the list again.
  FinalizeTextVariables();
  EXPECT_EQ(list->GetVariables()->GetCount(), 0);
  // Taken back at the end, or the fixture's own registration in the next tests would meet this
  // list.
  GetInterfaceFactory()->UnregisterInterface(IIDOf<IVariableList>());
}

// The camera files of the corpus, each with its text and what it gives.
TEST_F(TextVariablesTest, CameraFilesGiveTheirExifIptcAndCommentValues) {
  SKIP_WITHOUT_EXIF_SAMPLES();
  struct TCase {
    const char* File;
    const char* Text;
    const char* Expected;
  };
  const TCase cases[] = {
      // Taken in 2005, written again in 2008 (DateTime): the capture moment
      // is the one taken, in the German and the English names alike.
      {"jpg/Kodak_CX7530.jpg", "%capturedate% %capturetime%", "13.08.2005 09:47:23"},
      {"jpg/Kodak_CX7530.jpg",
       "%captureday%.%capturemonth%.%captureyear% %capturehour%:%captureminute%:%capturesecond%",
       "13.08.2005 09:47:23"},
      {"jpg/Kodak_CX7530.jpg",
       "%aufnahmetag%.%Aufnahmemonat%.%AUFNAHMEJAHR% %aufnahmestunde%:%aufnahmeminute%:%aufnahmesekunde% "
       "%aufnahmedatum% %aufnahmeuhrzeit%",
       "13.08.2005 09:47:23 13.08.2005 09:47:23"},
      {"jpg/Kodak_CX7530.jpg", "%EXIFDateTime% | %exifmake%", "2008:07:31 10:39:26 | EASTMAN KODAK COMPANY"},
      {"jpg/Canon_40D.jpg", "%EXIFModel%, %EXIFExposureTime%", "Canon EOS 40D, 1/160 sec"},
      // The Windows comment; without one the user comment.
      {"jpg/xmp/no_exif.jpg", "%exifcomment%",
       "Der Goalie bin ig, \xE2\x80\xA8"
       "Film von Sabine Boss mit Marcus Signer, Sonja Riesen, Pascal Ulli. Schweiz, 2014, 100 "
       "Min. Auch auf DVD (fr, en, de), ca. CHF 22.–."},
      {"jpg/PaintTool_sample.jpg", "%exifkommentar%",
       "a5cb01550dbb9a6bf732f87e413f6e231cc4581e6a5be800fb0871dce0760cd5"},
      // The JPEG comment.
      {"jpg/Nikon_D70.jpg", "[%comment%]", "[comment in GIMP 2.4.5]"},
      {"jpg/Canon_40D.jpg", "[%kommentar%]", "[]"},
      // IPTC datasets, also those whose description is more than their name.
      {"jpg/xmp/no_exif.jpg", "%IPTCByLine%: %IPTCImageCaption% (%IPTCKeywords%)", "CREDIT: Der Goalie bin ig (tag)"},
      {"jpg/xmp/BlueSquare.jpg", "%IPTCObjectName%", "Blue Square Test File - .jpg"},
      {"jpg/tests/30-type_error.jpg", "%IPTCCopyright%", "Francisco Gonzalez"},
  };
  for (const TCase& c : cases) {
    // Names the file and the text in a failure message, since several rows use the same file.
    SCOPED_TRACE(std::string(c.File) + ": " + c.Text);
    // A new object per row, so no metadata is carried over from the file before.
    TOwnedObject<TPicSlideShowObject> picture(NewObject<TPicSlideShowObject>());
    picture->SetFileName(ExifSample(c.File));
    EXPECT_EQ(Replaced(c.Text, {AsContextEntry(picture.get())}), c.Expected);
  }
}

// The year ... second variables cut the capture moment the metadata shows
// (its "DateTime" display value, "dd.mm.yyyy hh:nn:ss") at fixed places; at
// midnight that value has no time, and they give "00".
TEST_F(TextVariablesTest, CapturePartsAreTheShownCaptureMomentOnEveryCameraFile) {
  SKIP_WITHOUT_EXIF_SAMPLES();
  // Counts the files that have a capture moment, so the loop can't pass by finding none.
  int withDate = 0;
  for (const std::string& file : ExifSampleFiles()) {
    SCOPED_TRACE(file);
    TOwnedObject<TPicSlideShowObject> picture(NewObject<TPicSlideShowObject>());
    picture->SetFileName(ExifSample(file));
    const std::string shown = Query<IMetaData>(AsContextEntry(picture.get()))->GetDisplayValue(SMetaExif, "DateTime");
    // The bars keep empty parts visible: six empty values still give five bars.
    const std::string parts =
        Replaced("%captureday%|%capturemonth%|%captureyear%|%capturehour%|%captureminute%|%capturesecond%",
                 {AsContextEntry(picture.get())});
    if (shown.empty()) {
      EXPECT_EQ(parts, "|||||");
      continue;
    }
    ++withDate;
    // A full moment has 19 characters with the time from the 12th on, 8 long. A shorter value
    // holds just the date, and midnight is expected for it.
    const std::string time = shown.size() >= 19 ? shown.substr(11, 8) : "00:00:00";
    // For "13.08.2005 09:47:23" the cuts at 0, 3 and 6 give 13, 08 and 2005, and those in the time
    // part give 09, 47 and 23.
    EXPECT_EQ(parts, shown.substr(0, 2) + "|" + shown.substr(3, 2) + "|" + shown.substr(6, 4) + "|" +
                         time.substr(0, 2) + "|" + time.substr(3, 2) + "|" + time.substr(6, 2));
  }
  // A floor rather than an exact number, so the corpus may grow.
  EXPECT_GT(withDate, 20);
}

// "2008:05:17 14:03:09" gives 17.05.2008 and 14:03:09 whatever the locale,
// the dates the program shows everywhere.
TEST_F(TextVariablesTest, CaptureDatesAndTimesAreTheProgramsFormatsInAnyLocale) {
  struct TCase {
    const char* Original;  // DateTimeOriginal as stored
    const char* Modified;  // DateTime as stored
    const char* Expected;  // capturedate capturetime | day.month.year hour:minute:second
  };
  // An original moment that is present but blank or malformed still wins: the parts don't turn to
  // the modified one, as the row of zeros shows. They do so just when the original is missing.
  const TCase cases[] = {
      {"2008:05:17 14:03:09", "2009:01:02 03:04:05", "17.05.2008 14:03:09 | 17.05.2008 14:03:09"},
      {"2008:05:17 00:00:00", "", "17.05.2008 00:00:00 | 17.05.2008 00:00:00"},
      // Without the original moment only the parts have one, the modified.
      {"", "2009:01:02 03:04:05", "  | 02.01.2009 03:04:05"},
      // Malformed or blank moments give nothing; the numbers are read at
      // their places, whatever stands between them.
      {"2008:05:17", "", "  | .. ::"},
      {"0000:00:00 00:00:00", "2009:01:02 03:04:05", "  | .. ::"},
      {"2008:13:17 14:03:09", "", "  | .. ::"},
      {"2008:05:17 24:03:09", "", "  | .. ::"},
      {"2008-05-17T14.03.09", "", "17.05.2008 14:03:09 | 17.05.2008 14:03:09"},
  };
  const char* text =
      "%capturedate% %capturetime% | %captureday%.%capturemonth%.%captureyear% "
      "%capturehour%:%captureminute%:%capturesecond%";
  for (const char* locale : {"de_DE", "en_US"}) {
    // Made anew in each round, so the old locale is back before the next one is set.
    TTextVariableLocale scoped(locale);
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(locale) + ": " + c.Original + " / " + c.Modified);
      IPtr<TTextVariableMetaData> metaData(NewObject<TTextVariableMetaData>());
      // An empty field in the table means that the tag is missing, so no entry is made for it.
      if (*c.Original) metaData->Values[{SMetaExif, "DateTimeOriginal"}] = c.Original;
      if (*c.Modified) metaData->Values[{SMetaExif, "DateTime"}] = c.Modified;
      EXPECT_EQ(Replaced(text, {static_cast<IMetaData*>(metaData.get())}), c.Expected);
    }
    // Today and now, taken around the replacement.
    const std::string dayBefore = DateToStr(Today());
    const std::string timeBefore = TimeToStr(NowLocal());
    // Neither variable needs an object, so the context is empty.
    const std::string now = Replaced("%datum% %time%", {});
    const std::string dayAfter = DateToStr(Today());
    const std::string timeAfter = TimeToStr(NowLocal());
    // Ten characters of date, a space and eight of time. The cuts below rely on this, so the test
    // stops here if it fails.
    ASSERT_EQ(now.size(), 19u) << now;
    EXPECT_TRUE(now.substr(0, 10) == dayBefore || now.substr(0, 10) == dayAfter) << now;
    const std::string time = now.substr(11);
    // Times written as hh:mm:ss sort like the moments they stand for, so comparing the strings is
    // enough. If midnight passed in between, the later time is the smaller one and the check is
    // let go.
    EXPECT_TRUE((timeBefore <= time && time <= timeAfter) || timeAfter < timeBefore) << now;
  }
}

// An object that offers metadata but has none gives the empty text for every
// metadata variable; one that offers none keeps the placeholders.
TEST_F(TextVariablesTest, WithoutMetadataEveryMetadataVariableIsEmpty) {
  IPtr<TTextVariableMetaData> none(NewObject<TTextVariableMetaData>());
  // The values stay in the table on purpose: they have to be ignored because the object says it
  // has no metadata.
  none->Has = false;
  none->Values[{SMetaExif, "DateTimeOriginal"}] = "2008:05:17 14:03:09";
  none->Values[{SMetaExif, "Make"}] = "Canon";
  none->Values[{SMetaIPTC, "Copyright Notice"}] = "Anna";
  none->Values[{SMetaJPEG, SMetaComment}] = "Kommentar";
  IPtr<TTextVariableTextObject> plain(NewObject<TTextVariableTextObject>("x"));
  std::string text;
  std::string empty;
  // The names come from the list itself, so a metadata variable added later is tested without a
  // change here.
  IPtr<IStringList> names = List->GetNames(nullptr);
  for (int i = 0; i < names->GetCount(); ++i) {
    IPtr<IVariable> variable;
    ASSERT_TRUE(List->FindVariable(names->Get(i), nullptr, variable));
    // Variables that don't build on the metadata class have other sources, such as the clock or
    // the file name, and are left out.
    if (!dynamic_cast<TObject*>(variable.get())->InheritsFrom(ClassOf<TExifVariable>())) continue;
    // Text and expectation grow together, one bar for each name.
    text += "%" + names->Get(i) + "%|";
    empty += "|";
  }
  // The EXIF and IPTC tables alone give 250 + 49 = 299 names, so more than 300 also takes in the
  // variables with names of their own.
  EXPECT_GT(empty.size(), 300u);
  EXPECT_EQ(Replaced(text, {static_cast<IMetaData*>(none.get())}), empty);
  EXPECT_EQ(Replaced(text, {static_cast<IText*>(plain.get())}), text);
  // An object whose file is gone has none either.
  TOwnedObject<TFileTestObject> gone(NewObject<TFileTestObject>());
  gone->File = (fs::temp_directory_path() / "bv-no-such-picture.jpg").string();
  EXPECT_EQ(Replaced("[%EXIFMake%|%capturedate%|%captureyear%|%exifcomment%|%comment%|%IPTCKeywords%]",
                     {AsContextEntry(gone.get())}),
            "[|||||]");
}

TEST_F(TextVariablesTest, FileVariablesTakeTheObjectsFile) {
  // An array rather than a pointer to a literal, because mkdtemp writes the chosen name into it.
  char pattern[] = "/tmp/bvtextvarsXXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const fs::path folder = fs::path(pattern) / "Urlaub 2008";
  fs::create_directories(folder);
  // A space in the folder and several dots in the name: the extension has to be what follows the
  // last dot.
  const std::string file = (folder / "Strand.am.See.JPG").string();
  // The unnamed stream is closed at the end of this statement. Were it still open, a later write
  // could undo the file time set below.
  std::ofstream(file) << "not really a picture";
  // Written on 17 May 2008 at 23:30 local time.
  std::tm local{};
  // Years count from 1900 and months from 0, so 4 is May.
  local.tm_year = 2008 - 1900;
  local.tm_mon = 4;
  local.tm_mday = 17;
  local.tm_hour = 23;
  local.tm_min = 30;
  // A negative value lets mktime work out whether summer time applied on that day.
  local.tm_isdst = -1;
  const std::time_t written = std::mktime(&local);
  // One entry for the last access and one for the last change. Half past eleven at night is chosen
  // well: west of Greenwich, a date taken in UTC would be the 18th.
  const timespec times[2] = {{written, 0}, {written, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);

  const char* text = "%dateiname%|%extension%|%PFAD%|%filedate%";
  TOwnedObject<TFileTestObject> object(NewObject<TFileTestObject>());
  object->File = file;
  EXPECT_EQ(Replaced(text, {AsContextEntry(object.get())}),
            "Strand.am.See.JPG|.JPG|" + folder.string() + "/|17.05.2008");
  // A file that is gone, a folder and no file at all have no date.
  object->File = (folder / "weg.png").string();
  EXPECT_EQ(Replaced(text, {AsContextEntry(object.get())}), "weg.png|.png|" + folder.string() + "/|");
  // With a slash at the end there is no file name, so name and extension are empty and the whole
  // text is the path.
  object->File = folder.string() + "/";
  EXPECT_EQ(Replaced(text, {AsContextEntry(object.get())}), "||" + folder.string() + "/|");
  // A bare name gives no path, not the current folder.
  object->File = "ohne-ordner";
  EXPECT_EQ(Replaced(text, {AsContextEntry(object.get())}), "ohne-ordner|||");
  object->File.clear();
  EXPECT_EQ(Replaced(text, {AsContextEntry(object.get())}), "|||");
  // Without a file name interface the placeholders stay.
  EXPECT_EQ(Replaced(text, {}), text);
  fs::remove_all(pattern);
}

TEST_F(TextVariablesTest, TheObjectsTextKeywordsAndPlaceInTheTree) {
  TOwnedObject<TSlideShowObjectList> top(NewObject<TSlideShowObjectList>());
  top->Add(NewObject<TTestObject>());
  auto* folder = NewObject<TTestCollection>();
  top->Add(folder);
  // CreateChildList makes the folder's list; the next child is added through GetChildList, which
  // relies on that.
  folder->CreateChildList()->Add(NewObject<TTestObject>());
  auto* picture = NewObject<TPicSlideShowObject>();
  folder->GetChildList()->Add(picture);
  // The picture is the second child of the second object, and places count from 1, so its position
  // is 2.2.
  Query<IKeywords>(AsContextEntry(picture))->SetKeywords("See, Sommer");
  EXPECT_EQ(Replaced("%position% / %Position%: %keywords% %STICHWORTE%", {AsContextEntry(picture)}),
            "2.2 / 2.2: See, Sommer See, Sommer");
  EXPECT_EQ(Replaced("%position%", {AsContextEntry(top->Items(0))}), "1");

  // The text with its own variables replaced; the context's first text wins.
  IPtr<TTextVariableTextObject> text(NewObject<TTextVariableTextObject>("Bild %position% (%keywords%) 100%%"));
  IPtr<TTextVariableTextObject> other(NewObject<TTextVariableTextObject>("anderer Text"));
  // The text object has no place or keywords of its own; the placeholders in its text are filled
  // from the picture in the same context. The second text comes too late and isn't used.
  EXPECT_EQ(Replaced("<%text%>",
                     {static_cast<IText*>(text.get()), AsContextEntry(picture), static_cast<IText*>(other.get())}),
            "<Bild 2.2 (See, Sommer) 100%>");
  // A text that names itself is expanded once and ends.
  text->Text = "A %text% B";
  // The outer placeholder becomes "A %text% B". The one inside is replaced once more by the raw
  // text, whose own placeholder then stays, which ends the nesting.
  EXPECT_EQ(Replaced("%text%", {static_cast<IText*>(text.get())}), "A A %text% B B");
  std::u16string wide;
  ReplaceVariablesW(List.get(), u"[%TEXT%]", MakeInterfaceList({static_cast<IText*>(text.get())}).get(), wide, true);
  EXPECT_EQ(wide, u"[A A %text% B B]");
  // Without a variable list the text stays as it is.
  GetInterfaceFactory()->UnregisterInterface(IIDOf<IVariableList>());
  IPtr<IVariable> variable;
  // The fixture's list still holds the variable; just the program-wide registration is gone, so
  // GetValue has nothing to expand the text with.
  ASSERT_TRUE(List->FindVariable("text", nullptr, variable));
  std::string value;
  EXPECT_TRUE(variable->GetValue("text", MakeInterfaceList({static_cast<IText*>(text.get())}).get(), value));
  EXPECT_EQ(value, "A %text% B");
  // Put back because TearDown takes the variables out of the registered list.
  ASSERT_TRUE(GetInterfaceFactory()->RegisterSingleton(IIDOf<IVariableList>(), static_cast<IVariableList*>(List.get()),
                                                       HInstance()));
}

TEST_F(TextVariablesTest, TheApplicationAndTheDocument) {
  IPtr<IApplicationInfo> info = GetApplicationInfoFromFactory();
  // The expected texts are built from the same information the variables use, so a new name or
  // version doesn't break the test.
  const std::string name = info->GetCompanyName() + " " + info->GetProductName();
  // An empty product name would let the comparison below pass without showing much.
  ASSERT_NE(info->GetProductName(), "");
  EXPECT_EQ(Replaced("%creatorapp%|%appname%|%programmname%|%appversion%|%programmcopyright%|%creatorappurl%", {}),
            "Erstellt mit " + name + "|" + name + "|" + name + "|" + info->GetVersion() + "|" + info->GetCopyright() +
                "|" + info->GetHomepageHost());

  // Nothing in the program answers the document's texts yet: the
  // placeholders stay.
  const std::string text =
      "%title%|%Montratitel%|%slideshowtitle%|%documenttitle%|%dokumenttitel%|%titel%|%description%|"
      "%beschreibung%|%documentdescription%|%dokumentbeschreibung%|%author%|%autor%|%documentauthor%|"
      "%dokumentautor%|%copyright%|%documentcopyright%|%dokumentcopyright%";
  EXPECT_EQ(Replaced(text, {}), text);
  IPtr<TTextVariableDocument> document(NewObject<TTextVariableDocument>());
  EXPECT_EQ(Replaced(text, {static_cast<IDocumentMetaData*>(document.get())}),
            "Sommer am See|Sommer am See|Sommer am See|Sommer am See|Sommer am See|Sommer am See|"
            "Drei Wochen Ferien|Drei Wochen Ferien|Drei Wochen Ferien|Drei Wochen Ferien|"
            "Anna Autorin|Anna Autorin|Anna Autorin|Anna Autorin|(c) 2008 Anna|(c) 2008 Anna|(c) 2008 Anna");
}

}  // namespace

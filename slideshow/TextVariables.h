#pragma once
// The program's text variables: the object's own text and keywords, its place
// in the tree, values of its EXIF, IPTC and JPEG metadata, today's date and
// the time, its file's name and parts, the application's identity and the
// document's title, description, author and copyright.
//
// Each variable is one small class; one instance of each joins the program's
// variable list (IVariableList of the interface factory) when the
// after-initialization list runs. Dates and times are written in the
// program's formats (DateTimeTools): "17.05.2008" and "14:03:09" in any
// locale.

#include "framework/ApplicationInfoInt.h"
#include "pictures/MetaDataInt.h"
#include "slideshow/SlideShowDocumentInterfaces.h"
#include "slideshow/VariableImp.h"

#include <cstddef>
#include <string>

// ---------------------------------------------------------------------------
// The object itself

// "text": the object's text with its own variables replaced (recursively).
// The text inside that replacement answers its own placeholder no more, so a
// text that names itself is expanded once and ends.
class TITextVariable : public TVariable {
  BV_CLASS(TITextVariable, TVariable)
public:
  IPtr<IStringList> GetNames(IInterfaceList* context) override;

protected:
  void Evaluate(const std::string& name, IInterfaceList* context, std::string& value) override;
  bool IsAvailable(const std::string& name, IInterfaceList* context) override;
  IPtr<IGUIDList> GetRequiredInterfaces() override;
};

// "keywords", "stichworte".
class TIKeywordsVariable : public TVariable {
  BV_CLASS(TIKeywordsVariable, TVariable)
public:
  IPtr<IStringList> GetNames(IInterfaceList* context) override;

protected:
  void Evaluate(const std::string& name, IInterfaceList* context, std::string& value) override;
  IPtr<IGUIDList> GetRequiredInterfaces() override;
};

// "position": the 1-based indexes of the item and its parents, top level
// first, joined by "." ("1.3.2").
class TTreeItemPathVariable : public TVariable {
  BV_CLASS(TTreeItemPathVariable, TVariable)
public:
  IPtr<IStringList> GetNames(IInterfaceList* context) override;

protected:
  void Evaluate(const std::string& name, IInterfaceList* context, std::string& value) override;
  IPtr<IGUIDList> GetRequiredInterfaces() override;
};

// ---------------------------------------------------------------------------
// Metadata (IMetaData); every value is empty for an object without metadata

class TExifVariable : public TVariable {
  BV_CLASS(TExifVariable, TVariable)
protected:
  IPtr<IGUIDList> GetRequiredInterfaces() override;
  // The context's metadata; nil when it has none.
  static IPtr<IMetaData> FindMetaData(IInterfaceList* context);
};

// Characters of the capture moment as stored, "yyyy:mm:dd hh:nn:ss":
// DateTimeOriginal, else DateTime, the moment the "Exif" list shows as its
// DateTime. Empty when that is no valid date and time.
class TExifCapturePartVariable : public TExifVariable {
  BV_CLASS(TExifCapturePartVariable, TExifVariable)
protected:
  void Evaluate(const std::string& name, IInterfaceList* context, std::string& value) override;
  virtual std::size_t PartStart() const = 0;
  virtual std::size_t PartLength() const { return 2; }
};

// "captureyear", "aufnahmejahr": "2008" of "2008:05:17 14:03:09".
class TExifCaptureYearVariable : public TExifCapturePartVariable {
  BV_CLASS(TExifCaptureYearVariable, TExifCapturePartVariable)
public:
  IPtr<IStringList> GetNames(IInterfaceList* context) override;

protected:
  std::size_t PartStart() const override { return 0; }
  std::size_t PartLength() const override { return 4; }
};

// "capturemonth", "aufnahmemonat": "05".
class TExifCaptureMonthVariable : public TExifCapturePartVariable {
  BV_CLASS(TExifCaptureMonthVariable, TExifCapturePartVariable)
public:
  IPtr<IStringList> GetNames(IInterfaceList* context) override;

protected:
  std::size_t PartStart() const override { return 5; }
};

// "captureday", "aufnahmetag": "17".
class TExifCaptureDayVariable : public TExifCapturePartVariable {
  BV_CLASS(TExifCaptureDayVariable, TExifCapturePartVariable)
public:
  IPtr<IStringList> GetNames(IInterfaceList* context) override;

protected:
  std::size_t PartStart() const override { return 8; }
};

// "capturehour", "aufnahmestunde": "14".
class TExifCaptureHourVariable : public TExifCapturePartVariable {
  BV_CLASS(TExifCaptureHourVariable, TExifCapturePartVariable)
public:
  IPtr<IStringList> GetNames(IInterfaceList* context) override;

protected:
  std::size_t PartStart() const override { return 11; }
};

// "captureminute", "aufnahmeminute": "03".
class TExifCaptureMinuteVariable : public TExifCapturePartVariable {
  BV_CLASS(TExifCaptureMinuteVariable, TExifCapturePartVariable)
public:
  IPtr<IStringList> GetNames(IInterfaceList* context) override;

protected:
  std::size_t PartStart() const override { return 14; }
};

// "capturesecond", "aufnahmesekunde": "09".
class TExifCaptureSecondVariable : public TExifCapturePartVariable {
  BV_CLASS(TExifCaptureSecondVariable, TExifCapturePartVariable)
public:
  IPtr<IStringList> GetNames(IInterfaceList* context) override;

protected:
  std::size_t PartStart() const override { return 17; }
};

// "capturedate", "aufnahmedatum": the stored DateTimeOriginal as a date
// ("17.05.2008"); empty when it is no valid date and time.
class TExifCaptureDateVariable : public TExifVariable {
  BV_CLASS(TExifCaptureDateVariable, TExifVariable)
public:
  IPtr<IStringList> GetNames(IInterfaceList* context) override;

protected:
  void Evaluate(const std::string& name, IInterfaceList* context, std::string& value) override;
};

// "capturetime", "aufnahmeuhrzeit": the same moment's time ("14:03:09").
class TExifCaptureTimeVariable : public TExifVariable {
  BV_CLASS(TExifCaptureTimeVariable, TExifVariable)
public:
  IPtr<IStringList> GetNames(IInterfaceList* context) override;

protected:
  void Evaluate(const std::string& name, IInterfaceList* context, std::string& value) override;
};

// "exifcomment", "exifkommentar": the EXIF "Comments", else "UserComment".
class TExifCommentVariable : public TExifVariable {
  BV_CLASS(TExifCommentVariable, TExifVariable)
public:
  IPtr<IStringList> GetNames(IInterfaceList* context) override;

protected:
  void Evaluate(const std::string& name, IInterfaceList* context, std::string& value) override;
};

// "EXIF" + the name of each tag of the EXIF reader's main table ("EXIFMake",
// "EXIFExposureTime"): that tag's value in the "Exif" list.
class TAllEXIFVariable : public TExifVariable {
  BV_CLASS(TAllEXIFVariable, TExifVariable)
public:
  IPtr<IStringList> GetNames(IInterfaceList* context) override;

protected:
  void Evaluate(const std::string& name, IInterfaceList* context, std::string& value) override;
};

// "comment", "kommentar": the JPEG comment without control characters.
class TImageCommentVariable : public TExifVariable {
  BV_CLASS(TImageCommentVariable, TExifVariable)
public:
  IPtr<IStringList> GetNames(IInterfaceList* context) override;

protected:
  void Evaluate(const std::string& name, IInterfaceList* context, std::string& value) override;
};

// "IPTC" + the name of each dataset of the IPTC reader's table
// ("IPTCObjectName", "IPTCCopyright"): that dataset's value in the "IPTC"
// list, where it stands under its description ("Copyright Notice").
class TAllIPTCVariable : public TExifVariable {
  BV_CLASS(TAllIPTCVariable, TExifVariable)
public:
  IPtr<IStringList> GetNames(IInterfaceList* context) override;

protected:
  void Evaluate(const std::string& name, IInterfaceList* context, std::string& value) override;
};

// ---------------------------------------------------------------------------
// Now

// "date", "datum": today's date.
class TCurrentDateVariable : public TVariable {
  BV_CLASS(TCurrentDateVariable, TVariable)
public:
  IPtr<IStringList> GetNames(IInterfaceList* context) override;

protected:
  void Evaluate(const std::string& name, IInterfaceList* context, std::string& value) override;
};

// "time", "uhrzeit": the current time.
class TCurrentTimeVariable : public TVariable {
  BV_CLASS(TCurrentTimeVariable, TVariable)
public:
  IPtr<IStringList> GetNames(IInterfaceList* context) override;

protected:
  void Evaluate(const std::string& name, IInterfaceList* context, std::string& value) override;
};

// ---------------------------------------------------------------------------
// The object's file (IFilename)

class TIFilenameVariable : public TVariable {
  BV_CLASS(TIFilenameVariable, TVariable)
protected:
  IPtr<IGUIDList> GetRequiredInterfaces() override;
  // The file name of the context's object; empty when none.
  static std::string FindFileName(IInterfaceList* context);
};

// "filename", "dateiname": the name without folder.
class TFilenameVariable : public TIFilenameVariable {
  BV_CLASS(TFilenameVariable, TIFilenameVariable)
public:
  IPtr<IStringList> GetNames(IInterfaceList* context) override;

protected:
  void Evaluate(const std::string& name, IInterfaceList* context, std::string& value) override;
};

// "extension", "erweiterung": the extension with its dot.
class TFileExtensionVariable : public TIFilenameVariable {
  BV_CLASS(TFileExtensionVariable, TIFilenameVariable)
public:
  IPtr<IStringList> GetNames(IInterfaceList* context) override;

protected:
  void Evaluate(const std::string& name, IInterfaceList* context, std::string& value) override;
};

// "filedate", "dateidatum": the date of the file's last write; empty without
// a file name and for a name that is no file (missing, or a folder).
class TFiledateVariable : public TIFilenameVariable {
  BV_CLASS(TFiledateVariable, TIFilenameVariable)
public:
  IPtr<IStringList> GetNames(IInterfaceList* context) override;

protected:
  void Evaluate(const std::string& name, IInterfaceList* context, std::string& value) override;
};

// "path", "pfad": the folder with its trailing "/".
class TFilePathVariable : public TIFilenameVariable {
  BV_CLASS(TFilePathVariable, TIFilenameVariable)
public:
  IPtr<IStringList> GetNames(IInterfaceList* context) override;

protected:
  void Evaluate(const std::string& name, IInterfaceList* context, std::string& value) override;
};

// ---------------------------------------------------------------------------
// The application (IApplicationInfo of the context, else the program's own,
// so these need nothing of the context)

class TApplicationInfoVariable : public TVariable {
  BV_CLASS(TApplicationInfoVariable, TVariable)
protected:
  // Raises when neither the context nor the interface factory has one.
  static IPtr<IApplicationInfo> ContextApplicationInfo(IInterfaceList* context);
};

// "creatorapp": "Erstellt mit " + company + " " + product.
class TApplicationInfoCreatorAppVariable : public TApplicationInfoVariable {
  BV_CLASS(TApplicationInfoCreatorAppVariable, TApplicationInfoVariable)
public:
  IPtr<IStringList> GetNames(IInterfaceList* context) override;

protected:
  void Evaluate(const std::string& name, IInterfaceList* context, std::string& value) override;
};

// "creatorappurl": the homepage's host.
class TApplicationInfoCreatorAppUrlVariable : public TApplicationInfoVariable {
  BV_CLASS(TApplicationInfoCreatorAppUrlVariable, TApplicationInfoVariable)
public:
  IPtr<IStringList> GetNames(IInterfaceList* context) override;

protected:
  void Evaluate(const std::string& name, IInterfaceList* context, std::string& value) override;
};

// "appname", "programmname": company + " " + product.
class TApplicationInfoAppNameVariable : public TApplicationInfoVariable {
  BV_CLASS(TApplicationInfoAppNameVariable, TApplicationInfoVariable)
public:
  IPtr<IStringList> GetNames(IInterfaceList* context) override;

protected:
  void Evaluate(const std::string& name, IInterfaceList* context, std::string& value) override;
};

// "appversion", "programmversion".
class TApplicationInfoAppVersionVariable : public TApplicationInfoVariable {
  BV_CLASS(TApplicationInfoAppVersionVariable, TApplicationInfoVariable)
public:
  IPtr<IStringList> GetNames(IInterfaceList* context) override;

protected:
  void Evaluate(const std::string& name, IInterfaceList* context, std::string& value) override;
};

// "appcopyright", "programmcopyright".
class TApplicationInfoAppCopyrightVariable : public TApplicationInfoVariable {
  BV_CLASS(TApplicationInfoAppCopyrightVariable, TApplicationInfoVariable)
public:
  IPtr<IStringList> GetNames(IInterfaceList* context) override;

protected:
  void Evaluate(const std::string& name, IInterfaceList* context, std::string& value) override;
};

// ---------------------------------------------------------------------------
// The document (IDocumentMetaData)

class TIDocumentMetaDataVariable : public TVariable {
  BV_CLASS(TIDocumentMetaDataVariable, TVariable)
protected:
  IPtr<IGUIDList> GetRequiredInterfaces() override;
  static IPtr<IDocumentMetaData> FindDocumentMetaData(IInterfaceList* context);
};

// "slideshowtitle", "montratitel", "documenttitle", "dokumenttitel", "title",
// "titel".
class TDocumentTitleVariable : public TIDocumentMetaDataVariable {
  BV_CLASS(TDocumentTitleVariable, TIDocumentMetaDataVariable)
public:
  IPtr<IStringList> GetNames(IInterfaceList* context) override;

protected:
  void Evaluate(const std::string& name, IInterfaceList* context, std::string& value) override;
};

// "documentdescription", "dokumentbeschreibung", "description",
// "beschreibung".
class TDocumentDescriptionVariable : public TIDocumentMetaDataVariable {
  BV_CLASS(TDocumentDescriptionVariable, TIDocumentMetaDataVariable)
public:
  IPtr<IStringList> GetNames(IInterfaceList* context) override;

protected:
  void Evaluate(const std::string& name, IInterfaceList* context, std::string& value) override;
};

// "documentauthor", "dokumentautor", "author", "autor".
class TDocumentAuthorVariable : public TIDocumentMetaDataVariable {
  BV_CLASS(TDocumentAuthorVariable, TIDocumentMetaDataVariable)
public:
  IPtr<IStringList> GetNames(IInterfaceList* context) override;

protected:
  void Evaluate(const std::string& name, IInterfaceList* context, std::string& value) override;
};

// "documentcopyright", "dokumentcopyright", "copyright".
class TDocumentCopyrightVariable : public TIDocumentMetaDataVariable {
  BV_CLASS(TDocumentCopyrightVariable, TIDocumentMetaDataVariable)
public:
  IPtr<IStringList> GetNames(IInterfaceList* context) override;

protected:
  void Evaluate(const std::string& name, IInterfaceList* context, std::string& value) override;
};

// ---------------------------------------------------------------------------
// Start-up

// Adds one instance of each variable class above, in the order of this file,
// to the interface factory's variable list; nothing when there is none.
void RegisterTextVariables();

// Queues RegisterTextVariables in the after-initialization list, which the
// start sequence runs once the host services (the variable list among them)
// are registered.
void InitializeTextVariables();
// Takes the variables RegisterTextVariables added out of the factory's
// variable list, when that still exists.
void FinalizeTextVariables();

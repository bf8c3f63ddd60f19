#pragma once
// The comment of a JPEG picture (its COM segment), shown as the tag
// "Kommentar" of the list "JPEG". The comment keeps the segment's bytes; the
// tag shows them as text (Windows-1252 unless they are valid UTF-8).

#include "pictures/MetaDataImp.h"

#include <string>

// Identity of the kind in stored documents and caches.
inline constexpr TGUID JPEGCommentMetaDataIdent = TGUID::Literal("{0A862981-3523-4544-8DC4-D2B862CD9133}");

class TJPEGCommentMetaDataContainer : public TParseMetaDataContainer,
                                      public IInterfaceIdent,
                                      public IJPEGCommentTarget,
                                      public IJPEGCommentSource {
  BV_CLASS(TJPEGCommentMetaDataContainer, TParseMetaDataContainer)
  BV_INTERFACES(TParseMetaDataContainer, IInterfaceIdent, IJPEGCommentTarget, IJPEGCommentSource)
public:
  TGUID GetIdent() override { return JPEGCommentMetaDataIdent; }

  // Takes the COM segment data: its two length bytes and a final zero byte
  // are dropped. State 1 for any segment data (even when no comment
  // remains), 2 for none.
  void SetJPEGComment(const std::string& segmentData) override;
  std::string GetJPEGComment() override { return FComment; }

  // The file's comment when it has a comment segment (the state stays
  // otherwise); True when the state is then 1.
  bool LoadFromFile(const std::string& fileName) override;
  // The comment itself is stored, without length bytes; the stored state
  // comes back with it.
  bool SaveToStream(IOrvStream* stream) override;
  bool LoadFromStream(IOrvStream* stream) override;

protected:
  void Parse() override;

private:
  void SetComment(std::string comment, bool found);

  std::string FComment;
};

/*
 * Checks a filename container through its IFilename interface: the single-name getters answer an
 * empty text and the setters change nothing, while the list getters hand out copies and a
 * replacement reaches each exact match.
 */
#include "framework/FileNameInt.h"

#include <gtest/gtest.h>

namespace {

std::string TextOf(const IPtr<IStringList>& list) { return list->GetText(); }

TEST(FilenameContainerTest, AnswersTheFileNameOperations) {
  auto container = MakeRef<TIFilenameContainer>();
  TStringList& names = container->FileNames();
  names.Add("/a/x.jpg");
  names.Add("/a/X.jpg");
  names.Add("/a/x.jpg");
  IPtr<IFilename> filename = Query<IFilename>(container.get());
  ASSERT_TRUE(filename);

  EXPECT_EQ(filename->GetFileName(), "");
  EXPECT_EQ(filename->GetSortFileName(), "");
  EXPECT_FALSE(filename->IsDocumentFile());
  filename->SetFileName("/ignored");
  filename->SetStoredFileName("/ignored");
  EXPECT_EQ(names.Count(), 3);

  IPtr<IStringList> list = filename->GetFileNames();
  EXPECT_EQ(TextOf(list), "/a/x.jpg\r\n/a/X.jpg\r\n/a/x.jpg\r\n");
  list->Clear();  // a new list each time: the container keeps its names
  EXPECT_EQ(TextOf(filename->GetStoredFileNames()), "/a/x.jpg\r\n/a/X.jpg\r\n/a/x.jpg\r\n");

  // Exact comparison: "/a/X.jpg" stays.
  filename->ReplaceFileName("/a/x.jpg", "/b/y.jpg");
  EXPECT_EQ(TextOf(filename->GetFileNames()), "/b/y.jpg\r\n/a/X.jpg\r\n/b/y.jpg\r\n");

  // Both replaced names must now move from behind "/a/X.jpg" to the front to keep the list sorted,
  // and dupAccept lets the two equal results stay side by side.
  names.SetSorted(true);
  names.SetDuplicates(dupAccept);
  filename->ReplaceFileName("/b/y.jpg", "/0.jpg");
  EXPECT_EQ(TextOf(filename->GetFileNames()), "/0.jpg\r\n/0.jpg\r\n/a/X.jpg\r\n");
}

}  // namespace

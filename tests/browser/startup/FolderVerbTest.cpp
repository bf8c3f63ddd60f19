#include "browser/startup/FolderVerb.h"

#include "framework/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Points $XDG_DATA_HOME at a fresh folder for one test.
class FolderVerbTest : public ::testing::Test {
protected:
  void SetUp() override {
    const char* saved = std::getenv("XDG_DATA_HOME");
    FHadSaved = saved != nullptr;
    if (saved) FSaved = saved;
    setenv("XDG_DATA_HOME", Folder.Path().c_str(), 1);
  }
  void TearDown() override {
    if (FHadSaved) setenv("XDG_DATA_HOME", FSaved.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
  }

  static std::string Read(const std::string& fileName) {
    std::ifstream file(fileName, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  }
  static ino_t Inode(const std::string& fileName) {
    struct stat st {};
    return stat(fileName.c_str(), &st) == 0 ? st.st_ino : 0;
  }

  TTempFolder Folder;

private:
  bool FHadSaved = false;
  std::string FSaved;
};

struct QuoteCase {
  const char* Argument;
  const char* Quoted;  // as it stands in the file
};

class ExecQuoting : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(ExecQuoting, QuotesByTheDesktopEntryRules) {
  EXPECT_EQ(QuoteExecArgument(GetParam().Argument), GetParam().Quoted);
}

INSTANTIATE_TEST_SUITE_P(FolderVerb, ExecQuoting,
                         ::testing::Values(QuoteCase{"/usr/bin/brisvue", R"("/usr/bin/brisvue")"},
                                           QuoteCase{"/opt/My Apps/brisvue", R"("/opt/My Apps/brisvue")"},
                                           // Inside the quotes: \" \` \$ \\, then the value's own escape of "\".
                                           QuoteCase{R"(/a"b)", R"("/a\\"b")"},
                                           QuoteCase{"/a`b", R"("/a\\`b")"},
                                           QuoteCase{"/$HOME/x", R"("/\\$HOME/x")"},
                                           QuoteCase{R"(/a\b)", R"("/a\\\\b")"},
                                           // A percent sign is no field code.
                                           QuoteCase{"/100%/x", R"("/100%%/x")"},
                                           QuoteCase{"/a'b;c&d", R"("/a'b;c&d")"},
                                           QuoteCase{"/a\nb", R"("/a\nb")"}));

TEST_F(FolderVerbTest, WritesTheEntryForFolders) {
  ASSERT_TRUE(RegisterFolderVerb("Vantora Brisvue", "/opt/My Apps/brisvue"));
  const std::string fileName = Folder / "applications/Vantora-Brisvue-folder.desktop";
  EXPECT_EQ(FolderVerbFile("Vantora Brisvue"), fileName);
  EXPECT_EQ(Read(fileName),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=Vantora Brisvue\n"
            "Exec=\"/opt/My Apps/brisvue\" -ADD %f\n"
            "MimeType=inode/directory;\n"
            "NoDisplay=true\n"
            "Terminal=false\n");
  // Only the entry: no temporary file left, the MIME defaults untouched.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Folder / "applications"),
                          std::filesystem::directory_iterator()),
            1);
  EXPECT_FALSE(Folder.Exists("applications/mimeapps.list"));
  EXPECT_FALSE(Folder.Exists("mimeapps.list"));
}

TEST_F(FolderVerbTest, RewritesOnlyWhenTheEntryChanged) {
  const std::string fileName = FolderVerbFile("Vantora Brisvue");
  ASSERT_TRUE(RegisterFolderVerb("Vantora Brisvue", "/usr/bin/brisvue"));
  const ino_t first = Inode(fileName);
  ASSERT_NE(first, 0u);
  // The same entry again: the file is left as it is.
  ASSERT_TRUE(RegisterFolderVerb("Vantora Brisvue", "/usr/bin/brisvue"));
  EXPECT_EQ(Inode(fileName), first);
  // Another program file: a new file replaces the old one whole.
  ASSERT_TRUE(RegisterFolderVerb("Vantora Brisvue", "/usr/local/bin/brisvue"));
  EXPECT_NE(Inode(fileName), first);
  EXPECT_NE(Read(fileName).find("Exec=\"/usr/local/bin/brisvue\" -ADD %f\n"), std::string::npos);
  // A damaged entry is repaired.
  Folder.Write("applications/Vantora-Brisvue-folder.desktop", "[Desktop Entry]\nExec=");
  ASSERT_TRUE(RegisterFolderVerb("Vantora Brisvue", "/usr/local/bin/brisvue"));
  EXPECT_EQ(Read(fileName), FolderVerbEntry("Vantora Brisvue", "/usr/local/bin/brisvue"));
}

TEST_F(FolderVerbTest, NamesAreMadeSafeForTheFileAndTheEntry) {
  EXPECT_EQ(FolderVerbFile("A/B C\xC3\xA4.d_e"), Folder / "applications/A-B-C--.d_e-folder.desktop");
  const std::string entry = FolderVerbEntry("Line\nTwo\\x", "/p");
  EXPECT_NE(entry.find("Name=Line\\nTwo\\\\x\n"), std::string::npos);
}

TEST_F(FolderVerbTest, FailsWhereNoEntryCanBeWritten) {
  EXPECT_FALSE(RegisterFolderVerb("Vantora Brisvue", ""));
  // The data folder is a file: nothing can be made below it.
  const std::string file = Folder.Write("data-is-a-file");
  setenv("XDG_DATA_HOME", file.c_str(), 1);
  EXPECT_FALSE(RegisterFolderVerb("Vantora Brisvue", "/usr/bin/brisvue"));
  // A read-only folder.
  setenv("XDG_DATA_HOME", Folder.MakeFolder("ro").c_str(), 1);
  Folder.MakeFolder("ro/applications");
  chmod((Folder / "ro/applications").c_str(), 0500);
  if (geteuid() != 0) {
    EXPECT_FALSE(RegisterFolderVerb("Vantora Brisvue", "/usr/bin/brisvue"));
  }
}

}  // namespace

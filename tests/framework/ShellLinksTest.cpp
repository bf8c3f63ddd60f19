/*
 * Checks which names count as shortcuts and how a shortcut leads to its target, either through
 * symbolic links or through the text of a desktop entry. Good input is compared with the expected
 * path; input that cannot be resolved must raise Exception. The links and entries are created in a
 * temporary folder for each test.
 */
#include "framework/ShellLinks.h"

#include "platform/Exception.h"

#include "framework/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

TEST(ShellLinks, ShortcutExtensions) {
  for (const auto& [name, shortcut] : std::vector<std::pair<std::string, bool>>{
           {"a.lnk", true}, {"a.LNK", true}, {"a.Desktop", true}, {"a.lnk.Plg", false}, {"lnk", false}, {"a.Plg", false}})
    EXPECT_EQ(IsShortcutFile(name), shortcut) << name;
}

TEST(ShellLinks, SymbolicLinksAreFollowedToTheEnd) {
  TTempFolder folder;
  const std::string target = folder.Write("target/x.Plg");
  // The chain is x.lnk to first to target. The expected path is made canonical because the
  // temporary folder's own path may contain links.
  ASSERT_EQ(symlink(target.c_str(), (folder / "first").c_str()), 0);
  ASSERT_EQ(symlink((folder / "first").c_str(), (folder / "x.lnk").c_str()), 0);
  EXPECT_EQ(ResolveShortcut(folder / "x.lnk"), std::filesystem::canonical(target).string());

  ASSERT_EQ(symlink((folder / "loop2").c_str(), (folder / "loop1").c_str()), 0);
  ASSERT_EQ(symlink((folder / "loop1").c_str(), (folder / "loop2").c_str()), 0);
  EXPECT_THROW(ResolveShortcut(folder / "loop1"), Exception);
  ASSERT_EQ(symlink((folder / "missing").c_str(), (folder / "dangling.lnk").c_str()), 0);
  EXPECT_THROW(ResolveShortcut(folder / "dangling.lnk"), Exception);
  EXPECT_THROW(ResolveShortcut(folder / "nothing.lnk"), Exception);
  EXPECT_THROW(ResolveShortcut(folder.Path()), Exception);
}

TEST(ShellLinks, DesktopEntriesOfTypeLinkNameTheirTarget) {
  TTempFolder folder;
  auto entry = [&](const std::string& body) {
    // Each call rewrites the same file. The header line ends in CR LF and the body in LF, so mixed
    // line ends are covered too.
    return folder.Write("entry.desktop", "# comment\n[Desktop Entry]\r\n" + body);
  };
  EXPECT_EQ(ResolveShortcut(entry("Type=Link\nURL=file:///opt/My%20Plugins/a.Plg\n")), "/opt/My Plugins/a.Plg");
  EXPECT_EQ(ResolveShortcut(entry("URL = file://localhost/opt/a.Plg\nType = Link\n")), "/opt/a.Plg");
  EXPECT_EQ(ResolveShortcut(entry("Type=Link\nURL=/opt/with\\sblank.Plg\n")), "/opt/with blank.Plg");
  // A relative target is taken from the folder of the entry, not from the current directory.
  EXPECT_EQ(ResolveShortcut(entry("Type=Link\nURL=sub/a.Plg\n")), folder.Path() + "sub/a.Plg");
  // A shortcut in the Windows name is read the same way.
  EXPECT_EQ(ResolveShortcut(folder.Write("old.lnk", "[Desktop Entry]\nType=Link\nURL=/opt/a.Plg\n")), "/opt/a.Plg");

  // Wrong type, no URL, another scheme, a foreign host, an encoded null character, and a URL that
  // belongs to a different section.
  for (const char* bad : {"Type=Application\nURL=/opt/a.Plg\n", "Type=Link\n", "Type=Link\nURL=http://host/a.Plg\n",
                                 "Type=Link\nURL=file://other/opt/a.Plg\n", "Type=Link\nURL=file:///opt/a%00.Plg\n",
                                 "Type=Link\n[Other]\nURL=/opt/a.Plg\n"})
    EXPECT_THROW(ResolveShortcut(entry(bad)), Exception) << bad;
  // The entry itself is valid and the padding is a comment line, so only the size can make it
  // fail.
  const std::string large = entry("Type=Link\nURL=/opt/a.Plg\n" + std::string(70000, '#'));
  EXPECT_THROW(ResolveShortcut(large), Exception);
}

}  // namespace

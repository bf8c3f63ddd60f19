// Menu-item plug-in classes (class functions, glyphs from the module's
// resources, the image index made once), the option page "Plugins" over the
// test plug-in files and the "Info über Plugins" lines.
#include "framework/ExternalPluginFixture.h"

#include "framework/ExternalPluginProperties.h"
#include "framework/ExternalPluginStart.h"
#include "framework/ImageIndexList.h"
#include "framework/ModuleInstance.h"
#include "framework/StringListInt.h"
#include "framework/ui/MessageBoxes.h"
#include "framework/vcl/Bitmap.h"
#include "framework/vcl/ImgList.h"
#include "framework/vcl/InterfaceList.h"
#include "framework/vcl/OwnedObject.h"
#include "pictures/SharedImageLists.h"
#include "platform/ModuleResources.h"
#include "slideshow/TextVariables.h"
#include "slideshow/VariableImp.h"
#include "views/update/ExternalPluginPropertiesEditorFrameUnit.h"
#include "views/update/MenuItemPlugin.h"
#include "views/update/PluginInfoFormUnit.h"

#include <QPlainTextEdit>
#include <QTreeWidget>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Its glyph is the resource named after the class (MenuItemPluginTest.qrc).
class TGlyphTestMenuItemPlugin : public TMenuItemPlugin {
  BV_CLASS(TGlyphTestMenuItemPlugin, TMenuItemPlugin)
public:
  static std::string PluginCaption() { return "Glyph"; }
  // A description takes the place of the caption as the hint; the class below has none and falls
  // back to its caption.
  static std::string PluginDescription() { return "Mit Bild"; }
};

// The counterpart: no resource carries this class's name, so its glyph functions give null and its
// image indexes -1. It overrides what the first class leaves at the default.
class TNoGlyphTestMenuItemPlugin : public TMenuItemPlugin {
  BV_CLASS(TNoGlyphTestMenuItemPlugin, TMenuItemPlugin)
public:
  static std::string PluginCaption() { return "Ohne Bild"; }
  static std::string PluginCopyright() { return "(c) Test"; }
  // The key code of a letter is its capital's character code, so the shortcut is the modifier bit
  // combined with 'K'.
  static TShortCut ShortCut() { return scCtrl | 'K'; }
  static std::string AnchorItemName() { return "HelpUpdateAnchor"; }
};

// The program module's resources under its prefix for the test.
class TScopedProgramResources {
public:
  // Remembers the prefix in force before replacing it; an empty text means that none was
  // registered.
  TScopedProgramResources() : FOld(ModuleResourcePrefix(HInstance())) {
    RegisterModuleResourcePrefix(HInstance(), "brisvue");
  }
  ~TScopedProgramResources() {
    // An empty old prefix must be removed and not registered as an empty one, so that the module
    // is left as it was found.
    if (FOld.empty())
      UnregisterModuleResourcePrefix(HInstance());
    else
      RegisterModuleResourcePrefix(HInstance(), FOld);
  }

private:
  std::string FOld;
};

}  // namespace

TEST(MenuItemPlugin, ClassFunctionsGlyphsAndAnImageIndexMadeOnce) {
  // Has to stand before the glyph calls, because resources are looked up under the module's
  // prefix.
  TScopedProgramResources resources;
  const TMenuItemPluginClass* glyph = ClassOf<TGlyphTestMenuItemPlugin>();
  const TMenuItemPluginClass* none = ClassOf<TNoGlyphTestMenuItemPlugin>();
  // Both sizes default to the class name, so one resource serves for the large and the small
  // glyph.
  EXPECT_EQ(glyph->GlyphResourceName(), "TGlyphTestMenuItemPlugin");
  EXPECT_EQ(glyph->GlyphSmallResourceName(), "TGlyphTestMenuItemPlugin");
  EXPECT_EQ(glyph->Hint(), "Mit Bild");
  EXPECT_EQ(none->Hint(), "Ohne Bild");
  EXPECT_EQ(glyph->PluginVersion().Version, "1.0");
  EXPECT_EQ(glyph->ShortCut(), 0);
  EXPECT_EQ(none->ShortCut(), scCtrl | 'K');
  EXPECT_EQ(glyph->AnchorItemName(), "");
  EXPECT_TRUE(glyph->Execute());

  // The caller owns the bitmap; a class without a resource gives null, as checked further down.
  const std::unique_ptr<TBitmap> large = glyph->Glyph();
  ASSERT_NE(large, nullptr);
  EXPECT_EQ(large->Width(), 16);
  EXPECT_TRUE(large->Transparent());
  EXPECT_NE(glyph->GlyphSmall(), nullptr);
  EXPECT_EQ(none->Glyph(), nullptr);
  EXPECT_EQ(none->GlyphSmall(), nullptr);
  // An empty resource name gives null at once, whatever the class.
  EXPECT_EQ(LoadMenuItemPluginGlyph(glyph, "", true), nullptr);

  // Taken before the first request for an index, since that request is what adds the image. The
  // list is shared, so the test compares differences and not absolute counts.
  const int smallBefore = GetSmallImageList()->Count();
  const std::int32_t index = glyph->ObjectSmallImageIndex();
  ASSERT_GE(index, 0);
  // A second request finds the stored index. Without that the count below would have grown by two.
  EXPECT_EQ(glyph->ObjectSmallImageIndex(), index);
  EXPECT_EQ(GetSmallImageList()->Count(), smallBefore + 1);
  // The index is filed under the class pointer, which is how later requests find it.
  EXPECT_EQ(GetSmallImageIndexList()->IndexOfKey(glyph), index);
  // The window colour around the red square is masked out.
  const QImage icon = SmallImageListIcon(index).pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
  EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);
  // The middle of the 16 by 16 image stays opaque red, so the mask took away the background and
  // not the picture.
  EXPECT_EQ(icon.pixel(8, 8), qRgba(255, 0, 0, 255));
  // The large list gets its own image once.
  const int largeBefore = GetLargeImageList()->Count();
  const std::int32_t largeIndex = glyph->ObjectImageIndex();
  EXPECT_GE(largeIndex, 0);
  EXPECT_EQ(glyph->ObjectImageIndex(), largeIndex);
  EXPECT_EQ(GetLargeImageList()->Count(), largeBefore + 1);

  // -1 stands for no image. The count two lines down shows that nothing was added to the small
  // list on the way.
  EXPECT_EQ(none->ObjectSmallImageIndex(), -1);
  EXPECT_EQ(none->ObjectImageIndex(), -1);
  EXPECT_EQ(GetSmallImageList()->Count(), smallBefore + 1);
  EXPECT_TRUE(SmallImageListIcon(-1).isNull());
}

TEST(PluginInfoForm, ListsTheClassesAndTheVariables) {
  TOwnedObject<TPlugins> plugins(NewObject<TPlugins>());
  // The info lines follow the order in which the classes are added.
  plugins->AddPlugin(ClassOf<TGlyphTestMenuItemPlugin>());
  plugins->AddPlugin(ClassOf<TNoGlyphTestMenuItemPlugin>());
  std::vector<std::string> expected{"Geladene Plugins: 2",
                                    "",
                                    "Plugin: TGlyphTestMenuItemPlugin",
                                    "Titel: Glyph",
                                    "Beschreibung: Mit Bild",
                                    "Version: 1.0",
                                    "Copyright: ",
                                    "",
                                    "Plugin: TNoGlyphTestMenuItemPlugin",
                                    "Titel: Ohne Bild",
                                    "Beschreibung: ",
                                    "Version: 1.0",
                                    "Copyright: (c) Test",
                                    "",
                                    "",
                                    "Verfügbare Variablen:",
                                    ""};
  // The reference keeps the current factory alive while another takes its place, so that it can be
  // put back at the end.
  IPtr<IInterfaceFactory> saved = GetInterfaceFactory();
  // A factory without a variable list, so the section below its heading stays empty in the next
  // two checks.
  IPtr<IInterfaceFactory> factory(NewObject<TInterfaceFactory>());
  AssignInterfaceFactory(factory.get());
  EXPECT_EQ(TPluginInfoForm::InfoLines(plugins.get()), expected);
  // Without classes the memo starts with the variables.
  EXPECT_EQ(TPluginInfoForm::InfoLines(nullptr), (std::vector<std::string>{"Verfügbare Variablen:", ""}));

  // With the variable list: its number of names and the names.
  IPtr<TVariableList> variables = MakeRef<TVariableList>();
  variables->Add(static_cast<IVariable*>(MakeRef<TITextVariable>().get()));
  // InfoLines asks the factory on each call, so from here on the same call also returns the
  // variables.
  factory->RegisterSingleton(IIDOf<IVariableList>(), static_cast<IVariableList*>(variables.get()), HInstance());
  IPtr<IStringList> names = variables->GetNames(NewInterfaceList().get());
  // With no names the comparison below would prove nothing, so the test stops here in that case.
  ASSERT_GT(names->GetCount(), 0);
  // Continues the list built above: a count line such as "= 3", an empty line, then the names in
  // the order the list gives them.
  expected.push_back("= " + std::to_string(names->GetCount()));
  expected.push_back("");
  for (int i = 0; i < names->GetCount(); ++i) expected.push_back(names->Get(i));
  TPluginInfoForm form(nullptr, plugins.get());
  form.FillMemo();
  // Position 0 means that the memo begins with this text; the full content is compared through
  // InfoLines below.
  EXPECT_EQ(form.Memo->toPlainText().toStdString().find("Geladene Plugins: 2\n\nPlugin: TGlyphTestMenuItemPlugin"), 0u);
  EXPECT_EQ(TPluginInfoForm::InfoLines(plugins.get()), expected);
  // The factory is global, so later tests would otherwise run with this nearly empty one.
  AssignInterfaceFactory(saved.get());
}

class ExternalPluginPageTest : public ExternalPluginFixture {
protected:
  // The row of the file name; -1 when none.
  static int RowOf(const TExternalPluginPropertiesEditorFrame& frame, const std::string& fileName) {
    // Compares the bare file name and not the path. Callers check the result for -1 before using
    // it as an index.
    const auto& rows = frame.Rows();
    const auto it = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.FileName == fileName; });
    return it == rows.end() ? -1 : static_cast<int>(it - rows.begin());
  }
};

TEST_F(ExternalPluginPageTest, UntickedFilesAreNotLoadedAtTheNextStartAndFailuresShowTheirError) {
  // Returns the full path of the copy, which the rows and the file stamp are compared with later.
  const std::string recording = CopyPlugin("RecordingPlugin.Plg", "plugins/Recording.Plg");
  // Others may change it: refused, with the reason as its error.
  chmod(Folder.Write("plugins/Kaputt.Plg", "kein ELF").c_str(), 0666);
  TOwnedObject<TExternalPluginProperties> settings(NewObject<TExternalPluginProperties>());
  // True although one of the two files is refused: a failed plug-in does not stop the others from
  // loading.
  EXPECT_TRUE(LoadPluginsFromFolders(*Manager, settings.get(), {Folder / "plugins"}));

  QWidget parent;
  auto* frame = NewObject<TExternalPluginPropertiesEditorFrame>(&parent);
  // Must be set before SetProperties, which builds the rows from the manager in use at that
  // moment.
  frame->ManagerOverride = Manager;
  frame->SetProperties(settings.get());
  // The refused file gets a row too, so that the user can see why it is missing.
  ASSERT_EQ(frame->Rows().size(), 2u);
  // Rows are looked up by name, as the test does not rely on the order in which the folder is
  // read.
  const int ok = RowOf(*frame, "Recording.Plg");
  const int failed = RowOf(*frame, "Kaputt.Plg");
  ASSERT_GE(ok, 0);
  ASSERT_GE(failed, 0);
  EXPECT_EQ(frame->Rows()[ok].Status, "Ok");
  EXPECT_EQ(frame->Rows()[ok].Path, recording);
  EXPECT_EQ(frame->Rows()[failed].Status, "Fehler");
  ASSERT_FALSE(frame->Rows()[failed].ErrorText.empty());
  // A row and its tree item share one index, so the index found in Rows also picks the item.
  QTreeWidgetItem* okItem = frame->PluginList->topLevelItem(ok);
  EXPECT_EQ(okItem->checkState(0), Qt::Checked);
  EXPECT_EQ(okItem->text(1).toStdString(), recording);
  EXPECT_EQ(frame->PluginList->headerItem()->text(2), "Status");

  // The error on a double click of the failed row; nothing for the other.
  std::vector<std::string> shown;
  // Collects the text and answers OK, so no real message box can block the test.
  TMessageBoxHandler saved = SetMessageBoxHandler([&](const std::string& text, TMsgDlgType, TMsgDlgButtons) {
    shown.push_back(text);
    return mrOk;
  });
  // A row without an error must stay silent. The single entry in shown then has to come from the
  // second call.
  frame->ShowRowError(ok);
  frame->ShowRowError(failed);
  SetMessageBoxHandler(saved);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "Fehlermeldung beim Laden des Plugins:\n" + frame->Rows()[failed].ErrorText);

  // Unticking puts the file's stamp on the ignore list.
  okItem->setCheckState(0, Qt::Unchecked);
  EXPECT_TRUE(frame->Rows()[ok].Ignore);
  ASSERT_EQ(settings->Lines.GetCount(), 1);
  // Made by the manager itself, so the test does not depend on how a stamp is put together.
  std::string stamp;
  Manager->MakeFileStamp(recording, stamp);
  EXPECT_EQ(settings->Lines.Get(0), stamp);

  // The next start: the file is not loaded, and its row shows unticked
  // without status.
  TOwnedObject<TExternalPluginManager> next(NewObject<TExternalPluginManager>(Plugins));
  LoadPluginsFromFolders(*next, settings.get(), {Folder / "plugins"});
  for (int i = 0; i < next->Packages->GetCount(); ++i) EXPECT_NE(next->Packages->GetPackage(i)->FileName, recording);
  auto* again = NewObject<TExternalPluginPropertiesEditorFrame>(&parent);
  again->ManagerOverride = next.get();
  again->SetProperties(settings.get());
  const int ignored = RowOf(*again, "Recording.Plg");
  // The ignored file still has a row. Without it the user could not tick it again.
  ASSERT_GE(ignored, 0);
  EXPECT_TRUE(again->Rows()[ignored].Ignore);
  // Neither Ok nor Fehler, because no attempt to load the file was made.
  EXPECT_EQ(again->Rows()[ignored].Status, "");
  EXPECT_EQ(again->PluginList->topLevelItem(ignored)->checkState(0), Qt::Unchecked);
  // Ticked again: off the list.
  again->PluginList->topLevelItem(ignored)->setCheckState(0, Qt::Checked);
  // Ticking removes the stamp again, so the following start would load the file.
  EXPECT_EQ(settings->Lines.GetCount(), 0);
}

/*
 * Shows a read-only text about the registered plug-ins and the available text variables. InfoLines
 * builds the text line by line from the plug-in metaclasses and the variable list, without
 * touching the dialog, so it can be called without one. FillMemo joins those lines into the memo,
 * and showEvent calls it, so the list reflects what is registered when the dialog appears rather
 * than when it was constructed.
 */
#include "views/update/PluginInfoFormUnit.h"

#include "framework/InterfaceFactoryTools.h"
#include "framework/Localizer.h"
#include "framework/Plugins.h"
#include "framework/StringListInt.h"
#include "framework/vcl/InterfaceList.h"
#include "slideshow/VariableInt.h"
#include "views/widgets/PlainTextEdit.h"

#include <QPushButton>

namespace {

constexpr TResourceString SPluginInfoCaption{"PluginInfoFormUnit.SPluginInfoCaption", "Info über Plugins"};
constexpr TResourceString SPluginInfoClose{"PluginInfoFormUnit.SPluginInfoClose", "&Schließen"};
constexpr TResourceString SLoadedPlugins{"PluginInfoFormUnit.SLoadedPlugins", "Geladene Plugins: %d"};
constexpr TResourceString SPluginClass{"PluginInfoFormUnit.SPluginClass", "Plugin: %s"};
constexpr TResourceString SPluginTitle{"PluginInfoFormUnit.SPluginTitle", "Titel: %s"};
constexpr TResourceString SPluginDescription{"PluginInfoFormUnit.SPluginDescription", "Beschreibung: %s"};
constexpr TResourceString SPluginVersion{"PluginInfoFormUnit.SPluginVersion", "Version: %s%s"};
constexpr TResourceString SPluginCopyright{"PluginInfoFormUnit.SPluginCopyright", "Copyright: %s"};
constexpr TResourceString SAvailableVariables{"PluginInfoFormUnit.SAvailableVariables", "Verfügbare Variablen:"};

// The text with its placeholders ("%s", "%d") replaced in order; a
// translation with fewer placeholders keeps what it has.
std::string FillPlaceholders(std::string text, const std::vector<std::string>& values) {
  // "Version: %s%s" with "1.0" and "b2" becomes "Version: 1.0b2". Surplus placeholders stay in the
  // text as they are.
  std::size_t from = 0;
  for (const std::string& value : values) {
    std::size_t at = text.find('%', from);
    // A percent sign at the very end or before another character is ordinary text: in "100% %d"
    // the first one is passed over and the second is filled.
    while (at != std::string::npos && (at + 1 >= text.size() || (text[at + 1] != 's' && text[at + 1] != 'd')))
      at = text.find('%', at + 1);
    if (at == std::string::npos) break;
    text.replace(at, 2, value);
    // The search resumes behind the inserted value, so a "%s" inside a plug-in's own description
    // is not taken for a placeholder.
    from = at + value.size();
  }
  return text;
}

}  // namespace

TPluginInfoForm::TPluginInfoForm(QWidget* owner, TPlugins* plugins) : QDialog(owner), FPlugins(plugins) {
  setObjectName("PluginInfoForm");
  setWindowTitle(QString::fromStdString(LoadResString(SPluginInfoCaption)));
  resize(500, 314);
  // Both controls are children of the dialog, which deletes them. They sit at fixed positions
  // without a layout: 8 + 484 and 417 + 75 both end at 492, 8 pixels short of the width of 500.
  Memo = new TPlainTextEdit(this);
  Memo->setObjectName("Memo");
  Memo->setReadOnly(true);
  Memo->setGeometry(8, 8, 484, 264);
  CloseButton = new QPushButton(QString::fromStdString(LoadResString(SPluginInfoClose)), this);
  CloseButton->setObjectName("CloseButton");
  CloseButton->setGeometry(417, 281, 75, 25);
  CloseButton->setDefault(true);
  connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
}

std::vector<std::string> TPluginInfoForm::InfoLines(TPlugins* plugins) {
  std::vector<std::string> lines;
  if (plugins != nullptr) {
    lines.push_back(FillPlaceholders(LoadResString(SLoadedPlugins), {std::to_string(plugins->GetCount())}));
    lines.emplace_back();
    for (int i = 0; i < plugins->GetCount(); ++i) {
      const TPluginClass* cls = plugins->GetItem(i)->PluginClass();
      const TPluginVersion version = cls->PluginVersion();
      lines.push_back(FillPlaceholders(LoadResString(SPluginClass), {cls->ClassName()}));
      lines.push_back(FillPlaceholders(LoadResString(SPluginTitle), {cls->PluginCaption()}));
      lines.push_back(FillPlaceholders(LoadResString(SPluginDescription), {cls->PluginDescription()}));
      // Version and build are joined without a space, so a build text has to bring its own
      // separator.
      lines.push_back(FillPlaceholders(LoadResString(SPluginVersion), {version.Version, version.Build}));
      lines.push_back(FillPlaceholders(LoadResString(SPluginCopyright), {cls->PluginCopyright()}));
      lines.emplace_back();
    }
  }
  // Sets the variables apart from the plug-in part by one more blank line; without a plug-in list
  // the heading comes first.
  if (!lines.empty()) lines.emplace_back();
  lines.push_back(LoadResString(SAvailableVariables));
  lines.emplace_back();
  // Without a variable list, or without names from it, the text ends after the heading.
  if (IPtr<IVariableList> variables = TryCreateInterface<IVariableList>()) {
    IPtr<IInterfaceList> context = NewInterfaceList();
    if (IPtr<IStringList> names = variables->GetNames(context.get())) {
      lines.push_back("= " + std::to_string(names->GetCount()));
      lines.emplace_back();
      for (int i = 0; i < names->GetCount(); ++i) lines.push_back(names->Get(i));
    }
  }
  return lines;
}

void TPluginInfoForm::FillMemo() {
  QStringList text;
  for (const std::string& line : InfoLines(FPlugins)) text.append(QString::fromStdString(line));
  Memo->setPlainText(text.join(QLatin1Char('\n')));
}

void TPluginInfoForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FillMemo();
}

/*
 * Turns the registered view plug-ins into actions and finds the plug-in behind an action again.
 * CreateViewPluginActions stores each plug-in as a void pointer and sets a marker property;
 * ViewPluginOfAction reads the pointer only where the marker is set, since the data of other
 * actions may hold something else.
 */
#include "views/docking/ViewPlugin.h"

#include "framework/vcl/OwnedObject.h"
#include "views/widgets/ActionListAnchoring.h"

#include <QAction>
#include <QString>
#include <QVariant>

namespace {
// The property that marks an action as a view plug-in's; the plug-in itself
// rides in the action's data.
constexpr const char* ViewPluginActionProperty = "brisvueViewPluginAction";
}  // namespace

TViewPlugin* ViewPluginOfAction(const QAction* action) {
  if (action == nullptr || !action->property(ViewPluginActionProperty).toBool()) return nullptr;
  return static_cast<TViewPlugin*>(action->data().value<void*>());
}

QList<QAction*> CreateViewPluginActions(const std::string& anchor, QList<QAction*>& actionList,
                                        IActionListAnchoring* manager, TPlugins* registry,
                                        const std::function<void(QAction* action)>& onExecute, QObject* owner) {
  QList<QAction*> made;
  if (registry == nullptr) return made;
  TOwnedObject<TPlugins> plugins(registry->GetPluginsOfClass(ClassOf<TViewPlugin>()));
  if (!plugins) return made;
  for (int i = 0; i < plugins->GetCount(); ++i) {
    TPluginListItem* item = plugins->GetItem(i);
    auto* plugin = static_cast<TViewPlugin*>(item->GetInstance());
    const TPluginClass* pluginClass = item->PluginClass();
    auto* action = new QAction(QString::fromStdString(pluginClass->PluginCaption()), owner);
    const QString hint = QString::fromStdString(pluginClass->PluginDescription());
    action->setToolTip(hint);
    action->setStatusTip(hint);
    // A bare pointer that owns nothing: ViewPluginOfAction may be used only while the plug-in
    // instance lives. It is stored from a TViewPlugin*, the type it is cast back to.
    action->setData(QVariant::fromValue(static_cast<void*>(plugin)));
    action->setProperty(ViewPluginActionProperty, true);
    // The lambda copies onExecute, because the caller's reference may be gone when the action
    // triggers.
    if (onExecute) QObject::connect(action, &QAction::triggered, action, [onExecute, action] { onExecute(action); });
    actionList.append(action);
    made.append(action);
  }
  if (manager != nullptr && !made.isEmpty()) manager->AddActionList(anchor, made);
  return made;
}

#pragma once
// View plug-ins: one plug-in class per kind of view, registered with the
// plug-in registry. The main window lists them as actions of its view menu
// and makes views through them, both when the user opens a view and when a
// layout asks for one.
//
// A view unit declares
//   class TFooViewPlugin : public TViewPlugin {
//     BV_CLASS(TFooViewPlugin, TViewPlugin)
//   public:
//     static const TViewClass* ViewClass() { return ClassOf<TFooView>(); }
//     static std::string PluginDescription() { return "..."; }
//   };
// and registers it with the registry; the caption follows the view class.

#include "framework/Plugins.h"
#include "views/docking/ViewManager.h"

#include <QList>

#include <functional>
#include <string>

class IActionListAnchoring;
class QAction;
class QObject;
class QWidget;

// The class functions of view plug-ins.
struct TViewPluginClass : TPluginClass {
  using TPluginClass::TPluginClass;
  // The view class the plug-in makes; nil for the base class.
  virtual const TViewClass* ViewClass() const = 0;
  // A new view of ViewClass inside owner, which owns it; nil without a view
  // class.
  virtual TView* CreateView(QWidget* owner) const = 0;
};

class TViewPlugin : public TPlugin {
public:
  using MetaIntf = TViewPluginClass;
  template <class T, class M>
  struct MetaImpl : TPlugin::MetaImpl<T, M> {
    // The caption is always the view class's: the menu and the view's own
    // title agree.
    std::string PluginCaption() const override {
      const TViewClass* viewClass = T::ViewClass();
      return viewClass != nullptr ? viewClass->DefaultCaption() : std::string();
    }
    const TViewClass* ViewClass() const override { return T::ViewClass(); }
    TView* CreateView(QWidget* owner) const override {
      const TViewClass* viewClass = T::ViewClass();
      return viewClass != nullptr ? viewClass->CreateView(owner) : nullptr;
    }
  };
  BV_CLASS(TViewPlugin, TPlugin)
public:
  TViewPlugin() = default;

  static TPluginVersion PluginVersion() { return {"1.0", ""}; }
  static const TViewClass* ViewClass() { return nullptr; }

  const TViewPluginClass* ViewPluginClassType() const { return ClassTypeAs<TViewPluginClass>(); }
};

// The view plug-in an action of CreateViewPluginActions stands for; nil for
// any other action.
TViewPlugin* ViewPluginOfAction(const QAction* action);

// One action per plug-in of registry that derives from TViewPlugin, in
// registry order: owned by owner, appended to actionList, with the
// plug-in's caption as text and its description as hint, the plug-in
// instance as its data (ViewPluginOfAction) and onExecute called with the
// action when it is triggered. The new actions, in their order, go to
// manager at anchor when there is a manager. Answers the new actions.
QList<QAction*> CreateViewPluginActions(const std::string& anchor, QList<QAction*>& actionList,
                                        IActionListAnchoring* manager, TPlugins* registry,
                                        const std::function<void(QAction* action)>& onExecute, QObject* owner);

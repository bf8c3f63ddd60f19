#pragma once
// The ways a user pastes into a multi-line text field, on a real X server:
// Ctrl+V, Shift+Insert, a middle click, the context menu's paste and a drop.
// Walked while no program owns the clipboard or the selection (right after
// a login, or once the program that copied has ended), the text typed
// stays; with another program (xclip) owning a text, it is pasted.

#include "XTestInput.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

enum class TPasteWay { ControlV, ShiftInsert, MiddleClick, ContextMenu, Drop };

inline const char* PasteWayName(TPasteWay way) {
  switch (way) {
    case TPasteWay::ControlV: return "Ctrl+V";
    case TPasteWay::ShiftInsert: return "Shift+Insert";
    case TPasteWay::MiddleClick: return "a middle click";
    case TPasteWay::ContextMenu: return "the context menu's paste";
    default: return "a drop";
  }
}

// Another program that owns the clipboard or the selection with a text
// (xclip, kept in the foreground), until it is stopped.
class TOtherClipboardOwner {
public:
  static bool Available() { return !QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty(); }
  TOtherClipboardOwner(QClipboard::Mode mode, const QString& text) : FMode(mode), FText(text) {
    FProcess.start(QStringLiteral("xclip"), {QStringLiteral("-quiet"), QStringLiteral("-selection"),
                                             mode == QClipboard::Selection ? QStringLiteral("primary")
                                                                           : QStringLiteral("clipboard")});
    FProcess.write(text.toUtf8());
    FProcess.closeWriteChannel();
  }
  ~TOtherClipboardOwner() { Stop(); }
  TOtherClipboardOwner(const TOtherClipboardOwner&) = delete;
  TOtherClipboardOwner& operator=(const TOtherClipboardOwner&) = delete;
  // The program sees the text as the clipboard's (the selection's).
  bool Owns() const {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(FMode);
    return FProcess.state() == QProcess::Running && data != nullptr && data->text() == FText;
  }
  void Stop() {
    if (FProcess.state() == QProcess::NotRunning) return;
    FProcess.kill();
    FProcess.waitForFinished(10000);
  }

private:
  QClipboard::Mode FMode;
  QString FText;
  QProcess FProcess;
};

class TPasteWalk final : public QObject {
public:
  using TWait = std::function<bool(const std::function<bool()>&)>;
  TPasteWalk(TXTestInput& input, TWait waitFor) : FInput(input), FWaitFor(std::move(waitFor)) {
    qApp->installEventFilter(this);
  }
  ~TPasteWalk() override { qApp->removeEventFilter(this); }

  // What was walked, a line a case.
  std::vector<std::string> Walked;

  // Nobody owns the clipboard or the selection: our own program lets go of
  // them, which also ends another owner's hold.
  bool NoOwner() {
    for (QClipboard::Mode mode : {QClipboard::Clipboard, QClipboard::Selection}) {
      QGuiApplication::clipboard()->clear(mode);
      if (!FWaitFor([&] { return NobodyOwns(mode); })) return false;
    }
    return true;
  }

  // Clicks into the field and types a word there; false, with the failure
  // added, when the field does not take it.
  bool TypeWord(QPlainTextEdit* field) {
    const QPoint at = field->viewport()->mapToGlobal(QPoint(20, 8));
    if (!FWaitFor([&] { return QApplication::widgetAt(at) == field->viewport(); })) {
      QWidget* there = QApplication::widgetAt(at);
      ADD_FAILURE() << "the field is not on the screen: " << (there ? there->metaObject()->className() : "nothing")
                    << " is at " << at.x() << "," << at.y();
      return false;
    }
    Click(at, 1);
    if (!FWaitFor([&] { return QApplication::focusWidget() == field; })) {
      QWidget* focus = QApplication::focusWidget();
      ADD_FAILURE() << "the click did not give the field the keys: they are with "
                    << (focus ? focus->metaObject()->className() : "nothing");
      return false;
    }
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral(u"Urlaub"));
    if (field->toPlainText() == QStringLiteral(u"Urlaub")) return true;
    ADD_FAILURE() << "the word typed is not there: \"" << field->toPlainText().toStdString() << "\"";
    return false;
  }

  // Every way of pasting into the field while nobody owns the clipboard:
  // the program lives and the word typed stays. prepare makes the field
  // show before each case; where names it. The context menu's case needs
  // another owner while the menu opens (its paste is offered only then).
  void PastesOfNothing(QPlainTextEdit* field, const std::string& where, const std::function<bool()>& prepare) {
    for (TPasteWay way : {TPasteWay::ControlV, TPasteWay::ShiftInsert, TPasteWay::MiddleClick,
                          TPasteWay::ContextMenu, TPasteWay::Drop}) {
      const std::string what = where + ", " + PasteWayName(way) + " of nothing";
      SCOPED_TRACE(what);
      if (way == TPasteWay::ContextMenu && !TOtherClipboardOwner::Available()) continue;
      ASSERT_TRUE(prepare()) << "the field did not show";
      ASSERT_TRUE(TypeWord(field));
      ASSERT_TRUE(NoOwner()) << "the clipboard still has an owner";
      switch (way) {
        case TPasteWay::ControlV:
          PressWith(ControlKey, KeyV);
          break;
        case TPasteWay::ShiftInsert:
          PressWith(ShiftKey, InsertKey);
          break;
        case TPasteWay::MiddleClick:
          Click(field->viewport()->mapToGlobal(QPoint(20, 8)), 2);
          break;
        case TPasteWay::ContextMenu:
          PasteFromTheMenuOfAnOwnerThatWent(field);
          break;
        case TPasteWay::Drop: {
          QMimeData nothing;
          DropOn(field, &nothing);
          QMimeData picture;
          QImage image(4, 4, QImage::Format_RGB32);
          image.fill(Qt::red);
          picture.setImageData(image);
          DropOn(field, &picture);
          break;
        }
      }
      if (HasFatalFailure()) return;
      EXPECT_EQ(field->toPlainText().toStdString(), "Urlaub") << "the paste of nothing changed the text";
      Walked.push_back(what + ": \"" + field->toPlainText().toStdString() + "\"");
    }
  }

  // Another program's text, from the clipboard by Ctrl+V and from the
  // selection by a middle click, is pasted.
  void PastesOfAnotherProgram(QPlainTextEdit* field, const std::string& where, const std::function<bool()>& prepare) {
    struct TOwned {
      QClipboard::Mode Mode;
      const char* Text;
      TPasteWay Way;
    };
    for (const TOwned& owned : {TOwned{QClipboard::Clipboard, "Sommer", TPasteWay::ControlV},
                                TOwned{QClipboard::Selection, "Herbst", TPasteWay::MiddleClick}}) {
      const std::string what = where + ", " + PasteWayName(owned.Way) + " of another program's \"" + owned.Text + "\"";
      SCOPED_TRACE(what);
      ASSERT_TRUE(prepare()) << "the field did not show";
      ASSERT_TRUE(TypeWord(field));
      ASSERT_TRUE(NoOwner()) << "the clipboard still has an owner";
      TOtherClipboardOwner owner(owned.Mode, QString::fromUtf8(owned.Text));
      ASSERT_TRUE(FWaitFor([&] { return owner.Owns(); })) << "xclip did not take it";
      if (owned.Way == TPasteWay::ControlV) {
        field->moveCursor(QTextCursor::End);
        PressWith(ControlKey, KeyV);
      } else {
        Click(field->viewport()->mapToGlobal(QPoint(2, 8)), 2);
      }
      EXPECT_TRUE(field->toPlainText().contains(QString::fromUtf8(owned.Text)))
          << "the text was not pasted: \"" << field->toPlainText().toStdString() << "\"";
      Walked.push_back(what + ": \"" + field->toPlainText().toStdString() + "\"");
    }
    NoOwner();
  }

  bool eventFilter(QObject*, QEvent* event) override {
    // The paste runs on the key's press or the middle button's release.
    if (event->spontaneous() &&
        ((event->type() == QEvent::KeyRelease && static_cast<QKeyEvent*>(event)->key() == FAwaitedKey) ||
         (event->type() == QEvent::MouseButtonRelease &&
          static_cast<QMouseEvent*>(event)->button() == FAwaitedButton)))
      FArrived = true;
    return false;
  }

private:
  static constexpr unsigned long KeyV = 0x76;
  static constexpr unsigned long InsertKey = 0xff63;
  static constexpr unsigned long ControlKey = 0xffe3;
  static constexpr unsigned long ShiftKey = 0xffe1;

  static bool NobodyOwns(QClipboard::Mode mode) {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(mode);
    return data == nullptr || data->formats().isEmpty();
  }

  // A key with a modifier held, through the X server; back once the
  // program has handled it.
  void PressWith(unsigned long modifier, unsigned long key) {
    FAwaitedKey = key == KeyV ? Qt::Key_V : Qt::Key_Insert;
    FAwaitedButton = Qt::NoButton;
    FArrived = false;
    FInput.KeyDown(modifier);
    FInput.KeyClick(key);
    FInput.KeyUp(modifier);
    FInput.Sync();
    EXPECT_TRUE(FWaitFor([&] { return FArrived; })) << "the key never arrived";
  }

  // A click of the button (1 left, 2 middle, 3 right), back once the
  // program has handled it.
  void Click(const QPoint& at, unsigned int button) {
    FAwaitedKey = Qt::Key_unknown;
    FAwaitedButton = button == 1 ? Qt::LeftButton : button == 2 ? Qt::MiddleButton : Qt::RightButton;
    FArrived = false;
    FInput.Click(at, button);
    FInput.Sync();
    EXPECT_TRUE(FWaitFor([&] { return FArrived; })) << "the click never arrived";
  }

  // The context menu opens while another program owns a text, so its paste
  // is offered; that program ends before "Einfügen" is clicked.
  void PasteFromTheMenuOfAnOwnerThatWent(QPlainTextEdit* field) {
    TOtherClipboardOwner owner(QClipboard::Clipboard, QStringLiteral(u"Sommer"));
    ASSERT_TRUE(FWaitFor([&] { return owner.Owns(); })) << "xclip did not take the clipboard";
    Click(field->viewport()->mapToGlobal(QPoint(20, 8)), 3);
    QMenu* menu = nullptr;
    QAction* paste = nullptr;
    ASSERT_TRUE(FWaitFor([&] {
      menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (menu == nullptr) return false;
      for (QAction* action : menu->actions())
        if (action->objectName() == QStringLiteral("edit-paste")) paste = action;
      return paste != nullptr && menu->isVisible();
    })) << "the context menu with its paste did not open";
    EXPECT_TRUE(paste->isEnabled()) << "the paste was not offered while a program owned a text";
    owner.Stop();
    ASSERT_TRUE(FWaitFor([&] { return NobodyOwns(QClipboard::Clipboard); })) << "the clipboard's owner did not go";
    Click(menu->mapToGlobal(menu->actionGeometry(paste).center()), 1);
    ASSERT_TRUE(FWaitFor([&] { return QApplication::activePopupWidget() == nullptr; })) << "the menu stayed";
  }

  // A drag of data over the field, dropped, as a drop from another program
  // arrives.
  static void DropOn(QPlainTextEdit* field, QMimeData* data) {
    QWidget* target = field->viewport();
    const QPoint at(target->width() / 2, 8);
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
  }

  static bool HasFatalFailure() { return ::testing::Test::HasFatalFailure(); }

  TXTestInput& FInput;
  TWait FWaitFor;
  int FAwaitedKey = Qt::Key_unknown;
  Qt::MouseButton FAwaitedButton = Qt::NoButton;
  bool FArrived = false;
};

/*
 * Puts a proxy model between Qt's file list and its view, which rewrites the size and date texts
 * in the default locale. An event filter on the application sees each dialog being shown and
 * installs the proxy then. Other columns and roles pass through unchanged.
 */
#include "framework/ui/FileDialogLocale.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>

namespace {

// The columns of QFileSystemModel.
constexpr int SizeColumn = 1;
constexpr int DateColumn = 3;

class TLocalizedFileList : public QIdentityProxyModel {
public:
  explicit TLocalizedFileList(QObject* parent) : QIdentityProxyModel(parent) {}

  QVariant data(const QModelIndex& index, int role) const override {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    // Only the displayed text is replaced, so icons, alignment and the other roles still come from
    // the file model.
    if (files == nullptr || role != Qt::DisplayRole ||
        (index.column() != SizeColumn && index.column() != DateColumn))
      return QIdentityProxyModel::data(index, role);
    const QModelIndex source = mapToSource(index);
    // Folders and drives show no size.
    if (index.column() == SizeColumn)
      return files->isDir(source) ? QIdentityProxyModel::data(index, role)
                                  : QVariant(QLocale().formattedDataSize(files->size(source)));
    return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
  }
};

}  // namespace

TFileDialogLocale::TFileDialogLocale() {
  if (QCoreApplication::instance() != nullptr) QCoreApplication::instance()->installEventFilter(this);
}

TFileDialogLocale::~TFileDialogLocale() {
  // The application may already be gone when this object is destroyed.
  if (QCoreApplication::instance() != nullptr) QCoreApplication::instance()->removeEventFilter(this);
}

void TFileDialogLocale::Apply(QFileDialog& dialog) {
  // A dialog shown a second time already has its proxy, so none is stacked on another.
  if (dialog.proxyModel() != nullptr || dialog.findChild<QAbstractItemView*>() == nullptr) return;
  dialog.setProxyModel(new TLocalizedFileList(&dialog));
}

bool TFileDialogLocale::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Show)
    if (auto* dialog = qobject_cast<QFileDialog*>(watched)) Apply(*dialog);
  // False lets the show event go on to the dialog.
  return false;
}

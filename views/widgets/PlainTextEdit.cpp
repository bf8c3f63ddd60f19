/*
 * Both overrides ask the same test first, so data that is null or holds no text stops here and
 * never reaches Qt's own paste code.
 */
#include "views/widgets/PlainTextEdit.h"

#include <QMimeData>

bool TPlainTextEdit::BringsText(const QMimeData* source) { return source != nullptr && source->hasText(); }

bool TPlainTextEdit::canInsertFromMimeData(const QMimeData* source) const {
  return BringsText(source) && QPlainTextEdit::canInsertFromMimeData(source);
}

void TPlainTextEdit::insertFromMimeData(const QMimeData* source) {
  if (BringsText(source)) QPlainTextEdit::insertFromMimeData(source);
}

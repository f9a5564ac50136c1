#include "ui/poke_box.h"

#include <QKeyEvent>

namespace kantelo {

namespace {

constexpr int kEnter = 13;
constexpr int kBackspace = 8;

// The character code a key types, or 0 when it types none. Editing keys and shortcuts (Delete,
// Ctrl+A, Ctrl+Z, ...) carry control characters as their text; they type nothing, so the box
// handles them itself.
int characterCode(const QKeyEvent& event) {
  if (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) return kEnter;
  if (event.key() == Qt::Key_Backspace) return kBackspace;
  if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return 0;
  const QString text = event.text();
  if (text.size() != 1 || !text.front().isPrint()) return 0;
  return text.front().unicode();
}

}  // namespace

PokeBox::PokeBox(QWidget* parent) : QLineEdit(parent) {
  // Text committed by an input method would pass by the filter: typing comes as keys only.
  setAttribute(Qt::WA_InputMethodEnabled, false);
}

void PokeBox::keyPressEvent(QKeyEvent* event) {
  const int typed = characterCode(*event);
  if (typed == 0 || !filter_) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  const int passed = filter_(typed);
  if (passed == 0) {
    event->accept();
  } else if (passed == typed) {
    QLineEdit::keyPressEvent(event);
  } else {
    // The filter replaced the character ("a" -> "A"): the box types the replacement instead.
    const QChar c(passed);
    QKeyEvent replaced(event->type(), c.toUpper().unicode(), event->modifiers(), QString(c));
    QLineEdit::keyPressEvent(&replaced);
  }
}

}  // namespace kantelo

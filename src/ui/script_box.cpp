#include "ui/script_box.h"

#include <QTextCursor>
#include <algorithm>

namespace kantelo {

std::string QtScriptBox::text() const {
  // One byte per character of the box, so positions carry over; a script is plain ASCII and
  // anything else only has to stay unequal to it.
  std::string text;
  for (QChar c : edit_.toPlainText()) {
    if (c == u'\n') {
      text += "\r\n";
    } else {
      text += c.unicode() < 128 ? static_cast<char>(c.unicode()) : '?';
    }
  }
  return text;
}

int QtScriptBox::editPosition(int crlfPosition) const {
  const QString plain = edit_.toPlainText();
  int crlf = 0;
  int position = 0;
  for (; position < plain.size() && crlf < crlfPosition; ++position) crlf += plain[position] == u'\n' ? 2 : 1;
  // A position between CR and LF belongs before the line feed.
  return crlf > crlfPosition ? position - 1 : position;
}

void QtScriptBox::select(int start, int length) {
  const int end = editPosition(start + length);
  QTextCursor cursor = edit_.textCursor();
  const int anchor = editPosition(start);
  if (cursor.anchor() == anchor && cursor.position() == end) return;
  cursor.setPosition(anchor);
  cursor.setPosition(end, QTextCursor::KeepAnchor);
  edit_.setTextCursor(cursor);
  // A run does not return to the event loop while it waits: paint now, so the line that waits shows.
  edit_.viewport()->repaint();
}

}  // namespace kantelo

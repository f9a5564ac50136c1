#include "ui/fit_text.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <algorithm>

namespace kantelo {

namespace {

constexpr qreal kSmallestPoints = 5.0;
// What a line edit keeps free beside its text: Qt's horizontal margin on each side, plus a pixel
// for the cursor.
constexpr int kLineEditMargins = 2 * 2 + 1;

int widest(const QFont& font, const QStringList& texts) {
  const QFontMetrics metrics(font);
  int w = 0;
  for (const QString& t : texts) w = std::max(w, metrics.horizontalAdvance(t));
  return w;
}

}  // namespace

int textRoom(const QWidget& control) {
  if (const auto* edit = qobject_cast<const QLineEdit*>(&control)) {
    QStyleOptionFrame option;
    option.initFrom(edit);
    const int frame =
        edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    const QMargins margins = edit->textMargins();
    return edit->width() - 2 * frame - margins.left() - margins.right() - kLineEditMargins;
  }
  return control.contentsRect().width();
}

void fitFontToTexts(QWidget& control, const QStringList& texts) {
  QFont font = control.font();
  qreal points = font.pointSizeF();
  if (points <= 0) return;  // a pixel-sized font: left as it is
  const int room = textRoom(control);
  while (points > kSmallestPoints && widest(font, texts) > room) {
    points -= 0.5;
    font.setPointSizeF(points);
  }
  control.setFont(font);
}

}  // namespace kantelo

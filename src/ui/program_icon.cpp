/*
 * Paints a rounded square with a note at a requested size and collects four sizes into one icon.
 */
#include "ui/program_icon.h"

#include <QPainter>
#include <QPainterPath>

namespace kantelo {

QPixmap programPixmap(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // The shapes below use a 32 by 32 grid; a size of 64 doubles them, pen width included. Drawing
  // each size afresh keeps small icons sharper than shrinking one picture.
  p.scale(size / 32.0, size / 32.0);
  p.setPen(QPen(QColor(0x55, 0x55, 0x66), 1.5));
  p.setBrush(QColor(0xC8, 0xC8, 0xD0));
  p.drawRoundedRect(QRectF(1.5, 1.5, 29, 29), 5, 5);
  // An eighth note: head, stem and flag.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x4B, 0x2E, 0x83));
  p.drawEllipse(QRectF(7, 19, 10, 7.5));
  p.drawRect(QRectF(15, 6, 2.2, 17));
  QPainterPath flag;
  flag.moveTo(17, 6);
  flag.cubicTo(19, 10, 25, 11, 23, 18);
  flag.cubicTo(23, 13, 20, 12, 17, 11);
  flag.closeSubpath();
  p.drawPath(flag);
  return pixmap;
}

QIcon programIcon() {
  QIcon icon;
  for (int size : {16, 32, 48, 64}) icon.addPixmap(programPixmap(size));
  return icon;
}

}  // namespace kantelo

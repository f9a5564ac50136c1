#pragma once
// The program's icon, drawn rather than shipped as a file: a cartridge-grey square with a note.

#include <QIcon>
#include <QPixmap>

namespace kantelo {

QPixmap programPixmap(int size = 32);
QIcon programIcon();

}  // namespace kantelo

#pragma once
// Fixed places, readable texts: a control whose place was set at 96 dpi gets a font small enough
// that the widest text it will show fits its width, whatever the font size and dpi of the desktop.

#include <QStringList>
#include <QWidget>

namespace kantelo {

// The width a text can take in the control: its own width less frame and margins.
int textRoom(const QWidget& control);

// Lowers the control's font in half points (not below 5 pt) until every one of texts fits.
void fitFontToTexts(QWidget& control, const QStringList& texts);

}  // namespace kantelo

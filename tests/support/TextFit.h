#pragma once
// Checks that a window shows every one of its texts whole: each text is measured with the
// widget's own font (QFontMetrics) against the room the widget's style gives it. Meant for any
// window in any language; a test lays the window out at its default size, then asks.
#include <QString>
#include <QStringList>

class QWidget;

namespace velmora::test {

// One line per text that does not fit in a shown widget of `window` (the window included):
// labels, buttons, check and radio boxes, group-box titles, every entry of a combo box, the
// shown text of spin and date boxes, tab captions (the tabs must fit without scroll arrows),
// header sections and the cells of item views; every shown widget must lie inside its parent, and
// a box of laid-out controls be at least as wide as its least size. Hidden widgets and zero-width
// columns are passed over. Empty when everything fits.
QStringList UnfitTexts(const QWidget* window);

// Saves a picture of the shown window, taken from the screen when the platform has one (Xvfb),
// as <name>.png in the folder named by VELMORA_SCREENSHOTS; does nothing when that is not set.
// The file's path, or an empty text.
QString SaveScreenshot(QWidget* window, const QString& name);

}   // namespace velmora::test

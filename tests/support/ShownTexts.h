#pragma once
// The texts a user sees in a window, for checks of its language: captions, labels, buttons,
// group titles, combo entries, tab captions, header sections, shown cells, tool tips and the
// items of its menu bar and tool bars (sub-menus included). Hidden widgets are passed over; the
// contents of edit fields are the user's data and are not taken.
#include <QString>
#include <QStringList>

class QMenu;
class QWidget;

namespace velmora::test {

QStringList ShownTexts(const QWidget* window);
QStringList MenuTexts(const QMenu* menu);   // items, tool tips and sub-menus

// True when the text holds a Hangul syllable or letter.
bool HasHangul(const QString& text);
// "where: text" for each of the texts that holds Hangul.
QStringList HangulTexts(const QWidget* window);
QStringList HangulTexts(const QMenu* menu);

// The checks of a shown window in a language other than Korean: no Hangul in its texts and
// (unless `fit` is false) every text whole; then its picture as `name` (see SaveScreenshot).
void ExpectTranslated(QWidget* window, const QString& name, bool fit = true);

}   // namespace velmora::test

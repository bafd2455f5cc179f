#pragma once
#include <QList>
#include <QMap>
#include <QString>

#include <functional>

// String tables, dialog texts and menu texts. The Korean texts are built into the program; a
// language pack is a text file beside the program ("RcEng.lang", "RcBra.lang",
// "RcDialbookEng.lang", "RcDialbookBra.lang") that holds every id of the built-in texts. Once a
// pack is loaded, every lookup goes to it; an id it lacks gives the Korean text and one log line.
namespace vl::strings {

// Which built-in texts: the main program's or the viewer's.
enum class Table { Main,
                   Dialbook };

// Every section of one file: the string table, and the dialog and menu texts by dialog or menu
// id, then control or item id (id 0 is a dialog's caption or a menu's title).
struct Texts {
    QMap<unsigned, QString> strings;
    QMap<unsigned, QMap<unsigned, QString>> dialogs;
    QMap<unsigned, QMap<unsigned, QString>> menus;
};

// Text of a string id: from the loaded pack when one is loaded and holds it, else the built-in
// Korean text; empty when the id is unknown.
QString LoadString(unsigned id);
// Text of a dialog's control (0: the caption) and of a menu's item (0: the title), the same way.
QString DialogText(unsigned dialog, unsigned control);
QString MenuText(unsigned menu, unsigned item);
// Text of a string id in this process's built-in table, whatever pack is loaded.
QString LoadBuiltinString(unsigned id);

// Dialog texts that no control of their own holds: the label that names control `control`,
// and entry `n` (below 20) of a list, combo or tab control.
constexpr unsigned LabelId(unsigned control) { return 10000 + control; }
constexpr unsigned ItemId(unsigned control, unsigned n) { return 20000 + 20 * control + n; }

// Loads `<folder>/<name>.lang` (name as "RcEng") as the active pack. False, with the texts in
// use kept, when the file is missing, unreadable or malformed.
bool LoadLanguagePack(const QString& folder, const QString& name);
void UnloadLanguagePack();
QString LoadedPackName();   // empty when none

// Chooses the built-in texts of this process (the viewer chooses Dialbook at start).
void SelectBuiltinTable(Table table);

// Where the line about an id missing from the loaded pack goes (once per id); the programs
// point it at their daily log. Without a sink the line is a warning on stderr.
void SetMissingTextLog(std::function<void(const QString&)> sink);
// Another fault of the loaded pack's text `what` (as "format of string 61270"), told the same way
// and as seldom: once per text while that pack is loaded.
void ReportPackFault(const QString& what, const QString& line);

// The built-in texts, and a pack file parsed without loading it (tests, tools).
const Texts& BuiltinTexts(Table table);
QMap<unsigned, QString> BuiltinTable(Table table);
bool ReadPack(const QString& path, Texts* out, QString* error = nullptr);
bool ReadPack(const QString& path, QMap<unsigned, QString>* out, QString* error = nullptr);

// A text of a pack line: \n, \t and \\ are the only escapes; false for any other.
bool UnescapeText(QStringView in, QString* out);

}   // namespace vl::strings

// The framework names.
inline QString LoadStringById(unsigned id) { return vl::strings::LoadString(id); }

#pragma once
#include <QList>
#include <QMap>
#include <QString>

// String tables. The Korean texts are built into the program; a language pack is a text file
// beside the program ("RcEng.lang", "RcBra.lang", "RcDialbookEng.lang", "RcDialbookBra.lang")
// that holds every id of the built-in table. Once a pack is loaded, every lookup goes to it.
namespace vl::strings {

// Which built-in table: the main program's or the viewer's.
enum class Table { Main, Dialbook };

// Text of a string id: from the loaded pack when one is loaded and holds it, else the built-in
// Korean text; empty when the id is unknown.
QString LoadString(unsigned id);

// Loads `<folder>/<name>.lang` (name as "RcEng") as the active pack. False, with the built-in
// table kept, when the file is missing or unreadable.
bool LoadLanguagePack(const QString& folder, const QString& name);
void UnloadLanguagePack();
QString LoadedPackName();   // empty when none

// Chooses the built-in table of this process (the viewer chooses Dialbook at start).
void SelectBuiltinTable(Table table);

// The built-in table, and a pack file parsed without loading it (tests, tools).
QMap<unsigned, QString> BuiltinTable(Table table);
bool ReadPack(const QString& path, QMap<unsigned, QString>* out, QString* error = nullptr);

// A text of a pack line: \n, \t and \\ are the only escapes; false for any other.
bool UnescapeText(QStringView in, QString* out);

} // namespace vl::strings

// The framework names.
inline QString LoadStringById(unsigned id) { return vl::strings::LoadString(id); }

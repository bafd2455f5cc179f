#pragma once
#include <QMap>
#include <QString>

// Menu and bar texts of the viewer, by menu or dialog and command or control id. They stand in
// the same files as its string table: the built-in Korean table and the loaded language pack,
// in sections "[menu <id>]" and "[dialog <id>]".
namespace dialbook {

class CResourceTexts {
public:
    // The built-in Korean texts.
    CResourceTexts();
    // The texts of a language pack file; false (the texts kept) when it cannot be read.
    bool Load(const QString& path, QString* error = nullptr);
    void LoadBuiltin();

    QString MenuText(unsigned menu, unsigned id) const;
    QString DialogText(unsigned dialog, unsigned id) const;
    // "menu 128" -> (id -> text), for checks of a pack against the built-in texts.
    QMap<QString, QMap<unsigned, QString>> Sections() const { return m_sections; }

    // Parses the sections other than [strings]; false on a malformed file.
    static bool Parse(const QByteArray& data, QMap<QString, QMap<unsigned, QString>>* out, QString* error);

private:
    QMap<QString, QMap<unsigned, QString>> m_sections;
};

// The texts in use in this process.
CResourceTexts& Texts();

} // namespace dialbook

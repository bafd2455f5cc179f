#pragma once
#include <QList>
#include <QString>
#include <QStringList>

// One contact read from an address file, in the customer's own fields.
struct ImportContact {
    QString name, phone, mobile, homePhone, fax, email, address, notes;
    int line = 0;   // where the contact begins in the file (1-based)

    // The kinds a number of an address file is written as.
    enum class NumberKind { Phone,
                            Mobile,
                            Home,
                            Fax };
    // Puts a number into the field of its kind, or, when that one is taken, into the next free
    // field of the three the caller display looks up; a number with no free field is dropped.
    void AddNumber(NumberKind kind, const QString& number);
    // True when nothing of the contact would be stored.
    bool IsEmpty() const;
    // The three numbers a caller is recognised by, as digits; empty ones left out.
    QStringList NumberDigits() const;
};

// Composes a person's name from its parts: Hangul and other CJK names family name first without a
// blank ("김철수"), others given name first ("John Smith").
QString ComposeName(const QString& family, const QString& given, const QString& middle = {});

// A file that cannot be read as a whole: the line it fails at (0 when no line is to blame) and
// why, in the user's language.
struct ImportError {
    int line = 0;
    QString text;
    // The text of string `id` with its %1, %2 … filled in from `args`, at `line`.
    static ImportError At(int line, unsigned id, const QStringList& args = {});
    // The text with the line named ("3번째 줄: …").
    QString Message() const;
};

// The contacts of a file, or the error that stops it.
struct ContactFile {
    QList<ImportContact> contacts;
    bool ok = true;
    ImportError error;
    // A file that stops at the error, with no contacts.
    static ContactFile Failed(const ImportError& error) { return {{}, false, error}; }
};

#pragma once
#include "platform/WinTypes.h"
#include "platform/db/Database.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

// A record set over one connection of its own: the default SQL of its class (a table or view
// name, or a whole SELECT), a filter and a sort order with '?' marks bound from m_params, a
// snapshot or dynaset of the rows, moves, and AddNew/Edit/Update/Delete written back through the
// key columns. Each class binds one member per column, in column order, in DoFieldExchange; the
// columns of a result are bound by position.
//
// The rows are read when the set is opened or requeried. A dynaset also shows the rows this set
// adds, edits and deletes; a snapshot is the rows as they were read. Rows deleted through the set
// are passed over by the moves.
//
// Nothing is thrown: a failing operation returns false (or does nothing) and GetLastError() says
// why. The set's connection is opened by the first Open and kept until the set is destroyed; only
// the thread that opened it uses it.
namespace vl::db {

enum class OpenType { Snapshot,
                      Dynaset };

enum FieldFlags : unsigned {
    FieldKey = 1,          // identifies the row for Edit/Update/Delete
    FieldAutoNumber = 2,   // assigned by the database; never written
};

class RecordSet;

class FieldExchange {
public:
    void Long(const char* column, LONG& value, unsigned flags = 0);
    void Byte(const char* column, BYTE& value, unsigned flags = 0);
    void Bool(const char* column, BOOL& value, unsigned flags = 0);
    // A text bound with at most maxLength characters, read and written so.
    void Text(const char* column, QString& value, int maxLength = 255, unsigned flags = 0);
    void Date(const char* column, QDateTime& value, unsigned flags = 0);

private:
    friend class RecordSet;
    enum class Type { Long,
                      Byte,
                      Bool,
                      Text,
                      Date };
    struct Field {
        QString column;
        Type type;
        void* member;
        int maxLength;
        unsigned flags;
    };
    void add(const char* column, Type type, void* member, int maxLength, unsigned flags);
    std::vector<Field>* m_fields = nullptr;
};

class RecordSet {
public:
    RecordSet();
    virtual ~RecordSet();
    RecordSet(const RecordSet&) = delete;
    RecordSet& operator=(const RecordSet&) = delete;

    virtual ConnectInfo GetDefaultConnect() const = 0;
    // A table or view name ("[Customer]" or "Customer"), or a whole SELECT statement.
    virtual QString GetDefaultSQL() const = 0;
    virtual void DoFieldExchange(FieldExchange& fx) = 0;
    // How Open without a type opens the set.
    virtual OpenType GetDefaultType() const { return OpenType::Dynaset; }

    // Opens on `sql` (a table name or a SELECT; empty: the default SQL), with m_strFilter and
    // m_strSort. Opening an open set closes it first.
    bool Open(std::optional<OpenType> type = std::nullopt, const QString& sql = {});
    void Close();
    bool IsOpen() const { return m_bOpen; }
    // Runs the statement Open would run, forward only, and leaves its rows to the caller, who
    // reads them at its own pace and loads each into the members with LoadRow (a list of an
    // office's rows need not be held twice). The set stays closed; it must outlive the query.
    std::optional<QSqlQuery> OpenForward(const QString& sql = {});
    void LoadRow(const QSqlQuery& row);
    // The statement Open would run (with m_strFilter and m_strSort), for a read elsewhere whose
    // rows LoadRow takes.
    QString SelectSql();
    // Reads the rows again with the current filter, sort and parameters.
    bool Requery();

    bool IsBOF() const;
    bool IsEOF() const;
    bool IsDeleted() const;
    void MoveFirst();
    void MoveNext();
    void MovePrev();
    void MoveLast();
    // The rows of the set that are not deleted.
    long GetRecordCount() const;
    // 0-based position of the current row, -1 at BOF or EOF.
    long GetPosition() const;

    // Editing the current row, or a new one. Update writes it; false when nothing was written.
    bool CanUpdate() const;
    bool AddNew();
    bool Edit();
    bool Update();
    void CancelUpdate();
    bool Delete();
    bool IsEditing() const { return m_mode != Mode::None; }
    // The key the database assigned to the row this set inserted last (invalid before any).
    QVariant GetLastInsertId() const { return m_lastInsertId; }

    // Null state of a bound member (read from the row, or set for the next Update).
    bool IsFieldNull(const void* member) const;
    void SetFieldNull(const void* member, bool null = true);

    // Runs a statement on the set's own connection (opening it when needed).
    bool ExecuteSQL(const QString& sql, const QVariantList& params = {}, int* rowsAffected = nullptr);
    Database& GetDatabase() { return m_db; }
    bool EnsureConnection();

    QString GetLastError() const { return m_strError; }
    QString GetSQL() const { return m_strSQL; }   // the statement the set was opened with

    // Access-style [brackets] become plain names; the reserved name Group is quoted.
    static QString NormalizeNames(const QString& sql);

    QString m_strFilter;
    QString m_strSort;
    QVariantList m_params;   // bound to the '?' marks of the SQL, then of the filter

protected:
    void SetError(const QString& text) { m_strError = text; }

private:
    enum class Mode { None,
                      Adding,
                      Editing };
    void BindFields();
    void BuildStatement(const QString& sql);
    int FieldIndex(const void* member) const;
    bool Fetch();
    void LoadBuffer();
    QVariant BufferValue(int i) const;
    void StoreValue(int i, const QVariant& v);
    bool WhereForCurrent(QString* where, QVariantList* params) const;
    void Skip(int step);

    std::vector<FieldExchange::Field> m_fields;
    bool m_bBound = false;
    bool m_bOpen = false;
    OpenType m_type = OpenType::Dynaset;
    QString m_strSQL;
    QString m_strSource;
    QString m_strTable;
    QList<QVariantList> m_rows;
    QList<bool> m_deleted;
    long m_nLive = 0;   // rows not deleted
    long m_nPos = -1;   // -1 BOF, m_rows.size() EOF
    std::vector<char> m_null;
    Mode m_mode = Mode::None;
    QVariantList m_editStart;
    std::vector<char> m_editStartNull;
    QVariant m_lastInsertId;
    QString m_strError;
    Database m_db;
};

}   // namespace vl::db

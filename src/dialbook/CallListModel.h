#pragma once
#include "platform/db/Database.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>
#include <string_view>

class QSqlQuery;

namespace dialbook {

// One call as a list shows it, with what the commands need of it.
struct CallRow {
    qint64 key = 0;         // CallerLogID or DialbookgingID
    QDateTime start, end;   // the stored date and time as they read (in UTC: never converted)
    long duration = 0;
    long customerId = 0;
    QString number;      // CallerID or DialedNo
    QString name;        // the customer's name, or the caller's own for an unknown caller
    QString kind;        // outgoing: CallUser
    int flag = -1;       // incoming: CallFlag
    QStringList texts;   // the list's columns
};

// What a list shows: the calls of one table in a period, and how they are ordered. The texts
// the rows are shown with come along, so that rows can be made on any thread.
struct CallQuery {
    bool incoming = true;
    QDateTime from, to;
    // Sort passes, the most significant first: column and ascending. Behind them the calls stand
    // newest first (the newest key first among calls of the same second).
    QList<QPair<int, bool>> order;
    QString dateFormat, timeFormat, durationFormat;   // IDS_DATE_FORMAT, IDS_TIME_FORMAT, IDS_DURATION_FORMAT
    QStringList results;                              // the call-result texts by CallFlag

    // A pass by `column` after the current ones: it becomes the first key; its earlier place
    // goes, since it can no longer decide anything.
    void AddSortPass(int column, bool ascending);
    int ColumnCount() const { return incoming ? 8 : 9; }
};

// The SQL of a call list, its totals and its row texts.
namespace calls {

// The rows of the query's period in its order (every column a row needs, read by ReadRow);
// `limit` > 0 cuts the result.
QString SelectSql(const CallQuery& query, bool postgres, int limit = 0);
// The same rows for one long forward-only read, with the values it binds.
QString StreamSql(const CallQuery& query, bool postgres, QVariantList* params);
// The keys alone of the same rows in the same order.
QString KeysSql(const CallQuery& query, bool postgres);
// The rows of the given keys, in no particular order.
QString RowsByKeySql(const CallQuery& query, const QList<qint64>& keys, bool postgres);
// The period's two bound values.
QVariantList PeriodParams(const CallQuery& query);
CallRow ReadRow(const QSqlQuery& q, const CallQuery& query);

// A stored date-time as the wall-clock fields its text says; not valid when the text is none.
struct DateTimeFields {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    bool valid = false;
    QDateTime ToDateTime() const;   // in UTC, so that nothing converts it; null when not valid
};
// A row as its packed text (UTF-8) brings it; the texts point into the packed text.
struct PackedRow {
    qint64 key = 0;
    DateTimeFields start, end;
    int duration = 0, customerId = 0;
    std::string_view number, name, last;   // last: CallFlag or CallUser
};
// False when the text is not a packed row.
bool ParsePacked(std::string_view packed, PackedRow* row);
// The key at the head of a packed text, also of one cut short.
qint64 LeadingKey(std::string_view packed);

// One field of a comma-separated line (UTF-8): a leading formula character neutralised, quoted
// when it holds a comma, a quote or a line break.
void AppendCsvField(QByteArray& out, std::string_view text);

// The lines an export writes for the rows of `query`, as the list shows the rows: name, number
// (commas as blanks), date, start and end time and duration (without blanks), then the call
// result (incoming) or why the call was made (outgoing). The formatted texts are kept by the
// values they depend on, since a long export meets the same days, times and durations often.
class ExportLines {
public:
    explicit ExportLines(const CallQuery& query);
    void Append(QByteArray& out, const PackedRow& row);

private:
    struct Format {
        QString text;
        bool date = false, time = false;   // whether its fields are used
        QHash<qint64, QByteArray> done;    // the CSV field by the fields used
    };
    void AppendDateTime(QByteArray& out, Format& format, const DateTimeFields& value, bool blanks);

    bool m_bIncoming;
    Format m_date, m_time;
    QString m_durationFormat;
    QHash<int, QByteArray> m_durations;
    QList<QByteArray> m_results;
    QByteArray m_field;
};
// Fills `row.texts` as the list shows them.
void MakeTexts(CallRow& row, const CallQuery& query);

// The number and the talk time of the calls of the period, from the day summary of the table
// and the calls of the first and the last day. False when the database fails.
bool Totals(vl::db::Database& db, const CallQuery& query, long* count, qint64* seconds);
bool IsPostgres(vl::db::Database& db);

// Texts in the list's formats: a date or time of "%Y %m %d %H %M %S" elements, a duration of
// three numbers (hours, minutes, seconds) in a printf form of %d elements.
QString FormatDateTime(const QDateTime& value, const QString& format);
QString FormatDuration(long seconds, const QString& format);

}   // namespace calls

// The rows of a call list over its query. The keys of the period's calls in the list's order are
// read once off the UI thread; the rows themselves are read a page at a time, when the view needs
// them. The first page comes before the keys, so the list shows something at once.
class CCallListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kDefaultPageRows = 200;

    struct Column {
        QString header;
        Qt::Alignment alignment;
    };

    explicit CCallListModel(QObject* parent = nullptr);
    ~CCallListModel() override;

    void SetColumns(const QList<Column>& columns) { m_columns = columns; }
    void SetImages(const QList<QIcon>& images) { m_images = images; }
    // Rows read at a time (for the next search).
    void SetPageRows(int rows) { m_nPageRows = std::max(1, rows); }
    int PageRows() const { return m_nPageRows; }

    // Lists the query's calls: its first page and totals come first, then the keys of the rest.
    void Search(const CallQuery& query);
    // Orders the listed calls again after these passes (in the order they are made).
    void Sort(const QList<QPair<int, bool>>& passes);
    // Empties the list (nothing searched).
    void Clear();

    const CallQuery& Query() const { return m_query; }
    // True once the keys of every listed call are known.
    bool IsLoaded() const { return m_bLoaded; }
    // Runs the events until the keys are there (or the database failed); false when they are not.
    bool WaitUntilLoaded(int timeoutMs = -1);
    QString LastError() const { return m_strError; }

    long Count() const { return m_nCount; }
    qint64 TotalSeconds() const { return m_nSeconds; }
    // Reads the totals again (after a deletion).
    bool ReloadTotals();

    // A row (read when it is not at hand); null past the end or when the database fails.
    const CallRow* Row(int row);
    qint64 KeyAt(int row) const;
    const QList<qint64>& Keys() const { return m_keys; }
    // The rows of the listed calls from `first` on, at most `count` of them.
    QList<CallRow> Rows(int first, int count);
    // Takes the rows out of the list (after their calls were deleted); rows ascending.
    void RemoveRows(const std::vector<int>& rows);
    // Row of a key, -1 when not listed.
    int RowOfKey(qint64 key) const;

    // Writes the listed calls as the lines of ExportLines through `write`, a block of lines at a
    // time, streamed off the UI thread by one forward-only read of the list's query; `progress`
    // hears of the rows done. Runs the events meanwhile; false with the reason when the database
    // or `write` failed, or `progress` cancelled.
    bool Export(const std::function<bool(const QByteArray& lines)>& write, const std::function<bool(long done)>& progress,
                QString* error);

    // Deletes the calls of `keys` from the list's table in one transaction, off the UI thread a
    // block of keys at a time; `missing` gets the keys that matched no call. Runs the events
    // meanwhile; false (nothing deleted) with the reason when the database failed, or without one
    // when `progress` cancelled. The rows stay in the list: RemoveRows takes them out.
    bool DeleteKeys(const QList<qint64>& keys, const std::function<bool(long done)>& progress, QList<qint64>* missing,
                    QString* error);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    // The first page and the totals of a search are there.
    void firstPageLoaded();
    // Every key is there.
    void loaded();
    void totalsChanged();
    void failed(const QString& error);

private:
    class Worker;
    void Start(bool keepRows);
    void OnFirstPage(int generation, QList<CallRow> rows, long count, qint64 seconds, QString error);
    void OnKeys(int generation, QList<qint64> keys, QString error);
    bool EnsureDatabase();
    bool FetchPage(int page);
    void Post(std::function<void(Worker&)> work);
    // Runs `work` on the reader thread and the events here until it is done; its `report` hands
    // the rows done to `progress`, whose false sets the worker's cancel.
    bool RunOnWorker(const std::function<bool(long done)>& progress,
                     std::function<bool(Worker&, const std::function<void(long)>& report, QString& why)> work,
                     QString* error);

    QList<Column> m_columns;
    QList<QIcon> m_images;
    CallQuery m_query;
    int m_nPageRows = kDefaultPageRows;
    int m_nGeneration = 0;
    bool m_bLoaded = false;
    bool m_bSearched = false;
    long m_nCount = 0;
    qint64 m_nSeconds = 0;
    int m_nRows = 0;
    QList<qint64> m_keys;
    QHash<int, QList<CallRow>> m_pages;   // by page number
    QList<int> m_pageUse;                 // least recently used first
    QString m_strError;
    vl::db::Database m_db;   // the UI thread's reads of single pages

    QThread m_thread;
    Worker* m_pWorker = nullptr;
};

}   // namespace dialbook

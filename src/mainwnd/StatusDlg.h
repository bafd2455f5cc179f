#pragma once
#include "platform/WinTypes.h"

#include <QDateTime>
#include <QDialog>
#include <QString>
#include <QStringList>
#include <atomic>
#include <mutex>

class QTreeWidget;
class QWidget;

// One row of the status window, built on the calling thread.
struct StatusRow {
    QString mode, status, content, time;
};

// The content cell: the texts joined by " | " up to the first empty one (an empty first text
// gives an empty cell).
QString JoinStatusTexts(const QStringList& texts);
// A row from the mode and status texts, the further texts and the local time.
StatusRow MakeStatusRow(const QString& mode, const QString& status, const QStringList& texts, const QDateTime& now);
// The same with string-table ids; 0 gives an empty cell.
StatusRow MakeStatusRow(UINT modeId, UINT statusId, const QStringList& texts, const QDateTime& now);

// Pixels of a dialog-unit size in `font` (a quarter of the average character width across, an
// eighth of the character height down).
QSize DialogUnitsToPixels(QSize units, const QFont& font);

// The window: a list of four columns over the whole client area; no close box, Enter and
// Escape do nothing.
class CStatusDlg;

class CStatusWnd : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 397,
           IDC_LIST = 1309 };
    CStatusWnd(CStatusDlg& owner, QWidget* parent);
    ~CStatusWnd() override;
    QTreeWidget* m_list = nullptr;

    void AppendRow(const StatusRow& row);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void accept() override {}
    void reject() override {}

private:
    CStatusDlg& m_owner;
};

// The main window's status window. The object lives with the main window; its window is created
// at start-up or when the setting is switched on and destroyed when it is switched off. AddEvent
// may be called from any thread: the row's texts and time are taken at once, and the row is
// appended on the UI thread in call order (the caller does not wait). Rows of a window that is
// destroyed meanwhile are dropped.
class CStatusDlg {
public:
    CStatusDlg() = default;
    ~CStatusDlg();
    CStatusDlg(const CStatusDlg&) = delete;
    CStatusDlg& operator=(const CStatusDlg&) = delete;

    // Creates the window (UI thread), placed at the screen's top-left corner and shown. FALSE
    // when it cannot be created or one exists already.
    BOOL Create(QWidget* parent);
    BOOL DestroyWindow();
    BOOL IsWindow() const { return m_bWindow.load(); }

    // Appends one row: the texts of `modeId` and `statusId` (0: empty) and `texts` joined up to
    // the first empty one. Ignored while there is no window.
    void AddEvent(UINT modeId, UINT statusId, const QStringList& texts = {});
    // The same with mode and status texts already loaded (the core's link hands texts over).
    void AddEventTexts(const QString& mode, const QString& status, const QStringList& texts);

    // UI thread only.
    CStatusWnd* GetWindow() const { return m_wnd; }

private:
    friend class CStatusWnd;
    void Post(const StatusRow& row);
    void WindowGone(CStatusWnd* wnd);

    // The window, also read by other threads to post their rows to it; it is deleted only with
    // the lock held, so a row is never posted to a window being destroyed.
    std::mutex m_lock;
    CStatusWnd* m_wnd = nullptr;
    std::atomic<bool> m_bWindow{false};
};

#pragma once
// The progress window of the old-recording clean-up at start-up: a bar over the rows to delete and
// the cut-off date. Made by the clean-up through the factory the program registers. UI thread.
#include "data/RecordingNames.h"

#include <QDialog>

class QLabel;
class QProgressBar;

class CPurgeProgressDlg : public QDialog, public IPurgeProgress {
    Q_OBJECT
public:
    enum { IDD = 444,
           IDC_PROGRESS = 1351,
           IDC_TEXT = 1352 };

    explicit CPurgeProgressDlg(QWidget* parent = nullptr);

    // Range 0 to the row count, position 0, the text with the cut-off date; then shown.
    void Start(int rowCount, const QString& cutoffDate) override;
    void SetPos(int position) override;

    QProgressBar* Bar() const { return m_bar; }
    QLabel* Text() const { return m_text; }

private:
    QProgressBar* m_bar;
    QLabel* m_text;
};

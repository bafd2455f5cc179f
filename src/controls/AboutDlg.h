#pragma once
#include <QDialog>

// The program's About box.
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 100,
           IDC_VERSION = 1000 };
    explicit CAboutDlg(QWidget* parent = nullptr);
};

#pragma once
#include <QRect>
#include <QString>
#include <QWidget>
#include <utility>

// Splits a file-name display text: 41 bytes or more go to two lines, the first holding the
// first 40 bytes. The split stays on a character boundary (a Korean character that would be
// cut goes whole to the second line).
std::pair<QString, QString> SplitInfoText(const QString& text);

// A static showing up to two lines in cyan on black (the recorder's file-name display).
class CInfoLabel : public QWidget {
    Q_OBJECT
public:
    explicit CInfoLabel(QWidget* parent = nullptr);
    ~CInfoLabel() override;

    void SetText(const QString& text);

    QString m_strLine1, m_strLine2;
    QRect m_rcDraw;   // the client rectangle at the last text change

protected:
    void paintEvent(QPaintEvent* event) override;
};

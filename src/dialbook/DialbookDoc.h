#pragma once
#include <QString>

// The document of the viewer's single document: it holds no data, only the title the lists set.
class CDialbookDoc {
public:
    void SetTitle(const QString& title) { m_strTitle = title; }
    QString GetTitle() const { return m_strTitle; }

private:
    QString m_strTitle;
};

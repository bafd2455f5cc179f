#pragma once
// Texts of a skinned dialog: a prepared background with one text drawn over it. UI thread only;
// other threads change a text through its dialog.
#include "skin/ImageButton.h"

#include <QFont>

class CMarqueeText : public CImageButton {
    Q_OBJECT
public:
    explicit CMarqueeText(QWidget* parent = nullptr);
    ~CMarqueeText() override;

    // The window text and the drawn text become `text`.
    void SetText(const QString& text);
    QString GetText() const { return m_strText; }
    void SetWindowText(const QString& text) { m_strWindowText = text; }
    QString GetWindowText() const { return m_strWindowText; }

    void SetBackground(const QPixmap& background);
    QPixmap GetBackground() const { return m_background; }
    void SetTextColor(COLORREF color);
    COLORREF GetTextColor() const { return m_crText; }
    // The element keeps a font of its own made from `font`'s description.
    void SetTextFont(const QFont& font);
    QFont GetTextFont() const { return m_font; }
    // "R": right-aligned single line; "L": left-aligned, wrapped from the top; else centred single line.
    void SetAlignment(const QString& keyword);
    QString GetAlignment() const { return m_strAlignment; }

    // Qt::AlignmentFlag and Qt::TextFlag values the keyword stands for.
    static int DrawFlags(const QString& keyword);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_strText;
    QString m_strWindowText;
    QPixmap m_background;
    COLORREF m_crText = 0;
    QFont m_font;
    QString m_strAlignment;
};

// A text of the skin file: reports clicks, double clicks and moves to its dialog. It has no hover
// look and takes no capture of its own.
class CSkinText : public CMarqueeText {
    Q_OBJECT
public:
    explicit CSkinText(QWidget* parent = nullptr);
    ~CSkinText() override;

    QString m_strName;
    int m_nIndex = 0;
    bool m_bStyleM = false;   // the skin file's "M": kept, changes nothing in the drawing

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
};

#pragma once
#include "controls/ControlDraw.h"

#include <QImage>
#include <QSlider>

// A rectangle with exclusive right and bottom edges, as the drawing rules count them.
struct WinRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
};

// Each of red, green and blue raised (lowered) by n when it stays within 0..255, else kept.
COLORREF LightenColor(COLORREF color, int n);
COLORREF DarkenColor(COLORREF color, int n);

// The colours a custom-drawn slider derives from its face colour and the platform's colours.
struct SliderColors {
    COLORREF light1, light2, dark1, dark2, shadowMix, faceMix, highlight, face;
};
SliderColors DeriveSliderColors(COLORREF face, COLORREF shadow, COLORREF darkShadow, COLORREF highlight);

// The thumb of a horizontal slider pointing down, drawn into `image` in `item`.
void DrawSliderThumb(QImage& image, const WinRect& item, const SliderColors& colors, COLORREF frame,
                     bool enabled);
// The channel with its selection range (drawn when start < end).
void DrawSliderChannel(QImage& image, const WinRect& item, const SliderColors& colors, COLORREF channel,
                       COLORREF selection, int rangeMin, int rangeMax, int selStart, int selEnd);

// A trackbar that tells its owner whether the left button is down on it.
class CDragSlider : public QSlider {
    Q_OBJECT
public:
    explicit CDragSlider(QWidget* parent = nullptr);
    ~CDragSlider() override;

    BOOL m_bPressed = FALSE;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// A horizontal trackbar whose thumb and channel (with a coloured selection range) the program
// draws; the platform draws the tick marks. m_bPressed is on from a left press to its release.
class CCustomDrawSlider : public CDragSlider {
    Q_OBJECT
public:
    explicit CCustomDrawSlider(QWidget* parent = nullptr);
    ~CCustomDrawSlider() override;

    void SetChannelColor(COLORREF color);     // no repaint
    void SetFaceColor(COLORREF color);        // repaints at once
    void SetSelectionColor(COLORREF color);   // repaints at once
    void SetSelection(int start, int end);
    void GetSelection(int& start, int& end) const;

    // Where the thumb and the channel are drawn.
    WinRect ThumbRect() const;
    WinRect ChannelRect() const;

    COLORREF m_crSelection, m_crChannel, m_crFace;
    SliderColors m_colors;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void RemakeColors();
    int m_nSelStart = 0, m_nSelEnd = 0;
};

#pragma once
#include "controls/ControlDraw.h"

#include <QImage>
#include <QString>
#include <QWidget>

// One recorded or played buffer as the chart is given it.
struct ScopeSampleBlock {
    const BYTE* data = nullptr;
    DWORD length = 0;   // bytes
    int bitsPerSample = 0;
    BOOL active = FALSE;
};

// The chart's drawing, apart from its window: a static background (frame and midline) and a
// plot surface with the data, combined by OR. Coordinates are the client area's.
class CScopePlot {
public:
    enum Mode { kTrace = 0,
                kBars = 1 };

    CScopePlot();

    void SetClientSize(QSize size);   // rebuilds the surfaces when the size changes
    void InvalidateCtrl();
    bool AppendPoint(const ScopeSampleBlock& block);   // false: nothing drawn
    void SetLevel(int n);
    void ShowText(const QString& text, int number, const QString& position);
    void ToggleMode();   // clears the plot and switches between trace and level bars

    QImage Compose() const;

    // Sample value of the sample at `offset`: 8 bits 128 - u, 16 bits s / 255, wider i / 65535.
    static int SampleValue(const BYTE* data, DWORD offset, int bitsPerSample);
    static QColor LevelBarColor(int segment);   // bottom segment up
    static QColor LevelBlockColor(int block);   // from the left

    int m_nMode = kTrace;
    COLORREF m_crBackColor = 0x000000;
    COLORREF m_crGridColor = 0xFFFF00;
    COLORREF m_crPlotColor = 0xFFFFFF;
    double m_dLowerLimit = -10.0, m_dUpperLimit = 10.0;
    int m_nDecimals = 3;

    // Plot rectangle (2, 2, client right - 4, client bottom - 4), right and bottom exclusive.
    int m_nPlotLeft = 2, m_nPlotTop = 2, m_nPlotRight = 0, m_nPlotBottom = 0;
    int m_nClientWidth = 0, m_nClientHeight = 0, m_nPlotWidth = 0, m_nPlotHeight = 0;
    int m_nMidline = 0;

private:
    void MakeSurfaces();
    QImage m_background, m_plot;
};

// The sound chart: an oscilloscope trace of one buffer or a row of level bars (a double click
// switches), level blocks for a number and one line of text.
class CScopeCtrl : public QWidget {
    Q_OBJECT
public:
    static constexpr DWORD kStyleVisible = 0x10000000;   // the window style's visible bit
    static constexpr int kEdge = 2;                      // the sunken client edge

    explicit CScopeCtrl(QWidget* parent = nullptr);
    ~CScopeCtrl() override;

    // `rect` is the window's rectangle in the parent; the client area lies inside the edge.
    virtual BOOL Create(DWORD style, const QRect& rect, QWidget* parent, UINT id);

    void SetRange(double lower, double upper, int decimals);
    void SetGridColor(COLORREF color);
    void SetPlotColor(COLORREF color);
    void SetBackgroundColor(COLORREF color);
    void AppendPoint(const ScopeSampleBlock& block);
    void SetLevel(int n);
    void ShowText(const QString& text, int number, const QString& position);
    void InvalidateCtrl();

    int GetMode() const { return m_plot.m_nMode; }
    UINT GetDlgCtrlID() const { return m_nId; }
    const CScopePlot& Plot() const { return m_plot; }
    QImage ClientImage() const { return m_plot.Compose(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    CScopePlot m_plot;
    UINT m_nId = 0;
};

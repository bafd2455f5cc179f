#pragma once
#include <QLabel>

// A section header: the caption over an etched line, or only a vertical etched line when the
// static is taller than wide. The caption's place follows the label's horizontal alignment
// (centre, right, else left); ampersands mark underlined letters unless no-prefix is set.
class CHeaderStatic : public QLabel {
    Q_OBJECT
public:
    explicit CHeaderStatic(QWidget* parent = nullptr);
    ~CHeaderStatic() override;

    void SetNoPrefix(bool noPrefix);
    bool IsNoPrefix() const { return m_bNoPrefix; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_bNoPrefix = false;
};

#pragma once

#include <QLabel>

#include <optional>

namespace app {

// A plain-text label that measures and draws a text fitting on one line without a text layout. The first
// Thai text layout of a process loads libthai's word-break dictionary (about 10 ms), which the start-up
// splash must not wait for; drawing a line by its glyph advances needs no word breaks. A text that has to
// wrap is measured and drawn by QLabel as usual.
class LineLabel : public QLabel {
    Q_OBJECT
public:
    explicit LineLabel(const QString &text, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Frame, contents margins and the label's margin around the text.
    QSize extraSize() const;
    // The text's one-line size, or nothing when the label lays it out itself.
    std::optional<QSize> lineSize() const;
    bool fitsOnOneLine(int width) const;

    // A line's measure, kept for the text and font it was taken for: layout asks for the size hints
    // many times, and every measure of a Thai text shapes it again.
    struct Line {
        QString text;
        QFont font;
        qreal advance = 0;
        qreal height = 0;
        qreal ascent = 0;
    };
    const Line &line() const;
    mutable std::optional<Line> _line;
};

} // namespace app

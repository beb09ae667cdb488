#pragma once

#include <QPointer>
#include <QWidget>

namespace app {

// A frame whose content column is top-centred and as wide as a rule of the window's width says; an
// optional bar is fixed at the bottom. The page frames share it.
class CentredColumnFrame : public QWidget {
    Q_OBJECT
public:
    explicit CentredColumnFrame(QWidget *parent = nullptr);

    QWidget *column() const { return _column; }
    QWidget *bottomBar() const { return _bottomBar; }

protected:
    // The column's width for a window of `windowWidth`.
    virtual int columnWidth(int windowWidth) const = 0;

    void setColumn(QWidget *column);
    void setBottomBarWidget(QWidget *bar);
    void setPaintsBackground(bool paints) { _paintsBackground = paints; }
    void relayout();

    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void trackWindow();

    QPointer<QWidget> _column;
    QPointer<QWidget> _bottomBar;
    QPointer<QWidget> _window;
    bool _paintsBackground = false;
};

} // namespace app

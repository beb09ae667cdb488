#pragma once

#include <QAbstractButton>
#include <QWidget>

#include <functional>

class QHBoxLayout;

namespace app::pos {

// One of the two mode buttons of the top bar: a mark, an optional label and an optional badge.
class PosModeButton : public QAbstractButton {
    Q_OBJECT
public:
    PosModeButton(char16_t glyph, QWidget *parent = nullptr);

    void setLabel(const QString &label);
    QString label() const { return _label; }
    void setBadge(int badge);
    int badge() const { return _badge; }
    void setActive(bool active);
    bool isActive() const { return _active; }

    QSize sizeHint() const override { return QSize(120, 40); }
    QSize minimumSizeHint() const override { return QSize(40, 32); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    char16_t _glyph;
    QString _label;
    int _badge = 0;
    bool _active = false;
};

// The square button at the right end of the top bar that opens the table selector.
class TableQrButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit TableQrButton(std::function<void()> onTap = {}, QWidget *parent = nullptr);
    void setOnTap(std::function<void()> onTap) { _onTap = std::move(onTap); }
    void setWide(bool wide);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<void()> _onTap;
    bool _wide = true;
};

struct PosTopBarInputs {
    QString viewMode = QStringLiteral("pos");
    int tableGroupCount = 0;
    std::function<void()> onMenu;
    std::function<void(const QString &)> onModeChange;
    std::function<void()> onTableQr;
};

// The strip above the catalogue or the table list: the menu button, the mode switch and the table-QR button.
class PosTopBar : public QWidget {
    Q_OBJECT
public:
    explicit PosTopBar(QWidget *parent = nullptr);

    void setInputs(const PosTopBarInputs &inputs);
    // The labels and the height follow the window's width.
    void applyWidth(int windowWidth);

    static QString tablesLabel(int windowWidth);

    PosModeButton *tablesButton() const { return _tables; }
    PosModeButton *posButton() const { return _pos; }
    TableQrButton *qrButton() const { return _qr; }
    QAbstractButton *menuButton() const { return _menu; }
    QWidget *modeSwitch() const { return _switch; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    PosTopBarInputs _inputs;
    QAbstractButton *_menu;
    QWidget *_switch;
    PosModeButton *_tables;
    PosModeButton *_pos;
    TableQrButton *_qr;
    QHBoxLayout *_row;
};

} // namespace app::pos

#pragma once

#include <QWidget>

#include <functional>

class QStackedWidget;
class QVariantAnimation;

namespace app {

class PressScaleEffect;

// A tappable card: grows a little under the pointer, shrinks while pressed, and runs its action on a
// release over it (a press that slides off opens nothing).
class ModernInteractiveCard : public QWidget {
    Q_OBJECT
public:
    ModernInteractiveCard(QWidget *child, std::function<void()> onTap, qreal radius, QWidget *parent = nullptr);
    bool isPressed() const { return _pressed; }
    bool isHovered() const { return _hovered; }

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void animateScale();

    std::function<void()> _onTap;
    qreal _radius;
    bool _pressed = false;
    bool _hovered = false;
    PressScaleEffect *_effect = nullptr; // only while the card moves or is held
    QVariantAnimation *_animation;
};

// The home of stock and ingredients: two tiles that choose between the products tab and the ingredients
// tab, each a list of cards that open the screens.
class InventoryScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideFrom = 1024;
    static constexpr int kMaxWidth = 680;

    explicit InventoryScreen(QWidget *parent = nullptr);

    int currentTab() const;
    void setCurrentTab(int index);
    // The nine cards, products first, in order.
    QList<ModernInteractiveCard *> cards() const { return _cards; }
    QWidget *tabTile(int index) const { return _tiles[index]; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildQuickStats();
    QWidget *buildSingleStatItem(int index, char16_t icon, const QString &caption, const QString &label);
    QWidget *buildTab(const QList<std::tuple<char16_t, QColor, QString, QString, std::function<QWidget *()>>> &items);
    void updateTiles();

    QWidget *_column;
    QStackedWidget *_tabs;
    QWidget *_tiles[2] = {nullptr, nullptr};
    QList<ModernInteractiveCard *> _cards;
};

} // namespace app

#pragma once

#include "engine/json.h"

#include <QStringList>
#include <QWidget>

class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace app {

class SwipeArea;

namespace themes {
class CarouselMotion;
class DeviceSwitchThumb;
class PageDots;
}

// The preview of one catalogue theme: its pictures in a phone (or tablet) frame, its name, category and
// what it offers. It makes no request.
class ThemeDetailScreen : public QWidget {
    Q_OBJECT
public:
    ThemeDetailScreen(Json theme, QString coverUrl, QWidget *parent = nullptr);

    bool phoneMode() const { return _phoneMode; }
    bool hasTabletGallery() const { return _hasTabletGallery; }
    const QStringList &pictures() const { return _pictures; }
    int currentPicture() const { return _current; }
    void setPhoneMode(bool phone);
    void _showNextImage();
    void _showPreviousImage();
    void _goBack();
    themes::CarouselMotion *carouselMotion() const { return _motion; }
    themes::PageDots *pageDots() const { return _dots; }
    themes::DeviceSwitchThumb *deviceThumb() const { return _thumb; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void _updateDisplayImages();
    void buildCarousel();
    // `direction` 1: from the right, −1: from the left, 0: at once.
    void showPicture(int index, int direction = 0);
    void placeArrows();

    Json _theme;
    QString _cover;
    bool _phoneMode = true;
    bool _hasTabletGallery = false;
    QStringList _pictures;
    int _current = 0;
    QWidget *_topBar;
    QWidget *_column;
    QWidget *_toggle = nullptr;
    QPushButton *_phoneHalf = nullptr;
    QPushButton *_tabletHalf = nullptr;
    themes::DeviceSwitchThumb *_thumb = nullptr;
    QWidget *_carouselBox;
    QStackedWidget *_carousel;
    themes::CarouselMotion *_motion;
    QPushButton *_previous;
    QPushButton *_next;
    SwipeArea *_swipe;
    themes::PageDots *_dots;
    QLabel *_name;
};

} // namespace app

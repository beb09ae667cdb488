#pragma once

#include "app/kit/card.h"
#include "app/kit/list_rows.h"
#include "app/kit/premium_page_wrapper.h"
#include "app/kit/theme/app_colors.h"

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace app {

// The page of the four ingredient screens: back button, title over subtitle, an optional action at the
// right; the loader takes the body's place while loading.
class IngredientPageShell : public PremiumPageWrapper {
    Q_OBJECT
public:
    IngredientPageShell(const QString &title, const QString &subtitle, const QString &loadingText, QWidget *body,
                        QWidget *parent = nullptr);
};

// A white card with a thin border around a form.
class FormCard : public Card {
    Q_OBJECT
public:
    explicit FormCard(QWidget *parent = nullptr);
    QVBoxLayout *column() const { return _column; }

private:
    QVBoxLayout *_column;
};

// An empty list: a large light icon over a grey message.
class EmptyCard : public Card {
    Q_OBJECT
public:
    EmptyCard(char16_t icon, const QString &message, QWidget *parent = nullptr);
};

// A load failure: the message in red and the retry button "ลองอีกครั้ง".
class MessageCard : public Card {
    Q_OBJECT
public:
    MessageCard(const QString &message, std::function<void()> onRetry, QWidget *parent = nullptr);
    QPushButton *retryButton() const { return _retry; }

private:
    QPushButton *_retry;
};

// One tab of the product stock screens: icon, label and, above 0, a count badge.
class StockTabButton : public QAbstractButton {
    Q_OBJECT
public:
    StockTabButton(char16_t icon, const QString &label, QWidget *parent = nullptr);
    void setSelected(bool selected);
    bool isSelected() const { return _selected; }
    void setCount(int count);
    int count() const { return _count; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    char16_t _icon;
    QString _label;
    bool _selected = false;
    int _count = 0;
};

// A vertical scrolling column on `ground` (the page background by default); `layout` receives its layout.
QScrollArea *scrollColumn(QVBoxLayout *&layout, int spacing = 12, const QColor &ground = theme::AppColors::background);
// Pushes `page` above the page of `from`.
void openInventoryPage(QWidget *from, QWidget *page);
// A small grey form label.
QLabel *fieldLabel(const QString &text);
// A name in a list row or a title: one line, cut with an ellipsis where it does not fit, so a long name
// never pushes the row's figures out of sight.
QLabel *nameLabel(const QString &text, int pixelSize, QFont::Weight weight, const QColor &colour);
// A pill action for page headers ("เพิ่ม" with a plus).
QPushButton *headerActionButton(const QString &text);
// A product picture of `size` with rounded corners; a grey box icon when there is none or it fails.
QWidget *productPicture(const QString &url, int size);

} // namespace app

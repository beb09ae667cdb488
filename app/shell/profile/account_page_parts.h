#pragma once

#include <QAbstractButton>
#include <QCoro/QCoroTask>
#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace app {

class IconTileButton;

// The frame the profile, account settings and privacy screens share: a top bar (back button and title)
// over a scrolling column of at most `maxWidth`, centred at the top.
class AccountPage : public QWidget {
    Q_OBJECT
public:
    AccountPage(const QString &title, int maxWidth, QWidget *parent = nullptr);

    QVBoxLayout *content() const { return _content; }
    QScrollArea *scrollArea() const { return _scroll; }
    IconTileButton *backButton() const { return _back; }
    // Without one, the back button closes the page.
    void setOnBack(std::function<void()> onBack) { _onBack = std::move(onBack); }

private:
    QVBoxLayout *_content;
    QScrollArea *_scroll;
    IconTileButton *_back;
    std::function<void()> _onBack;
};

// A white rounded card holding a column.
QWidget *accountCard(QVBoxLayout **column);

// A section's title: its icon and its text.
QWidget *accountSectionTitle(char16_t icon, const QString &text);

// A settings row: an icon on a tinted tile, a bold title over a one-line subtitle, then the trailing
// control (a chevron when none is given). The whole row is the button.
class SettingTile : public QAbstractButton {
    Q_OBJECT
public:
    SettingTile(char16_t icon, const QColor &iconBackground, const QColor &iconColour, const QString &title,
                const QString &subtitle, QWidget *trailing = nullptr, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A small rounded badge.
QLabel *accountBadge(const QString &text, const QColor &foreground, const QColor &background);

struct ConfirmSpec {
    char16_t icon = 0;
    QColor accent;
    QString title;
    QString subtitle;
    QString body;
    QString cancelText = QStringLiteral("ยกเลิก");
    QString confirmText;
};

// Asks for a yes; a tap beside the dialog, Escape and "ยกเลิก" count as no. Enter says yes.
QCoro::Task<bool> confirmDialog(QWidget *context, ConfirmSpec spec);

// Enter in any one-line field of `form` (and on the focused button) does what `primary` does.
void submitOnEnter(QWidget *form, QAbstractButton *primary);

} // namespace app

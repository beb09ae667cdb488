#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QStackedWidget;

namespace app {

class ResponsivePageShell;

namespace store {

// The frame of the store's list screens: the page header (its tile is the page's lead control: back on a
// pushed page, else the drawer at `drawerKey`), a
// body that is the loader, a load failure with its retry, or the content, and an optional round "+" at
// the lower right.
class StoreAdminPage : public QWidget {
    Q_OBJECT
public:
    StoreAdminPage(const QString &title, const QString &subtitle, char16_t icon, const QString &drawerKey,
                   QWidget *parent = nullptr);

    ResponsivePageShell *shell() const { return _shell; }
    // Where the screen puts its rows (a column: header row, then the list).
    QWidget *content() const { return _content; }
    void showLoading();
    void showContent();
    void showFailure(const QString &message, std::function<void()> retry);
    QAbstractButton *addFloatingButton(std::function<void()> onTap);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeFloatingButton();

    ResponsivePageShell *_shell;
    QStackedWidget *_stack;
    QWidget *_content;
    QWidget *_failure;
    QAbstractButton *_fab = nullptr;
};

// A yes/no question over a 35 % veil: icon, title, optional subtitle and text, then the two buttons of
// equal width. Dismissing answers no.
QCoro::Task<bool> confirmDialog(QWidget *context, char16_t icon, QString title, QString subtitle, QString text,
                                QString noText, QString yesText, bool danger);
// The same question, telling a dismissal (none) from "no" (false).
QCoro::Task<std::optional<bool>> askDialog(QWidget *context, char16_t icon, QString title, QString subtitle, QString text,
                                           QString noText, QString yesText, bool danger);

} // namespace store
} // namespace app

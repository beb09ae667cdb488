#pragma once

#include "app/kit/centred_column_frame.h"

#include <QPointer>

#include <functional>

class QAbstractButton;
class QStackedWidget;
class QVBoxLayout;

namespace app {

class HeaderCard;
class IconTileButton;
class KelvaroLoading;

// A full page: a header card (dark back tile, the leading element, title over subtitle, the action button),
// the toolbar, then the body — or, while loading, a compact loader. The column is 55 % of the window on
// windows at least 1000 wide, else the full width; the bottom bar is fixed at the foot of the page.
class PremiumPageWrapper : public CentredColumnFrame {
    Q_OBJECT
public:
    static constexpr int kWideFrom = 1000;
    static constexpr double kWideShare = 0.55;
    static inline const QString kDefaultLoadingMessage = QStringLiteral("กำลังดาวน์โหลดข้อมูล...");

    PremiumPageWrapper(const QString &title, const QString &subtitle, QWidget *body, QWidget *parent = nullptr);

    static int contentWidth(int windowWidth);

    void setTitle(const QString &title);
    void setSubtitle(const QString &subtitle);
    void setLeading(QWidget *leading);
    void setAction(QAbstractButton *action);
    void setToolbar(QWidget *toolbar);
    void setBottomBar(QWidget *bottomBar);
    // Without one, the back tile closes the page.
    void setOnBack(std::function<void()> onBack) { _onBack = std::move(onBack); }
    void setIsLoading(bool loading);
    bool isLoading() const { return _loading; }
    void setLoadingMessage(const QString &message) { _loadingMessage = message; }

    QWidget *body() const { return _body; }
    HeaderCard *headerCard() const { return _header; }
    IconTileButton *backTile() const;

protected:
    int columnWidth(int windowWidth) const override { return contentWidth(windowWidth); }

private:
    HeaderCard *_header;
    QVBoxLayout *_columnLayout;
    QStackedWidget *_content;
    QPointer<QWidget> _body;
    QPointer<QWidget> _leading;
    QPointer<QAbstractButton> _action;
    QPointer<QWidget> _toolbar;
    QPointer<KelvaroLoading> _loader;
    std::function<void()> _onBack;
    bool _loading = false;
    QString _loadingMessage = kDefaultLoadingMessage;
};

} // namespace app

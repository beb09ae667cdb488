/*
 * Builds a page as one column: header card, optional toolbar, then a stack that switches between
 * the body and a loader. The constructor fixes the header and the stack, while the setters swap
 * the optional parts in later. Back clicks and the back keys go through the header's tile, which
 * runs the page's own handler or closes the page. The replaceable widgets are held in QPointers,
 * so one deleted elsewhere reads as null here.
 */
#include "app/kit/premium_page_wrapper.h"

#include "app/kit/header_card.h"
#include "app/kit/icon_tile_button.h"
#include "app/kit/kelvaro_loading.h"
#include "app/kit/navigator.h"
#include "app/kit/page_navigation.h"
#include "app/kit/theme/app_colors.h"
#include "app/kit/theme/app_metrics.h"
#include "app/kit/theme/material_icons.h"

#include <QAbstractButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace app {

using theme::AppColors;
using theme::AppMetrics;

// The width drops at the threshold rather than growing smoothly: 999 gives 999, while 1000 gives
// 550.
int PremiumPageWrapper::contentWidth(int windowWidth)
{
    return windowWidth >= kWideFrom ? qRound(windowWidth * kWideShare) : windowWidth;
}

PremiumPageWrapper::PremiumPageWrapper(const QString &title, const QString &subtitle, QWidget *body, QWidget *parent)
    : CentredColumnFrame(parent), _body(body)
{
    setObjectName(QStringLiteral("PremiumPageWrapper"));
    setPaintsBackground(true);

    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("PremiumPageWrapperColumn"));
    _columnLayout = new QVBoxLayout(column);
    _columnLayout->setContentsMargins(AppMetrics::spaceS, AppMetrics::spaceS, AppMetrics::spaceS, 0);
    _columnLayout->setSpacing(AppMetrics::spaceXs);

    auto *back = new IconTileButton(theme::MaterialIcons::arrowBack, AppColors::textOnBrand, AppColors::darkTile, 42);
    back->setGlyphSize(22);
    _header = new HeaderCard(back, title, subtitle, QStringLiteral("PremiumPageWrapper"));
    _header->setObjectName(QStringLiteral("PremiumPageWrapperHeader"));
    back->setObjectName(QStringLiteral("PremiumPageWrapperBack"));
    back->setToolTip(QStringLiteral("ย้อนกลับ"));
    // Escape and the other back keys click it, so a page's own back step (a question first) runs.
    back->setProperty(Navigator::kBackControl, true);
    // _onBack is looked up at the tap, not here, so setOnBack() may be called at any time after
    // construction.
    _header->setOnTileTap([this] {
        if (_onBack)
            _onBack();
        else
            closeCurrentPage(this);
    });

    _content = new QStackedWidget;
    _content->setObjectName(QStringLiteral("PremiumPageWrapperContent"));
    if (body)
        _content->addWidget(body);

    // Flush with the header's outer edge, so cards below line up with the header card.
    _columnLayout->addWidget(_header);
    // The stretch of 1 gives the spare height to the content, so the header and toolbar keep their
    // own.
    _columnLayout->addWidget(_content, 1);
    setColumn(column);
}

IconTileButton *PremiumPageWrapper::backTile() const
{
    return _header->iconTile();
}

void PremiumPageWrapper::setTitle(const QString &title)
{
    _header->setTitle(title);
}

void PremiumPageWrapper::setSubtitle(const QString &subtitle)
{
    _header->setSubtitle(subtitle);
}

// The replaced widget goes through deleteLater(), so a handler still running inside it can finish.
// Null just removes the current one.
void PremiumPageWrapper::setLeading(QWidget *leading)
{
    if (_leading)
        _leading->deleteLater();
    _leading = leading;
    if (leading)
        _header->insertAfterTile(leading);
}

void PremiumPageWrapper::setAction(QAbstractButton *action)
{
    if (_action)
        _action->deleteLater();
    _action = action;
    if (action)
        _header->addAtEnd(action);
}

void PremiumPageWrapper::setToolbar(QWidget *toolbar)
{
    if (_toolbar)
        _toolbar->deleteLater();
    _toolbar = toolbar;
    if (toolbar) {
        // Index 1 is the place right under the header, which the constructor put at 0.
        _columnLayout->insertWidget(1, toolbar);
        toolbar->show();
    }
}

void PremiumPageWrapper::setBottomBar(QWidget *bottomBar)
{
    setBottomBarWidget(bottomBar);
}

// The loader exists only while loading, and it takes the message set at the moment it is created.
// A message changed during a load therefore shows from the next one.
void PremiumPageWrapper::setIsLoading(bool loading)
{
    _loading = loading;
    if (loading && !_loader) {
        _loader = new KelvaroLoading(false, _loadingMessage);
        _content->addWidget(_loader);
    }
    if (loading) {
        _content->setCurrentWidget(_loader);
    } else {
        if (_body)
            _content->setCurrentWidget(_body);
        if (_loader) {
            _content->removeWidget(_loader);
            // Deleting at once clears the QPointer, so a following setIsLoading(true) builds a new
            // loader. With deleteLater() it would pick up the one about to go.
            delete _loader.data();
        }
    }
}

} // namespace app

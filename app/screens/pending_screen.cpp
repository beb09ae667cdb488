/*
 * Shows a fixed title and a Thai notice that the page is not ready for use, and keeps the
 * requested route name as a property on the widget.
 */
#include "app/screens/pending_screen.h"

#include <QLabel>
#include <QVBoxLayout>

namespace app {

PendingScreen::PendingScreen(const QString &routeName, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PendingScreen"));
    setProperty("route", routeName);
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("POS Plattera"));
    title->setObjectName(QStringLiteral("PendingScreenTitle"));
    QFont font = title->font();
    font.setPointSize(28);
    font.setWeight(QFont::DemiBold);
    title->setFont(font);
    auto *text = new QLabel(QStringLiteral("หน้านี้ยังไม่พร้อมใช้งาน"));
    // Equal stretches above and below hold the two labels together at mid-height, whatever the
    // window size.
    layout->addStretch();
    layout->addWidget(title, 0, Qt::AlignHCenter);
    layout->addWidget(text, 0, Qt::AlignHCenter);
    layout->addStretch();
}

} // namespace app

#include "app/plattera_app.h"

#include "app/main.h"
#include "app/navigation/navigator.h"
#include "app/routes.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QLocale>

namespace app {

const QStringList &PlatteraApp::fontFallbacks()
{
    static const QStringList fallbacks{QStringLiteral("Sarabun"), QStringLiteral("Apple Color Emoji"),
                                       QStringLiteral("Noto Color Emoji"), QStringLiteral("Segoe UI Emoji"),
                                       QStringLiteral("sans-serif")};
    return fallbacks;
}

void PlatteraApp::loadFonts(const QString &assetsDirectory)
{
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
    const QDir fonts(QDir(assetsDirectory).filePath(QStringLiteral("fonts")));
    for (const QString &file : fonts.entryList({QStringLiteral("*.ttf")}, QDir::Files))
        QFontDatabase::addApplicationFont(fonts.filePath(file));
    QFont font = QApplication::font();
    font.setFamilies(QStringList{fontFamily} + fontFallbacks());
    QApplication::setFont(font);
}

PlatteraApp::PlatteraApp(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PlatteraApp"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    loadFonts(assetsDirectory());
    _navigator = new Navigator(&RouteTable::generate, this);
    Navigator::setRoot(_navigator);
}

PlatteraApp::~PlatteraApp()
{
    if (Navigator::root() == _navigator)
        Navigator::setRoot(nullptr);
}

void PlatteraApp::start()
{
    _navigator->pushNamed(initialRoute);
}

void PlatteraApp::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _navigator->setGeometry(rect());
}

} // namespace app

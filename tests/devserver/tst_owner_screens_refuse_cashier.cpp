/*
 * Signs in as a cashier, opens six screens by route one after another, and waits for the refusal
 * message to appear in a visible label. One server runs for all rows, while its store, the
 * database folder, the sign-in and the window are set up again before each. The page comes
 * straight from the route table, and the check searches the whole application rather than the
 * page.
 */
#include "app/core/preferences_store.h"
#include "app/kit/app_overlay.h"
#include "app/kit/app_toast.h"
#include "app/routes.h"
#include "app/session/api_service.h"
#include "app/session/storage_service.h"
#include "tests/data/db_test_support.h"
#include "tests/data/signed_in_session.h"
#include "tests/support/test_main.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QLabel>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Any shown text of the application (the page, its dialogs, the toast) holding `text`.
bool anyLabelShows(const QString &text)
{
    // Includes hidden widgets and those of other windows, so a dialog outside the page is found
    // too; the visibility test then drops labels not on screen.
    const QList<QWidget *> widgets = QApplication::allWidgets();
    for (QWidget *widget : widgets)
        if (auto *label = qobject_cast<QLabel *>(widget); label && label->isVisible() && label->text().contains(text))
            return true;
    return false;
}

// What the application shows, for a failure's message.
QString shownTexts()
{
    QStringList texts;
    const QList<QWidget *> widgets = QApplication::allWidgets();
    for (QWidget *widget : widgets)
        if (auto *label = qobject_cast<QLabel *>(widget); label && label->isVisible() && !label->text().isEmpty())
            texts << label->text();
    return texts.join(QStringLiteral(" | "));
}

} // namespace

// A cashier who opens an owner's screen by its route, not through the drawer, meets the back end's refusal
// as one Thai reason.
class TestOwnerScreensRefuseCashier : public QObject {
    Q_OBJECT

    QTemporaryDir _prefs;
    std::unique_ptr<devserver::DevServer> _server;
    std::unique_ptr<dbtest::DatabaseFolder> _folder;
    std::unique_ptr<QWidget> _window;

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        app::PreferencesStore::instance().setFilePath(_prefs.filePath(QStringLiteral("prefs.json")));
        _server = testing::startDevServer();
        // Needs the running server's address, and comes before the first sign-in in init().
        qputenv("PLATTERA_API_BASE_URL", _server->baseUrl().toString().toUtf8());
    }

    void init()
    {
        _folder = std::make_unique<dbtest::DatabaseFolder>();
        _server->resetStore();
        testing::await(app::StorageService::clearAll());
        testing::await(testing::signInDemoAccount(_server->baseUrl(), testing::kDemoStore, "cashier@plattera.test"));
        _window = std::make_unique<QWidget>();
        _window->resize(1280, 800);
        // The layout installs itself on its parent, which is how the test later reaches it through
        // layout().
        new QVBoxLayout(_window.get());
        app::AppOverlay::setRoot(new app::AppOverlay(_window.get()));
        _window->show();
    }

    void cleanup()
    {
        // A toast left showing would hold the same refusal text and let the next row pass at once.
        app::AppToast::hide();
        // The window owns the overlay, so the root is cleared before the window deletes it.
        app::AppOverlay::setRoot(nullptr);
        _window.reset();
        _folder.reset();
    }

    void ownerScreenShowsTheRefusal_data()
    {
        QTest::addColumn<QString>("route");
        for (const char *route : {"/dashboard", "/menu_management", "/master_product", "/table", "/discount", "/banner"})
            QTest::newRow(route) << QString::fromLatin1(route);
    }
    void ownerScreenShowsTheRefusal()
    {
        QFETCH(QString, route);
        QWidget *page = app::RouteTable::generate(app::RouteSettings{route, Json()});
        // Reparents the page to the window, so cleanup() deletes it with the window.
        _window->layout()->addWidget(page);
        // Polls for up to 10 seconds, since the refusal may appear only after the page is shown.
        QTRY_VERIFY2_WITH_TIMEOUT(anyLabelShows(app::refusalMessage()), qPrintable(shownTexts()), 10000);
    }
};

PLATTERA_TEST_MAIN(TestOwnerScreensRefuseCashier)
#include "tst_owner_screens_refuse_cashier.moc"

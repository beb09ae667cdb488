/*
 * Runs the banner form's picture picking from file dialog to upload against a local test server,
 * and the two ways it can end early: an unreadable file and a cancelled dialog. The picking task
 * is started first and awaited last; in between, the test answers the dialogs that task is waiting
 * on. One server and one host window serve the whole run, while the session, the request log and
 * the overlays are renewed around each test.
 */
#include "app/core/preferences_store.h"
#include "app/kit/app_overlay.h"
#include "app/kit/app_toast.h"
#include "app/kit/crop/image_picker.h"
#include "app/kit/toast_card.h"
#include "app/session/storage_service.h"
#include "app/store/banner_management_screen.h"
#include "engine/plugin_registrar.h"
#include "plugins/file_selector/file_selector_plugin.h"
#include "tests/data/signed_in_session.h"
#include "tests/support/test_support.h"
#include "tests/support/test_main.h"

#include <QFileDialog>
#include <QImage>
#include <QPushButton>
#include <QtTest>

// The picture forms through the real file selector plug-in: its own QFileDialog is found among the top-level
// widgets, given a file and accepted, as a user would.
class TestPicturePick : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    std::unique_ptr<devserver::DevServer> _server;
    std::unique_ptr<QWidget> _window;
    engine::PluginRegistrar _registrar{QStringLiteral("pictures"), nullptr};

    // A dialog that was closed may still be listed among the top-level widgets, so a hidden one
    // does not count.
    static QFileDialog *openFileDialog()
    {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *dialog = qobject_cast<QFileDialog *>(widget); dialog && dialog->isVisible())
                return dialog;
        return nullptr;
    }
    // Waits for the plug-in's dialog and picks `path` in it.
    static void pick(const QString &path)
    {
        QFileDialog *dialog = nullptr;
        // QTRY_VERIFY runs the event loop and evaluates its expression again until it holds, so
        // the assignment inside it leaves the found dialog in the variable.
        QTRY_VERIFY((dialog = openFileDialog()));
        // The directory goes first, because the bare file name selected next is looked up in it.
        dialog->setDirectory(QFileInfo(path).absolutePath());
        dialog->selectFile(QFileInfo(path).fileName());
        QMetaObject::invokeMethod(dialog, "accept"); // the dialog's own slot, as its Open button calls it
    }
    QWidget *cropDialog() const
    {
        QWidget *crop = _window->findChild<QWidget *>(QStringLiteral("CropDialog"));
        return crop && crop->isVisible() ? crop : nullptr;
    }

private slots:
    void initTestCase()
    {
        app::PreferencesStore::instance().setFilePath(_dir.filePath(QStringLiteral("prefs.json")));
        _server = testing::startDevServer();
        qputenv("PLATTERA_API_BASE_URL", _server->baseUrl().toString().toUtf8());
        _window = std::make_unique<QWidget>();
        _window->resize(1280, 720);
        _window->show();
        app::AppOverlay::setRoot(new app::AppOverlay(_window.get()));
        FileSelectorPluginRegisterWithRegistrar(&_registrar);
    }

    void cleanupTestCase()
    {
        app::AppToast::hide();
        // The overlay is a child of the window, so the global root is cleared before the window
        // deletes it.
        app::AppOverlay::setRoot(nullptr);
        _window.reset();
    }

    void init()
    {
        // The order matters: clearing the storage after signing in would drop the token, and the
        // request log is emptied last so that sign-in traffic is not counted by a test.
        testing::await(app::StorageService::clearAll());
        testing::await(testing::signInDemoOwner(_server->baseUrl(), testing::kDemoStore));
        _server->clearRequests();
    }

    void cleanup()
    {
        app::AppToast::hide();
        // Direct children are enough: a nested entry dies with its parent, and listing it too
        // would delete it twice.
        for (app::OverlayEntry *entry : _window->findChildren<app::OverlayEntry *>(Qt::FindDirectChildrenOnly))
            delete entry;
        // A dialog left by a failed test would otherwise be the one the next test finds.
        if (QFileDialog *left = openFileDialog())
            QMetaObject::invokeMethod(left, "reject");
    }

    void aPickedPictureIsCroppedAndUploaded_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("jpeg") << "banner.jpg" << QByteArray("JPEG");
        QTest::newRow("png") << "banner.png" << QByteArray("PNG");
    }

    void aPickedPictureIsCroppedAndUploaded()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, format);
        const QString path = _dir.filePath(fileName);
        QImage picture(800, 400, QImage::Format_RGB32);
        picture.fill(QColor(200, 120, 40));
        QVERIFY(picture.save(path, format.constData()));

        const QString token = testing::await(app::StorageService::getToken()).value_or(QString());
        app::store::AddBannerModal form(testing::kDemoStore, token, std::nullopt, {}, {}, _window.get());
        // The task is kept, not awaited, since it cannot finish until both dialogs have been
        // answered below.
        auto picking = form._pickAndUploadBanner();
        pick(path);
        QTRY_VERIFY(cropDialog());
        QTest::mouseClick(cropDialog()->findChild<QPushButton *>(QStringLiteral("CropUse")), Qt::LeftButton);
        testing::await(std::move(picking));
        QCOMPARE(_server->requestsTo(QStringLiteral("POST"), QStringLiteral("/upload")).size(), qsizetype(1));
        QVERIFY(form.draft().imageName);
    }

    void aFileThatIsNoPictureIsSaid()
    {
        // The name ends like a picture's but the bytes are text, so the refusal must come from
        // reading the content.
        const QString path = _dir.filePath(QStringLiteral("broken.jpg"));
        QFile broken(path);
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not a picture at all");
        broken.close();

        const QString token = testing::await(app::StorageService::getToken()).value_or(QString());
        app::store::AddBannerModal form(testing::kDemoStore, token, std::nullopt, {}, {}, _window.get());
        auto picking = form._pickAndUploadBanner();
        pick(path);
        testing::await(std::move(picking));
        QVERIFY(app::AppToast::current());
        QCOMPARE(app::AppToast::current()->message(), app::kUnreadablePicture);
        QVERIFY(!cropDialog());
        QVERIFY(_server->requestsTo(QStringLiteral("POST"), QStringLiteral("/upload")).isEmpty());
    }

    void aCancelledDialogIsSilent()
    {
        auto picking = app::pickImage();
        QFileDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = openFileDialog()));
        QMetaObject::invokeMethod(dialog, "reject");
        // Cancelling gives an empty result and no toast, unlike the unreadable file, which is
        // reported.
        QCOMPARE(testing::await(std::move(picking)), std::nullopt);
        QVERIFY(!app::AppToast::current());
    }
};

PLATTERA_TEST_MAIN(TestPicturePick)
#include "tst_picture_pick.moc"

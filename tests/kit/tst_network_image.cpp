/*
 * Loads pictures over real HTTP from a local test server and checks which of two things the widget
 * shows: the picture or its fallback. The server is started once for the class, and each test
 * scripts the reply for a path before it creates the image that requests it. Since replies arrive
 * through the event loop, results are awaited with the QTRY macros. An address that cannot be
 * requested must instead fail inside the constructor.
 */
#include "app/kit/cors_safe_network_image.h"
#include "app/core/cors_proxy.h"
#include "tests/support/test_support.h"
#include "tests/support/test_main.h"

#include <QBuffer>
#include <QLabel>
#include <QtTest>

using app::NetworkImage;

class TestNetworkImage : public QObject {
    Q_OBJECT

    std::unique_ptr<devserver::DevServer> _server;

    // Needs the server, so it can be used only from initTestCase onwards; data functions therefore
    // hold bare paths and the tests build the full address.
    QString url(const QString &path) const { return _server->baseUrl().toString() + path; }

    // Encodes a real picture, so that decoding succeeds and a failure in the 500 row can come only
    // from the status.
    static QByteArray png()
    {
        QImage image(8, 8, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

private slots:
    void initTestCase() { _server = testing::startDevServer(); }

    void theAddressIsOnlyTrimmed()
    {
        // Only the ends are trimmed: the space within "a b.png" stays, while the leading spaces
        // and the trailing newline go. A null text gives an empty one.
        QCOMPARE(app::wrapWebCorsProxy(QStringLiteral("  https://cdn.example/a b.png \n")),
                 QStringLiteral("https://cdn.example/a b.png"));
        QCOMPARE(app::wrapWebCorsProxy(QString()), QString());
    }

    void aPictureLoadsAndTheFallbackStaysHidden()
    {
        _server->script(QStringLiteral("GET"), QStringLiteral("/pictures/tea.png"), devserver::Reply::text(png()));
        auto *fallback = new QLabel(QStringLiteral("no picture"));
        // The two leading spaces have to be trimmed on the way to the request, otherwise the
        // picture would not load.
        std::unique_ptr<NetworkImage> image(app::corsSafeNetworkImage(QStringLiteral("  ") + url("/pictures/tea.png"), fallback));
        image->resize(80, 80);
        image->show();
        QTRY_VERIFY(image->isLoaded());
        QVERIFY(!image->hasFailed());
        QVERIFY(!fallback->isVisible());
    }

    void failuresShowTheFallback_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // The three rows fail for different reasons: a 200 whose body cannot be decoded, a 404,
        // and a 500 whose body is a valid picture that must still not be shown.
        QTest::newRow("not a picture") << "/pictures/broken.png" << 200 << QByteArray("<html>oops</html>");
        QTest::newRow("missing") << "/pictures/missing.png" << 404 << QByteArray("not found");
        QTest::newRow("server error with a picture body") << "/pictures/err.png" << 500 << png();
    }

    void failuresShowTheFallback()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        _server->script(QStringLiteral("GET"), path, devserver::Reply::text(body, status));
        auto *fallback = new QLabel(QStringLiteral("no picture"));
        NetworkImage image(url(path), fallback);
        image.resize(80, 80);
        image.show();
        QTRY_VERIFY(image.hasFailed());
        QVERIFY(!image.isLoaded());
        QVERIFY(fallback->isVisible());
        // The fallback has to fill the whole 80×80 area and not keep the label's natural size.
        QCOMPARE(fallback->size(), image.size());
    }

    void anAddressThatIsNotHttpFailsAtOnce()
    {
        for (const QString &bad : {QStringLiteral(""), QStringLiteral("file:///etc/passwd"), QStringLiteral("::")}) {
            NetworkImage image(bad, new QLabel);
            // Checked without waiting: the failure must already be set when the constructor
            // returns, before any event is processed.
            QVERIFY(image.hasFailed());
        }
    }
};

PLATTERA_TEST_MAIN(TestNetworkImage)
#include "tst_network_image.moc"

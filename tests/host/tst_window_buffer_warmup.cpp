// The window's pixel buffer, made and touched on a worker before the window is first shown.
#include "host/window_buffer_warmup.h"
#include "tests/support/test_main.h"

#include <QBackingStore>
#include <QImage>
#include <QtTest>

namespace {

QImage *bufferOf(QWidget &window)
{
    QPaintDevice *device = window.backingStore() ? window.backingStore()->paintDevice() : nullptr;
    return device && device->devType() == QInternal::Image ? static_cast<QImage *>(device) : nullptr;
}

} // namespace

class TestWindowBufferWarmup : public QObject {
    Q_OBJECT
private slots:
    // The warm-up makes the buffer the first paint will use, and touching it leaves every pixel as it was.
    void theBufferIsMadeAndKeepsItsPixels()
    {
        QWidget window(nullptr, Qt::Window);
        window.resize(320, 200);
        window.winId();
        {
            host::WindowBufferWarmup warmup(&window);
            QVERIFY(warmup.running());
        }
        QImage *buffer = bufferOf(window);
        QVERIFY(buffer);
        QCOMPARE(buffer->size(), QSize(320, 200) * window.devicePixelRatio());
        for (int y = 0; y < buffer->height(); ++y)
            for (int x = 0; x < buffer->width(); ++x)
                buffer->setPixel(x, y, qRgb(x & 0xff, y & 0xff, (x * y) & 0xff));
        const QImage pattern = buffer->copy();
        const uchar *bits = buffer->constBits();
        {
            host::WindowBufferWarmup again(&window);
            QVERIFY(again.running());
        }
        QCOMPARE(bufferOf(window)->constBits(), bits);
        QCOMPARE(*bufferOf(window), pattern);
    }

    // The buffer exists before the window is shown: the first paint must still draw all of it, not take
    // the untouched buffer for a frame that was already drawn.
    void theFirstPaintDrawsTheWholeWindow()
    {
        QWidget window(nullptr, Qt::Window);
        window.resize(320, 200);
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, QColor(0xd0, 0x20, 0x30));
        window.setPalette(palette);
        window.winId();
        { host::WindowBufferWarmup warmup(&window); }
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QImage *buffer = bufferOf(window);
        QVERIFY(buffer);
        QTRY_COMPARE(buffer->pixel(0, 0), qRgb(0xd0, 0x20, 0x30));
        const QImage drawn = buffer->convertToFormat(QImage::Format_RGB32);
        QImage expected(drawn.size(), QImage::Format_RGB32);
        expected.fill(QColor(0xd0, 0x20, 0x30));
        QCOMPARE(drawn, expected);
    }

    void withoutAWindowNothingRuns()
    {
        host::WindowBufferWarmup none(nullptr);
        QVERIFY(!none.running());
    }
};

PLATTERA_TEST_MAIN(TestWindowBufferWarmup)
#include "tst_window_buffer_warmup.moc"

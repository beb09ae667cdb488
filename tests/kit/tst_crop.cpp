/*
 * Checks the steps a picked picture goes through: the frame and target size chosen from its
 * aspect, the zoom, pan and turns, the capture, the JPEG compression and the multipart body. Most
 * tests call the helper, the transform or the form directly, and two build the crop dialog without
 * showing it. The pictures are made in memory, so no image files are needed.
 */
#include "app/kit/crop/avatar_crop_dialog.h"
#include "app/kit/crop/crop_transform.h"
#include "app/kit/crop/image_cropper_helper.h"
#include "app/kit/crop/multipart_form.h"
#include "tests/support/test_main.h"

#include <QBuffer>
#include <QImage>
#include <QtTest>

#include <cmath>
#include <limits>

using app::CropTransform;
using app::ImageCropperHelper;

namespace {

// The buffer writes straight into `bytes`, so the array holds the encoded file once save()
// returns.
QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A single colour, so any pixel can be checked after scaling or JPEG loss;
// avatarCaptureKeepsTheCornersAsPng relies on its red of 200.
QByteArray picture(int width, int height, const char *format = "PNG")
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 40));
    return encoded(image, format);
}

} // namespace

class TestCrop : public QObject {
    Q_OBJECT

private slots:
    void aspectChoosesFrameSubtitleAndTarget_data()
    {
        QTest::addColumn<double>("aspect");
        QTest::addColumn<QSizeF>("frame");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<int>("target");
        const QString wide = QStringLiteral("จัดตำแหน่งภาพแบนเนอร์ (2:1)");
        const QString square = QStringLiteral("จัดตำแหน่งภาพให้อยู่ในกรอบ (1:1)");
        // The limit itself counts as wide. Wide frames are 360 across and take their height from
        // the aspect: 360 / 1.8 = 200, and 360 / 2 = 180 in the next row.
        QTest::newRow("1.8 is wide") << 1.8 << QSizeF(360, 200) << wide << 1400;
        QTest::newRow("2 is a banner") << 2.0 << QSizeF(360, 180) << wide << 1400;
        QTest::newRow("1.79 is square") << 1.79 << QSizeF(300, 300) << square << 900;
        QTest::newRow("1") << 1.0 << QSizeF(300, 300) << square << 900;
        // Comparisons such as >= with NaN are false, so a bad aspect has to end in the square case
        // and not in a frame without a usable height.
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << QSizeF(300, 300) << square << 900;
    }
    void aspectChoosesFrameSubtitleAndTarget()
    {
        QFETCH(double, aspect);
        QFETCH(QSizeF, frame);
        QFETCH(QString, subtitle);
        QFETCH(int, target);
        QCOMPARE(ImageCropperHelper::frameSize(aspect), frame);
        QCOMPARE(ImageCropperHelper::defaultSubtitle(aspect), subtitle);
        QCOMPARE(ImageCropperHelper::compressTarget(aspect), target);
    }

    void fileNameBecomesJpeg_data()
    {
        QTest::addColumn<QString>("picked");
        QTest::addColumn<QString>("expected");
        QTest::newRow("upper-case extension") << "IMG_01.PNG" << "IMG_01.jpg";
        QTest::newRow("no dot") << "photo" << "photo.jpg";
        // Only the part after the last dot is replaced. In the next row that dot comes first, so
        // the name before it is empty.
        QTest::newRow("two dots") << "menu.v2.png" << "menu.v2.jpg";
        QTest::newRow("only a leading dot") << ".png" << ".jpg";
    }
    void fileNameBecomesJpeg()
    {
        QFETCH(QString, picked);
        QFETCH(QString, expected);
        QCOMPARE(ImageCropperHelper::jpegFileName(picked), expected);
    }

    void compressionResizesOnlyWhatIsTooLarge_data()
    {
        QTest::addColumn<QSize>("input");
        QTest::addColumn<double>("aspect");
        QTest::addColumn<QSize>("output");
        // The width of 1000 is over the square target of 900, and the result takes the aspect
        // asked for, not the input's: the height grows from 400 to 900.
        QTest::newRow("square crop of a wide picture is stretched") << QSize(1000, 400) << 1.0 << QSize(900, 900);
        QTest::newRow("small enough: only re-encoded") << QSize(800, 800) << 1.0 << QSize(800, 800);
        // 3000 comes down to the wide target of 1400, and 1400 / 2 gives the height of 700.
        QTest::newRow("banner keeps its proportions") << QSize(3000, 1500) << 2.0 << QSize(1400, 700);
    }
    void compressionResizesOnlyWhatIsTooLarge()
    {
        QFETCH(QSize, input);
        QFETCH(double, aspect);
        QFETCH(QSize, output);
        const QByteArray jpeg = ImageCropperHelper::_compressImage(picture(input.width(), input.height()), aspect);
        // FF D8 opens a JPEG; the input was PNG, so this shows that even a picture of unchanged
        // size was encoded again.
        QVERIFY(jpeg.startsWith("\xFF\xD8"));
        QCOMPARE(QImage::fromData(jpeg).size(), output);
    }

    void undecodableBytesComeBackUnchanged()
    {
        // Callers cannot take the result for a JPEG: bytes that do not decode come back as they
        // were.
        const QByteArray junk("not a picture at all");
        QCOMPARE(ImageCropperHelper::_compressImage(junk, 1.0), junk);
    }

    void sliderFollowsGesturesAndSetsTheScale()
    {
        CropTransform transform;
        // The slider and the scale can differ: at a scale of 0.5 the slider reads 1.0. Setting the
        // slider writes the scale itself, so 2.0 gives 2.0 and not 0.5 × 2 = 1.0.
        transform.zoomAt(QPointF(0, 0), 0.5);
        QCOMPARE(transform.scale, 0.5);
        QCOMPARE(transform.sliderZoom(), 1.0);
        const QPointF before = transform.offset;
        transform.setSliderZoom(2.0); // four times the pinched scale, the picture's corner where it was
        QCOMPARE(transform.scale, 2.0);
        QCOMPARE(transform.offset, before);
        // A factor this large overshoots, so the scale and the slider each have to stop at their
        // own maximum.
        transform.zoomAt(QPointF(10, 10), 100);
        QCOMPARE(transform.scale, CropTransform::kMaxScale);
        QCOMPARE(transform.sliderZoom(), CropTransform::kMaxSlider);
    }

    void panningStopsAtTheMargin()
    {
        CropTransform transform;
        // Far past the margin on both axes and in both directions; keepWithin() then brings 1000
        // back to 160 and -1000 to -160.
        transform.panBy(QPointF(1000, -1000));
        transform.keepWithin(QSizeF(297, 297), 160);
        QCOMPARE(transform.offset, QPointF(160, -160));
    }

    void rotationWrapsAround()
    {
        app::AvatarCropDialog dialog(picture(400, 300));
        // Turns are kept from 0 to 3, so one to the left from 0 gives 3, not -1. Four to the right
        // then run 0, 1, 2 and end at 3 again.
        dialog._rotateLeft();
        QCOMPARE(dialog.quarterTurns(), 3);
        for (int i = 0; i < 4; ++i)
            dialog._rotateRight();
        QCOMPARE(dialog.quarterTurns(), 3);
        dialog._reset();
        QCOMPARE(dialog.quarterTurns(), 0);
    }

    void avatarCaptureKeepsTheCornersAsPng()
    {
        app::AvatarCropDialog dialog(picture(600, 600, "JPEG"));
        // The dialog is never shown, so it gets its size by hand before the capture.
        dialog.resize(dialog.sizeHint());
        const QByteArray png = dialog.area()->capture(app::AvatarCropDialog::kCaptureRatio);
        QVERIFY(png.startsWith("\x89PNG"));
        const QImage image = QImage::fromData(png);
        // Below 900, the square target, so compressing the capture has no need to resize it.
        QVERIFY(image.width() < 900 && image.height() < 900);
        QCOMPARE(image.width(), image.height());
        // Outside the guide circle the picture is still there: the circle only guides.
        QVERIFY(qAlpha(image.pixel(2, 2)) == 255);
        // The source red is 200, and the gap down to 150 allows for JPEG loss. A corner dimmed to
        // half would be about 100 and fail.
        QVERIFY(qRed(image.pixel(2, 2)) > 150);
    }

    void multipartKeepsHeadersOnOneLine()
    {
        app::MultipartForm form;
        form.addField(QStringLiteral("folder"), QStringLiteral("brand-1"));
        // Left as they are, the quote would end the file name early and the line break would start
        // a new header line; each of these characters is written as a percent code instead.
        form.addFile(QStringLiteral("file"), QStringLiteral("a\"\r\nb.jpg"), QByteArray("xyz"));
        const QByteArray body = form.body();
        QVERIFY(body.contains("filename=\"a%22%0D%0Ab.jpg\""));
        QVERIFY(body.contains("Content-Type: application/octet-stream\r\n\r\nxyz\r\n"));
        // Only the start is compared, so the test does not depend on which boundary the form
        // picks.
        QVERIFY(form.contentType().startsWith("multipart/form-data; boundary="));
    }
};

PLATTERA_TEST_MAIN(TestCrop)
#include "tst_crop.moc"

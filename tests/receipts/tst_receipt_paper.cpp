// The receipt paper of the completed-receipt dialog as it is drawn: the pull cue, the tilt in
// perspective and the soft shadow.
#include "app/receipts/completed_receipt_modal.h"
#include "tests/support/test_main.h"

#include <QImage>
#include <QVariantAnimation>
#include <QtTest>

#include <set>

using app::receipts::ReceiptPaper;

namespace {

bool isGreen(QRgb pixel)
{
    return qAlpha(pixel) > 100 && qGreen(pixel) > qRed(pixel) + 40 && qGreen(pixel) > qBlue(pixel) + 20;
}

// The first row holding a green pixel, or -1.
int topOfGreen(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (isGreen(image.pixel(x, y)))
                return y;
    return -1;
}

// Width of the paper's opaque white in row y.
int whiteWidth(const QImage &image, int y)
{
    int count = 0;
    for (int x = 0; x < image.width(); ++x) {
        const QRgb pixel = image.pixel(x, y);
        if (qAlpha(pixel) == 255 && qRed(pixel) > 245 && qGreen(pixel) > 245 && qBlue(pixel) > 245)
            ++count;
    }
    return count;
}

} // namespace

class TestReceiptPaper : public QObject {
    Q_OBJECT

    std::unique_ptr<ReceiptPaper> _paper;

    QImage drawn() { return _paper->grab().toImage().convertToFormat(QImage::Format_ARGB32); }

    QVariantAnimation *arrowPulse()
    {
        for (auto *animation : _paper->findChildren<QVariantAnimation *>())
            if (animation->duration() == ReceiptPaper::kArrowPulseMs)
                return animation;
        return nullptr;
    }

private slots:
    void init()
    {
        _paper = std::make_unique<ReceiptPaper>();
        QImage preview(300, 520, QImage::Format_RGB32);
        preview.fill(Qt::white);
        _paper->setPaperWidth(300);
        _paper->setPreview(preview, false);
        _paper->resize(360, _paper->heightForWidth(360));
        _paper->show();
    }

    void cleanup() { _paper.reset(); }

    // Held without a pull, the paper shows the green arrow and its circle rising with the pulse, faded
    // in from nothing.
    void theHeldPaperInvitesAPull()
    {
        QCOMPARE(topOfGreen(drawn()), -1);
        _paper->dragStart(500);
        QVERIFY(_paper->arrowShown());
        QVariantAnimation *pulse = arrowPulse();
        QVERIFY(pulse);
        pulse->pause();
        pulse->setCurrentTime(0);
        QCOMPARE(topOfGreen(drawn()), -1); // opacity 0 at the start of a pulse
        pulse->setCurrentTime(ReceiptPaper::kArrowPulseMs / 4);
        const int early = topOfGreen(drawn());
        pulse->setCurrentTime(ReceiptPaper::kArrowPulseMs * 3 / 5);
        const int later = topOfGreen(drawn());
        QVERIFY(early > 0 && later > 0);
        QVERIFY2(later < early - 20, qPrintable(QStringLiteral("%1 → %2").arg(early).arg(later)));
        _paper->dragCancel();
        QVERIFY(!_paper->arrowShown());
    }

    // Pulled to the threshold the paper tilts away in perspective: its far (lower) edge is drawn wider
    // than its top edge; at rest both are the same.
    void aPulledPaperTiltsInPerspective()
    {
        const QImage rest = drawn();
        const int top = 24 + 12, bottom = _paper->height() - 24 - 12;
        QCOMPARE(whiteWidth(rest, top), whiteWidth(rest, bottom));
        _paper->dragStart(500);
        _paper->dragUpdate(425);
        QCOMPARE(_paper->pullDistance(), 75.0);
        arrowPulse()->stop();
        const QImage pulled = drawn();
        const int y0 = 24 + 12 - 75; // the paper rose by the pull
        QVERIFY(y0 < 0 || whiteWidth(pulled, y0) > 0);
        QVERIFY2(whiteWidth(pulled, bottom - 90) > whiteWidth(pulled, 10) + 2,
                 qPrintable(QStringLiteral("%1 vs %2").arg(whiteWidth(pulled, bottom - 90)).arg(whiteWidth(pulled, 10))));
    }

    // The shadow under the paper fades out softly (blurred), not in one or two hard bands.
    void theShadowIsSoft()
    {
        const QImage image = drawn();
        const int x = image.width() / 2;
        int edge = image.height() - 1;
        while (edge > 0 && qAlpha(image.pixel(x, edge)) != 255)
            --edge;
        std::set<int> shades;
        for (int y = edge + 4; y < image.height(); ++y)
            shades.insert(qAlpha(image.pixel(x, y)));
        QVERIFY2(shades.size() >= 6, qPrintable(QString::number(shades.size())));
    }
};

PLATTERA_TEST_MAIN(TestReceiptPaper)
#include "tst_receipt_paper.moc"

// The finished receipt's dialog: its preview shows the whole paper at either width.
#include "app/core/preferences_store.h"
#include "app/receipts/completed_receipt_modal.h"
#include "tests/support/test_main.h"

#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

using app::receipts::CompletedReceiptModal;

class TestCompletedReceipt : public QObject {
    Q_OBJECT
    QTemporaryDir _prefs;

private slots:
    void initTestCase()
    {
        app::PreferencesStore::instance().setFilePath(_prefs.filePath(QStringLiteral("prefs.json")));
    }

    // The dialog is as wide as its first paper size; the other size still shows whole, the amounts
    // column included.
    void thePreviewFitsTheDialogAtEitherWidth_data()
    {
        QTest::addColumn<QString>("opened");
        QTest::addColumn<int>("dialogWidth");
        QTest::addColumn<QString>("shown");
        QTest::newRow("58 mm dialog, 80 mm paper") << "58mm" << 380 << "80mm";
        QTest::newRow("58 mm dialog, 58 mm paper") << "58mm" << 380 << "58mm";
        QTest::newRow("80 mm dialog, 80 mm paper") << "80mm" << 470 << "80mm";
    }
    void thePreviewFitsTheDialogAtEitherWidth()
    {
        QFETCH(QString, opened);
        QFETCH(int, dialogWidth);
        QFETCH(QString, shown);
        auto receipt = std::make_shared<Json>(Json::parse(R"({"payment_method": "CASH", "cashier_name": "สมชาย",
            "total_amount": 1234567.5, "items": [{"product_name": "ชุดใหญ่", "quantity": 1, "price": 1234567.5}]})"));
        (*receipt)["paper_size"] = opened.toStdString();
        QWidget window;
        window.resize(dialogWidth, 700);
        auto *dialog = new CompletedReceiptModal(receipt, {}, {}, &window);
        dialog->setGeometry(window.rect());
        window.show();
        dialog->setPaperSize(shown);
        QTRY_VERIFY(!dialog->isRenderingPreview());
        QCoreApplication::processEvents();
        app::receipts::ReceiptPaper *paper = dialog->paper();
        auto *scroll = dialog->findChild<QScrollArea *>(QStringLiteral("ReceiptScroll"));
        QVERIFY(scroll);
        const QRectF drawn = paper->paperRect();
        QVERIFY(drawn.width() > 200);
        const QRect visible(paper->mapFrom(scroll->viewport(), QPoint(0, 0)), scroll->viewport()->size());
        QVERIFY2(drawn.left() >= visible.left() && drawn.right() <= visible.right() + 1,
                 qPrintable(QStringLiteral("paper %1..%2, visible %3..%4")
                                .arg(drawn.left())
                                .arg(drawn.right())
                                .arg(visible.left())
                                .arg(visible.right())));
        // Full size where there is room.
        if (dialogWidth - 36 - 8 >= paper->paperWidth())
            QCOMPARE(int(drawn.width()), paper->paperWidth());
    }

    // The scroll bar shows only when the paper is taller than the area, and narrows the paper when it
    // does. At some heights that took the bar away again and the paper resized itself without end (a
    // crash). Every height of the dialog, at both widths and after a switch of paper, settles on a paper
    // as tall as its width asks.
    void everyDialogHeightSettlesThePaper_data()
    {
        QTest::addColumn<QString>("opened");
        QTest::addColumn<int>("dialogWidth");
        QTest::newRow("58 mm dialog") << "58mm" << 380;
        QTest::newRow("80 mm dialog") << "80mm" << 470;
    }
    void everyDialogHeightSettlesThePaper()
    {
        QFETCH(QString, opened);
        QFETCH(int, dialogWidth);
        auto receipt = std::make_shared<Json>(Json::parse(R"({"payment_method": "CASH", "cashier_name": "สมชาย",
            "total_amount": 165, "items": [{"product_name": "กาแฟเย็น", "quantity": 1, "price": 55},
            {"product_name": "ชาเขียว", "quantity": 1, "price": 50}, {"product_name": "โกโก้", "quantity": 1, "price": 60}]})"));
        (*receipt)["paper_size"] = opened.toStdString();
        QWidget window;
        window.resize(dialogWidth, 760);
        auto *dialog = new CompletedReceiptModal(receipt, {}, {}, &window);
        dialog->setGeometry(window.rect());
        window.show();
        auto *scroll = dialog->findChild<QScrollArea *>(QStringLiteral("ReceiptScroll"));
        QVERIFY(scroll);
        app::receipts::ReceiptPaper *paper = dialog->paper();
        for (const QString size : {QStringLiteral("58mm"), QStringLiteral("80mm")}) {
            dialog->setPaperSize(size);
            QTRY_VERIFY(!dialog->isRenderingPreview());
            for (int height = 420; height <= 760; ++height) {
                dialog->resize(dialogWidth, height);
                QCoreApplication::processEvents();
                // The paper is drawn whole inside its widget, and the widget is as tall as the paper drawn at
                // its width with the margin above and below: no shorter, no taller.
                const QRectF drawn = paper->paperRect();
                QVERIFY2(paper->height() == qRound(drawn.bottom() + drawn.top()),
                         qPrintable(QStringLiteral("%1 at %2 px: paper %3 x %4, drawn from %5 to %6")
                                        .arg(size)
                                        .arg(height)
                                        .arg(paper->width())
                                        .arg(paper->height())
                                        .arg(drawn.top())
                                        .arg(drawn.bottom())));
                // The bar is there exactly when the paper's column does not fit.
                QCOMPARE(scroll->verticalScrollBar()->isVisible(), scroll->widget()->height() > scroll->viewport()->height());
            }
        }
    }
};

PLATTERA_TEST_MAIN(TestCompletedReceipt)
#include "tst_completed_receipt.moc"

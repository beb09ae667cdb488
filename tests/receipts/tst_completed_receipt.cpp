// The finished receipt's dialog: its preview shows the whole paper at either width.
#include "app/core/preferences_store.h"
#include "app/receipts/completed_receipt_modal.h"
#include "tests/support/test_main.h"

#include <QPushButton>
#include <QScrollArea>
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
};

PLATTERA_TEST_MAIN(TestCompletedReceipt)
#include "tst_completed_receipt.moc"

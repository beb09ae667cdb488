// A scanner types into whatever has the keyboard: where that is a text field, the keys are the field's, also
// while the field's completer shows its list (a window of its own that passes the keys on to the field).
#include "app/kit/scan_keys.h"
#include "tests/support/scanner_keys.h"
#include "tests/support/test_main.h"
#include "tests/support/wait_until.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

class TestScanReader : public QObject {
    Q_OBJECT

private slots:
    // The reader starts with the application, from the scan keys' own code: linked in by any use of it.
    void initTestCase() { QVERIFY(!app::pageScanRefusal().isEmpty()); }

    void keysThroughACompletersListAreTheFields()
    {
        QWidget window;
        auto *field = new QLineEdit(&window);
        (new QVBoxLayout(&window))->addWidget(field);
        auto *completer = new QCompleter(QStringList{QStringLiteral("latte.png"), QStringLiteral("latte2.png")}, field);
        completer->setCompletionMode(QCompleter::PopupCompletion);
        field->setCompleter(completer);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        field->setFocus();
        QVERIFY(testing::waitUntil([&] { return field->hasFocus(); }, "the field focused"));

        testing::KeyTyping::scan(window.windowHandle(), QStringLiteral("la"), false);
        QVERIFY(testing::waitUntil([&] { return completer->popup()->isVisible(); }, "the completer's list"));
        QWindow *list = completer->popup()->window()->windowHandle();
        QVERIFY(list);
        testing::KeyTyping::scan(list, QStringLiteral("tte.png"), false, true);
        QVERIFY(testing::waitUntil([&] { return field->text() == QLatin1String("latte.png"); },
                                   qPrintable(QStringLiteral("latte.png in the field, not ") + field->text())));
    }
};

PLATTERA_TEST_MAIN(TestScanReader)
#include "tst_scan_reader.moc"

#include "host/win32_window.h"
#include "tests/support/test_main.h"
#include "tests/support/window_switch.h"

#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {

// The host's window with a view of two fields, as the login page puts them.
struct WindowWithFields {
    host::Win32Window window;
    QWidget *view = new QWidget;
    QLineEdit *email = new QLineEdit(view);
    QLineEdit *password = new QLineEdit(view);

    WindowWithFields()
    {
        view->setFocusPolicy(Qt::StrongFocus);
        auto *column = new QVBoxLayout(view);
        column->addWidget(email);
        column->addWidget(password);
        window.Create(QStringLiteral("focus"), QPoint(10, 10), QSize(400, 300));
        window.SetContentWindow(view);
        window.Show();
    }
};

} // namespace

class TestHostWindow : public QObject {
    Q_OBJECT
private slots:
    // The field being typed into keeps the keyboard when the window comes back, and keys go on arriving in it.
    void theFocusedFieldKeepsTheKeyboardAcrossActivation()
    {
        WindowWithFields shown;
        QWidget *window = shown.window.window();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        shown.password->setFocus();
        QTest::keyClicks(nullptr, QStringLiteral("ab"));

        QVERIFY(testing::switchAwayAndBack(window));
        QCOMPARE(QApplication::focusWidget(), shown.password);
        QTest::keyClicks(nullptr, QStringLiteral("cd"));
        QTRY_COMPARE(shown.password->text(), QStringLiteral("abcd"));
        QVERIFY(shown.email->text().isEmpty());
    }

    // The click that activates the window gives the keyboard to what it lands on.
    void theClickThatActivatesTheWindowFocusesItsField()
    {
        WindowWithFields shown;
        QWidget *window = shown.window.window();
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));

        QTest::mouseClick(shown.email, Qt::LeftButton);
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QCOMPARE(QApplication::focusWidget(), shown.email);
        QTest::keyClicks(nullptr, QStringLiteral("a@b.th"));
        QTRY_COMPARE(shown.email->text(), QStringLiteral("a@b.th"));
    }
};

PLATTERA_TEST_MAIN(TestHostWindow)
#include "tst_host_window.moc"

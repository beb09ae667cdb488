#include "app/kit/closed_dropdown_wheel.h"
#include "tests/support/test_main.h"

#include <QComboBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

// The wheel over a form that holds drop-downs: a closed one keeps its value and the form scrolls.
class TestDropdownWheel : public QObject {
    Q_OBJECT

    struct Form {
        QScrollArea area;
        QComboBox *unit = new QComboBox;
        Form()
        {
            auto *content = new QWidget;
            auto *column = new QVBoxLayout(content);
            column->addWidget(new QLineEdit); // the form's first field, which has the keys
            column->addSpacing(300);
            unit->addItems({QStringLiteral("kg"), QStringLiteral("g"), QStringLiteral("ขวด")});
            column->addWidget(unit);
            column->addSpacing(2000);
            area.setWidget(content);
            area.setWidgetResizable(true);
            area.resize(400, 500);
            area.show();
        }
        // One notch down over the drop-down, as a mouse wheel gives it.
        void wheelOverUnit()
        {
            const QPointF centre = QRectF(unit->rect()).center();
            QWheelEvent wheel(centre, unit->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(unit, &wheel);
        }
    };

private slots:
    void initTestCase() { app::ClosedDropdownWheel::install(); }

    void aClosedDropdownKeepsItsValueAndTheFormScrolls()
    {
        Form form;
        QVERIFY(QTest::qWaitForWindowExposed(&form.area));
        QCOMPARE(form.unit->focusPolicy(), Qt::StrongFocus); // the wheel never gives it the keys
        form.wheelOverUnit();
        QCOMPARE(form.unit->currentText(), QStringLiteral("kg"));
        QVERIFY(form.area.verticalScrollBar()->value() > 0);
    }

    void aDropdownWithTheKeysFollowsTheWheel()
    {
        Form form;
        QVERIFY(QTest::qWaitForWindowExposed(&form.area));
        form.area.activateWindow();
        form.unit->setFocus();
        QTRY_VERIFY(form.unit->hasFocus());
        form.wheelOverUnit();
        QCOMPARE(form.unit->currentText(), QStringLiteral("g"));
        QCOMPARE(form.area.verticalScrollBar()->value(), 0);
    }
};

PLATTERA_TEST_MAIN(TestDropdownWheel)
#include "tst_dropdown_wheel.moc"

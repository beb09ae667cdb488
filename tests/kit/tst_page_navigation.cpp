// Going back and the pages' lead control: Escape, Alt+Left, the Back key and the mouse's back button leave a
// pushed page unless a dialog above it takes them; the header tile is a back arrow on a pushed page and
// the drawer's menu on a page of its own.
#include "app/kit/app_overlay.h"
#include "app/kit/icon_tile_button.h"
#include "app/kit/kelvaro_page_header.h"
#include "app/kit/navigator.h"
#include "app/kit/page_navigation.h"
#include "app/kit/premium_page_wrapper.h"
#include "app/kit/responsive_modal.h"
#include "app/kit/responsive_page_shell.h"
#include "app/kit/theme/material_icons.h"
#include "tests/support/await.h"
#include "tests/support/test_main.h"

#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <QtTest>

using namespace app;
namespace icons = app::theme::MaterialIcons;

namespace {

// A page with a text field, as most pages have one.
QWidget *plainPage(const RouteSettings &settings)
{
    auto *page = new QWidget;
    page->setObjectName(settings.name);
    auto *layout = new QVBoxLayout(page);
    auto *field = new QLineEdit;
    field->setObjectName(QStringLiteral("field"));
    layout->addWidget(field);
    return page;
}

// Counts the presses and keys that reach the widget it filters.
struct InputCounter : QObject {
    int taken = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        taken += event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress;
        return false;
    }
};

} // namespace

class TestPageNavigation : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> _window;
    Navigator *_navigator = nullptr;
    QStringList _drawers;

    // A window with the overlay and a navigator showing "/" with "/next" pushed above it.
    void openTwoPages()
    {
        _window = std::make_unique<QWidget>();
        _window->resize(900, 600);
        _navigator = new Navigator(&plainPage, _window.get());
        _navigator->resize(_window->size());
        AppOverlay::setRoot(new AppOverlay(_window.get()));
        _window->show();
        QVERIFY(QTest::qWaitForWindowActive(_window.get()));
        _navigator->pushNamed(QStringLiteral("/"));
        _navigator->pushNamed(QStringLiteral("/next"));
        QCOMPARE(_navigator->depth(), 2);
    }

    QLineEdit *field() const { return _navigator->currentPage()->findChild<QLineEdit *>(QStringLiteral("field")); }

private slots:
    void init()
    {
        setDrawerOpener([this](QWidget *, const QString &key) { _drawers << key; });
    }

    void cleanup()
    {
        setDrawerOpener({});
        _drawers.clear();
        AppOverlay::setRoot(nullptr);
        _window.reset();
        _navigator = nullptr;
    }

    void backKeysAndTheBackButtonLeaveAPushedPage_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Escape in a field") << "escape";
        QTest::newRow("Alt+Left in a field") << "alt-left";
        QTest::newRow("Back key") << "back-key";
        QTest::newRow("mouse back button") << "mouse";
        QTest::newRow("Escape with nothing focused") << "escape-unfocused";
    }
    void backKeysAndTheBackButtonLeaveAPushedPage()
    {
        QFETCH(QString, how);
        openTwoPages();
        field()->setFocus();
        QTRY_VERIFY(field()->hasFocus());
        if (how == QLatin1String("escape"))
            QTest::keyClick(field(), Qt::Key_Escape);
        else if (how == QLatin1String("alt-left"))
            QTest::keyClick(field(), Qt::Key_Left, Qt::AltModifier);
        else if (how == QLatin1String("back-key"))
            QTest::keyClick(field(), Qt::Key_Back);
        else if (how == QLatin1String("mouse"))
            QTest::mousePress(field(), Qt::BackButton);
        else {
            field()->clearFocus();
            QTest::keyClick(_window.get(), Qt::Key_Escape);
        }
        QCOMPARE(_navigator->depth(), 1);
        // The first page has nowhere to go back to.
        QTest::keyClick(field(), Qt::Key_Escape);
        QCOMPARE(_navigator->depth(), 1);
    }

    // A page on its way out takes nothing more: a tap or a key aimed at it while it fades reaches none of
    // its controls.
    void aLeavingPageTakesNoInput()
    {
        openTwoPages();
        QPointer<QLineEdit> leaving = field();
        InputCounter seen;
        leaving->installEventFilter(&seen);
        _navigator->pop();
        QVERIFY(leaving);
        QTest::mouseClick(leaving, Qt::LeftButton);
        QTest::keyClick(leaving, Qt::Key_A);
        QCOMPARE(seen.taken, 0);
        QVERIFY(leaving->text().isEmpty());
    }

    void aFieldThatUsesTheKeyKeepsIt()
    {
        openTwoPages();
        // Alt alone with Left, or Left without Alt, moves the cursor: the page stays.
        field()->setText(QStringLiteral("abc"));
        QTest::keyClick(field(), Qt::Key_Left);
        QCOMPARE(field()->cursorPosition(), 2);
        QCOMPARE(_navigator->depth(), 2);
    }

    void aDialogAboveThePageTakesTheBackKeys()
    {
        openTwoPages();
        QPointer<QWidget> form = new QWidget;
        auto task = showResponsiveModal([form] { return form.data(); }, _window.get(), 400);
        QTRY_VERIFY(ResponsiveModal::of(form));
        // Even where the page kept the focus, Escape and the back button leave the page alone.
        QTest::keyClick(field(), Qt::Key_Escape);
        QTest::mousePress(field(), Qt::BackButton);
        QCOMPARE(_navigator->depth(), 2);
        QTest::keyClick(ResponsiveModal::of(form), Qt::Key_Escape);
        QVERIFY(testing::await(std::move(task)).is_null());
        QTRY_VERIFY(!form);
        QTest::keyClick(field(), Qt::Key_Escape);
        QCOMPARE(_navigator->depth(), 1);
    }

    // Escape clicks the page's own back control, so a page that asks first is asked.
    void escapeRunsThePagesOwnBackStep()
    {
        openTwoPages();
        auto *page = new PremiumPageWrapper(QStringLiteral("สูตร"), QString(), new QLineEdit);
        int asked = 0;
        page->setOnBack([&asked] { ++asked; });
        _navigator->push(page);
        QTest::keyClick(page->body(), Qt::Key_Escape);
        QCOMPARE(asked, 1);
        QCOMPARE(_navigator->depth(), 3);
    }

    // The same tile on every page: the drawer's menu on a page of its own (the first one, or one the drawer
    // put in place of the pages above the first), a back arrow on a page pushed above another.
    void theHeaderTileIsMenuOrBackByHowThePageWasReached()
    {
        _window = std::make_unique<QWidget>();
        _window->resize(1200, 700);
        _navigator = new Navigator(
            [](const RouteSettings &settings) -> QWidget * {
                if (settings.name == QLatin1String("/header")) {
                    auto *header = new KelvaroPageHeader(icons::storefront, QStringLiteral("t"), QStringLiteral("s"));
                    header->setPageLead(QStringLiteral("settings"));
                    return header;
                }
                auto *shell = new ResponsivePageShell(QStringLiteral("ครัว"), icons::storefront, new QWidget);
                shell->setPageLead(QStringLiteral("kitchen"));
                return shell;
            },
            _window.get());
        _navigator->resize(_window->size());
        _window->show();
        const auto tile = [this] {
            QWidget *page = _navigator->currentPage();
            auto *found = page->findChild<IconTileButton *>(QStringLiteral("ResponsivePageShellIcon"));
            return found ? found : page->findChild<IconTileButton *>(QStringLiteral("KelvaroPageHeaderIcon"));
        };

        _navigator->pushNamed(QStringLiteral("/kitchen"));
        QCOMPARE(tile()->glyph(), icons::menu);
        QTest::mouseClick(tile(), Qt::LeftButton);
        QCOMPARE(_drawers, QStringList{QStringLiteral("kitchen")});

        _navigator->pushNamed(QStringLiteral("/header"));
        QCOMPARE(tile()->glyph(), icons::arrowBack);
        QCOMPARE(tile()->toolTip(), QStringLiteral("ย้อนกลับ"));
        QTest::mouseClick(tile(), Qt::LeftButton);
        QCOMPARE(_navigator->depth(), 1);
        QCOMPARE(_drawers.size(), 1);

        // As the drawer moves: the new page replaces all above the first and is a place of its own.
        _navigator->pushNamedAndRemoveUntil(QStringLiteral("/header"),
                                            [this](const RouteSettings &) { return _navigator->depth() <= 1; });
        QCOMPARE(_navigator->depth(), 2);
        QCOMPARE(tile()->glyph(), icons::menu);
        QTest::mouseClick(tile(), Qt::LeftButton);
        QCOMPARE(_drawers.last(), QStringLiteral("settings"));
        QCOMPARE(_navigator->depth(), 2);
        // Escape still leads back to the first page.
        QTest::keyClick(tile(), Qt::Key_Escape);
        QCOMPARE(_navigator->depth(), 1);
    }
};

PLATTERA_TEST_MAIN(TestPageNavigation)
#include "tst_page_navigation.moc"

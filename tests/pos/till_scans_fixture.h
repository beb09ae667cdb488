#pragma once

// The till in a window of its own, against the in-process back end: two products sold as they are (a tap or a
// scan adds them at once), every sale stored counted with the cash it received, and what the tests of scans
// on it share to reach its cards, dialogs and notices. The keys a test held are dropped after it.
#include "app/kit/app_overlay.h"
#include "app/kit/app_toast.h"
#include "app/kit/responsive_modal.h"
#include "app/kit/toast_card.h"
#include "app/pos/pos_screen.h"
#include "app/pos/pos_screen_state.h"
#include "app/pos/product_grid.h"
#include "tests/pos/pos_state_fixture.h"
#include "tests/support/platform_mouse.h"
#include "tests/support/scanner_keys.h"
#include "tests/support/wait_until.h"

#include <QApplication>
#include <QLineEdit>
#include <QtTest>

namespace tillscans {

using app::pos::PosScreen;
using app::pos::PosScreenState;
using posfixture::kAmericano;
using posfixture::kLatte;
using posfixture::kStore;

// A test class derives from it and calls initTestCase(), init(), cleanup() and cleanupTestCase() from its own
// slots of those names.
class TillScreen {
protected:
    static inline const QString kLatteCode = QStringLiteral("8850000000002");
    static constexpr const char *kCappuccino = "c36c24c8-91f2-5e25-916a-1feef98606a3"; // sold with its choices
    static constexpr const char *kKaprao = "778017f2-5eab-564c-8839-6eefe17fabd4";     // sold in sizes

    static void scanInto(QWindow *window, const QString &code) { testing::KeyTyping::scan(window, code); }

    static int quantityOf(const PosScreenState &state, const char *productId)
    {
        int quantity = 0;
        for (const Json &line : state._cartItems)
            if (line.value("id", std::string()) == productId)
                quantity += line.value("qty", 0);
        return quantity;
    }

    static QPoint centreOf(QWidget *widget) { return widget->mapToGlobal(widget->rect().center()); }

    posfixture::StateFixture _fixture;
    app::pos::PaymentSeams _realSeams;
    std::unique_ptr<QWidget> _root;
    PosScreen *_screen = nullptr;
    testing::PlatformMouse _mouse;
    int _sales = 0;
    QList<double> _received; // the cash received of each sale stored

    QWindow *window() const { return _root->windowHandle(); }
    PosScreenState &state() const { return *_screen->state(); }
    QLineEdit *scanField() const { return _screen->productGrid()->barcodeField(); }

    // The widget once it shows; none (the test failed) when it never does.
    template <typename T = QWidget>
    T *shown(const QString &name)
    {
        T *found = nullptr;
        const bool showed = testing::waitUntil(
            [&] {
                found = _root->findChild<T *>(name);
                return found && found->isVisible();
            },
            qPrintable(name + QStringLiteral(" shown")));
        return showed ? found : nullptr;
    }

    // A click on the widget once it shows; false when it never does.
    bool clickShown(const QString &name)
    {
        QWidget *widget = shown(name);
        if (!widget)
            return false;
        _mouse.clickResting(widget->mapToGlobal(widget->rect().center()));
        return true;
    }

    bool nothingOpen()
    {
        return testing::waitUntil(
            [this] {
                for (app::ResponsiveModal *modal : _root->findChildren<app::ResponsiveModal *>())
                    if (modal->isVisible())
                        return false;
                return true;
            },
            "every dialog closed");
    }

    // False when the grid has no such card. A card shown pressed ignores a tap, as a bounce of the one
    // before: a cashier's next tap on it comes once it is up again, whatever ran between (a hold, a sale).
    bool tapCard(const char *productId)
    {
        app::pos::ProductGridView *grid = _screen->productGrid()->view();
        for (int row = 0; row < grid->model().count(); ++row) {
            if (grid->model().product(row).value("id", std::string()) == productId) {
                if (!testing::waitUntil([&] { return !grid->isPressed(row); }, "the card up again"))
                    return false;
                const QPoint at = grid->cellRect(row).center().toPoint();
                _mouse.clickResting(grid->viewport()->mapToGlobal(at));
                return true;
            }
        }
        return false;
    }

    // The cash sale of an americano, up to its receipt on screen.
    bool payAmericanoInCash()
    {
        return addAmericano() && clickShown(QStringLiteral("CartPayButton"))
               && clickShown(QStringLiteral("CashExactButton")) && clickShown(QStringLiteral("CashConfirmButton"))
               && shown(QStringLiteral("CompletedReceiptModal"));
    }

    // One of the store's open table orders chosen on the tables view; false when there is none.
    bool chooseATable()
    {
        const Json groups = state()._unpaidTableOrders();
        if (!groups.is_array() || groups.empty())
            return false;
        state()._selectTableOrder(groups.front());
        return !state()._selectedTableOrder.is_null();
    }

    // The notice of a refused scan, once it shows; false when none says `words`.
    bool noticeSays(const QString &words)
    {
        return testing::waitUntil(
            [&] { return app::AppToast::current() && app::AppToast::current()->message().contains(words); },
            qPrintable(QStringLiteral("a notice saying ") + words));
    }

    // A scanner's code and its Enter 5 ms after the last key, come `how`: "paused", its last key after a
    // pause of `ms`; "alike", every key and the Enter stamped alike, a doubled key's release and press marked
    // as a repeat unless `ms` is 0; "held", its first key `ms` after a person's key (`held`, typing `text`)
    // that is still down then. The person's key is let go before this returns.
    void scanCome(const QString &how, const QString &code, int ms, int held = Qt::Key_7,
                  const QString &text = QStringLiteral("7"))
    {
        using testing::KeyTyping;
        static constexpr ulong kTapMs = 110;
        if (how == QLatin1String("paused")) {
            KeyTyping::scan(window(), code.chopped(1), false);
            KeyTyping::wait(ulong(ms));
            KeyTyping::scan(window(), code.right(1), true, true);
        } else if (how == QLatin1String("alike")) {
            KeyTyping::markRepeats = ms != 0;
            KeyTyping::scanAlike(window(), code);
        } else {
            KeyTyping::hold(window(), held, text, KeyTyping::kBeforeScanMs, kTapMs);
            KeyTyping::wait(ulong(ms) - KeyTyping::kScannerGapMs);
            KeyTyping::scan(window(), code, true, true);
            KeyTyping::wait(kTapMs);
        }
    }

    bool addAmericano()
    {
        const int before = quantityOf(state(), kAmericano);
        return tapCard(kAmericano)
               && testing::waitUntil([&] { return quantityOf(state(), kAmericano) == before + 1; }, "the americano added");
    }

    void initTestCase()
    {
        _fixture.initTestCase();
        _realSeams = PosScreenState::paymentSeams();
    }

    void init()
    {
        _fixture.init();
        // Two products sold as they are (no choices, one size), so that a tap or a scan adds them at once.
        for (Json &product : _fixture.server->store()["products"]) {
            if (product["id"] == Json(kAmericano) || product["id"] == Json(kLatte)) {
                product["options"] = Json::array();
                product["price_special"] = 0;
                product["price_jumbo"] = 0;
            }
        }
        PosScreenState::paymentSeams().print = [](Json, QString) -> QCoro::Task<bool> { co_return true; };
        PosScreenState::paymentSeams().pushToken = []() -> QCoro::Task<QString> { co_return QStringLiteral("device-1"); };
        _sales = 0;
        _received.clear();
        PosScreenState::paymentSeams().save = [this, save = _realSeams.save](Json items, Json order, Json payment,
                                                                             Json sync) -> QCoro::Task<> {
            ++_sales;
            _received << payment.value("received_amount", -1.0);
            return save(std::move(items), std::move(order), std::move(payment), std::move(sync));
        };

        _root = std::make_unique<QWidget>();
        _root->resize(1280, 720);
        app::AppOverlay::setRoot(new app::AppOverlay(_root.get()));
        _screen = new PosScreen(kStore, PosScreen::Options{false}, _root.get());
        _screen->setGeometry(_root->rect());
        _root->show();
        _root->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(_root.get()));
        QVERIFY(testing::waitUntil([this] { return state().isInitialised() && !state()._products.empty(); },
                                   "the till's catalogue"));
    }

    void cleanup()
    {
        testing::KeyTyping::forget();
        testing::KeyTyping::markRepeats = true;
        if (_screen)
            _screen->state()->dispose();
        _screen = nullptr;
        app::AppToast::hide();
        app::AppOverlay::setRoot(nullptr);
        _root.reset();
        PosScreenState::paymentSeams() = _realSeams;
        _fixture.cleanup();
    }

    void cleanupTestCase() { app::AutoPrintQueue::setCurrent(nullptr); }
};

} // namespace tillscans

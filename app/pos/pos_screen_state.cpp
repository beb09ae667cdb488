/*
 * Runs the sales screen's state from start to teardown: it fills the fields from stored settings
 * and the local copy, fetches live data, then keeps it fresh by polling and by reacting to
 * connectivity, settings, profile and closed-order signals. start() must come first, since
 * setState() drops a change unless the state is started and not disposed. The coroutines hold a
 * QPointer to the state and test it after a suspension, because the screen can be destroyed while
 * they wait. dispose() ends the timers and subscriptions, and work still in flight then finds
 * mounted() false.
 */
#include "app/pos/pos_screen_state.h"

#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "app/core/preferences_store.h"
#include "app/printing/printer_keys.h"
#include "app/core/scheduler.h"
#include "app/data/database_helper.h"
#include "app/data/closed_orders.h"
#include "app/data/pos_realtime_service.h"
#include "app/data/sync_manager.h"
#include "app/pos/connectivity_monitor.h"
#include "app/pos/table_groups.h"
#include "app/session/profile_cache_service.h"
#include "app/session/session_notifier.h"
#include "app/session/storage_service.h"
#include "app/store/brand_settings.h"
#include "app/store/pos_options_rules.h"

#include <QDebug>
#include <QTimer>

namespace app::pos {

PosScreenState::PosScreenState(QString brandId, QObject *parent) : QObject(parent), _brandId(std::move(brandId)) {}

PosScreenState::~PosScreenState()
{
    if (!_disposed)
        dispose();
}

void PosScreenState::start()
{
    if (_started || _disposed)
        return;
    // Set before the load begins: a QCoro task runs at once up to its first suspension, and
    // setState() inside it needs mounted() to be true already.
    _started = true;
    _loadSessionAndInit();
    _connectivitySubscription =
        connect(&ConnectivityMonitor::instance(), &ConnectivityMonitor::changed, this,
                [this](const QStringList &kinds) { _onConnectivityChanged(kinds); });
    // A saved store setting (phone, address, tax id…) is on the next receipt, not only after a restart.
    _settingsSubscription = connect(&BrandSettings::notifier(), &BrandSettingsNotifier::changed, this,
                                    [this](const QString &brandId) { _takeStoreSettingsCopy(brandId); });
    // Who sells follows the session: a sign-up's profile, the drawer's fetch, a user id the keychain gave
    // only after the start.
    _userSubscription = connect(&SessionNotifier::instance(), &SessionNotifier::signedInUserChanged, this,
                                [this] { _takeCashierName(); });
    _profileSubscription =
        connect(&SessionNotifier::instance(), &SessionNotifier::profileSaved, this, [this](const QString &brandId) {
            // A state without a brand id accepts a saved profile of whichever brand; otherwise
            // only its own store's counts.
            if (_brandId.isEmpty() || brandId == _brandId)
                _takeCashierName();
        });
    // A sale stored anywhere in the till, or found in the queue, takes its orders off this screen.
    _paidSubscription = connect(&ClosedOrders::instance(), &ClosedOrders::recorded, this, [this] { dropClosedOrders(); });
}

// Ignores other stores' changes and a copy equal to the one held, so an unchanged save causes no
// redraw. An empty tax id in the new copy leaves the current _taxId in place.
void PosScreenState::_takeStoreSettingsCopy(const QString &brandId)
{
    if (brandId != _brandId || !mounted())
        return;
    std::optional<Json> copy = BrandSettings::readCachedCopy(brandId);
    if (!copy || *copy == _brand)
        return;
    // Read before the lambda moves the copy into _brand.
    const QString taxId = BrandSettings::taxIdForPos(*copy);
    setState([&] {
        if (!taxId.isEmpty())
            _taxId = taxId;
        _brand = std::move(*copy);
    });
}

void PosScreenState::dispose()
{
    if (_disposed)
        return;
    // Set first, so that mounted() is already false for whatever the teardown below sets off, and
    // a second call, such as the destructor's, returns at once.
    _disposed = true;
    _pollTimer.reset();
    if (_view)
        _view->hideTopNotification();
    disconnect(_connectivitySubscription);
    disconnect(_settingsSubscription);
    disconnect(_userSubscription);
    disconnect(_profileSubscription);
    disconnect(_paidSubscription);
    _cartBounceTimer.reset();
    _mobileCartSetState = nullptr;
    // The realtime service is a shared instance, so a state that was never started leaves it
    // running.
    if (_started)
        PosRealtimeService::instance().stop();
}

void PosScreenState::setState(const std::function<void()> &change)
{
    if (!mounted())
        return;
    if (change)
        change();
    emit changed();
    if (_mobileCartSetState) {
        // The sheet refreshes on a later turn of the event loop, by which time the state may be
        // gone or dispose() may have cleared the callback; both are tested again before the call.
        QPointer<PosScreenState> self(this);
        QTimer::singleShot(0, this, [self] {
            if (!self || !self->_mobileCartSetState)
                return;
            try {
                self->_mobileCartSetState();
            } catch (...) {
                // The sheet's own refresh failing must not disturb the screen.
            }
        });
    }
}

void PosScreenState::reportToast(const QString &message, bool isSuccess)
{
    if (_view && mounted())
        _view->showPosToast(message, isSuccess);
}

// Local data comes before the network, so the till can show its catalogue and draft cart while
// offline. Each stage ends the start-up quietly if the screen went away meanwhile.
QCoro::Task<> PosScreenState::_loadSessionAndInit()
{
    QPointer<PosScreenState> self(this);
    PreferencesStore &prefs = PreferencesStore::instance();
    _showProductImages = prefs.getBool(store::PosOptionKeys::showProductImages(_brandId)).value_or(true);
    _showProductNames = prefs.getBool(store::PosOptionKeys::showProductNames(_brandId)).value_or(true);
    _showBarcodeProducts = prefs.getBool(store::PosOptionKeys::showBarcodeProducts(_brandId)).value_or(true);
    // The store's own size wins, then the size shared by all stores, then "normal".
    _productSize = prefs.getString(store::PosOptionKeys::productSize(_brandId))
                       .value_or(prefs.getString(store::PosOptionKeys::globalProductSize).value_or(QStringLiteral("normal")));
    _paperSize = prefs.getString(PrinterKeys::paperSize(_brandId)).value_or(QStringLiteral("58mm"));

    co_await _takeCashierName();
    if (!self)
        co_return;

    // A tax id stored under its own key takes precedence; the cached settings copy is consulted
    // only when that is blank after trimming.
    const QString storedTaxId = prefs.getString(BrandSettings::taxIdKey(_brandId)).value_or(QString()).trimmed();
    if (!storedTaxId.isEmpty())
        _taxId = storedTaxId;
    else if (const std::optional<Json> cached = BrandSettings::readCachedCopy(_brandId))
        _taxId = BrandSettings::taxIdForPos(*cached);
    setState();

    co_await _loadCachedPosData();
    if (!self || !mounted())
        co_return;

    co_await _restoreWalkInDraftOrder();
    if (!self || !mounted())
        co_return;
    co_await _checkPausedBillsCount();
    if (!self || !mounted())
        co_return;

    std::optional<QString> token;
    try {
        token = co_await StorageService::getToken();
    } catch (const std::exception &error) {
        // A failed read leaves the token empty and start-up carries on.
        qDebug().noquote() << "[POS] Cannot read the access token: " << error.what();
    }
    if (!self || !mounted())
        co_return;
    _cachedToken = token;

    {
        // Both tasks start when called, so the two fetches overlap and the awaits below merely
        // wait for both to end.
        QCoro::Task<> pos = _fetchPosData();
        QCoro::Task<> settings = _fetchBrandSettings();
        co_await pos;
        co_await settings;
    }
    if (!self || !mounted())
        co_return;

    _setupFCM();
    _pollTimer.reset();
    // The poll does not wait for the previous fetch, so a reply slower than 5000 ms can overlap
    // the next one.
    _pollTimer = Scheduler::current().schedule(kPollIntervalMs, true, [self] {
        if (self && self->mounted())
            self->_fetchPosData();
    });
    _initialised = true;
    emit initialised();
}

QCoro::Task<> PosScreenState::_takeCashierName()
{
    // With nobody signed in, the last known user id stays as it was.
    if (const std::optional<QString> signedIn = StorageService::signedInUserId())
        _lastSignedInUserId = *signedIn;
    QPointer<PosScreenState> self(this);
    try {
        QString profileBrand = _brandId;
        if (profileBrand.isEmpty())
            profileBrand = co_await StorageService::getBrandId();
        if (!self)
            co_return;
        const std::optional<Json> profile = co_await ProfileCacheService::load(profileBrand);
        if (!self || !profile)
            co_return;
        QString name = jsonText(jsonMember(*profile, "full_name")).trimmed();
        if (name.isEmpty())
            name = jsonText(jsonMember(*profile, "email")).trimmed();
        // A blank or unchanged name ends here, which keeps the current name and spares a redraw.
        if (name.isEmpty() || name == _cashierName)
            co_return;
        setState([this, name] { _cashierName = name; });
    } catch (const std::exception &error) {
        qDebug().noquote() << "[POS] Failed to load cashier profile name: " << error.what();
    }
}

// Acts only on the step from offline to online. For example, ["none"] sets _wasOffline, and a
// following ["wifi"] clears it and starts the reconnect work; ["wifi"] then ["ethernet"] does
// nothing, as the till was never offline. One kind other than "none" is enough to count as online.
void PosScreenState::_onConnectivityChanged(const QStringList &kinds)
{
    if (kinds == _lastConnectivity)
        return;
    _lastConnectivity = kinds;
    const bool online = std::any_of(kinds.begin(), kinds.end(), [](const QString &kind) {
        return kind != QLatin1String("none");
    });
    if (!online) {
        _wasOffline = true;
        return;
    }
    if (_wasOffline) {
        _wasOffline = false;
        _handleNetworkReconnected();
    }
}

QCoro::Task<> PosScreenState::_handleNetworkReconnected()
{
    QPointer<PosScreenState> self(this);
    try {
        qDebug().noquote() << "[POS] 🌐 Internet reconnected: Refreshing session & live POS data...";
        const std::optional<QString> token = co_await StorageService::getToken();
        if (!self)
            co_return;
        if (mounted() && token && !token->isEmpty())
            setState([this, token] { _cachedToken = token; });
        // The sync worker finishes before the fetch below starts, and its failure is caught here
        // so that the fetch still runs.
        try {
            SyncManager sync(DatabaseHelper::instance());
            co_await sync.runSyncWorker();
        } catch (const std::exception &error) {
            qDebug().noquote() << "[SYNC] Background sync on reconnect error: " << error.what();
        }
        if (!self || !mounted())
            co_return;
        QCoro::Task<> pos = _fetchPosData();
        QCoro::Task<> settings = _fetchBrandSettings();
        co_await pos;
        co_await settings;
    } catch (const std::exception &error) {
        qDebug().noquote() << "[POS] Reconnect handler error: " << error.what();
    }
}

// A failed or missing read falls back to _cachedToken, while a non-empty token replaces that cache
// for next time.
QCoro::Task<std::optional<QString>> PosScreenState::getValidToken()
{
    QPointer<PosScreenState> self(this);
    std::optional<QString> token;
    try {
        token = co_await StorageService::getToken();
    } catch (const std::exception &) {
        token.reset();
    }
    if (!self)
        co_return token;
    if (token && !token->isEmpty())
        _cachedToken = token;
    if (!token)
        token = _cachedToken;
    co_return token;
}

QString PosScreenState::_generateTableToken()
{
    return generateTableToken();
}

void PosScreenState::_publishTableSelectorData(bool isLoading)
{
    // Tests only _disposed, so the table data can be published before start() as well. It has its
    // own signal and does not emit changed().
    if (_disposed)
        return;
    TableSelectorData data;
    data.tables = _tables;
    data.unpaidOrders = _unpaidOrders;
    data.isLoading = isLoading;
    _tableSelectorData = std::move(data);
    emit tableSelectorDataChanged();
}

void PosScreenState::_triggerCartBounce()
{
    if (!mounted())
        return;
    _cartBounce = true;
    emit cartBounceChanged(true);
    QPointer<PosScreenState> self(this);
    // Another trigger within the 150 ms replaces the pending call, so the flag falls back after
    // the latest one.
    _cartBounceTimer = Scheduler::current().schedule(kCartBounceMs, false, [self] {
        if (!self || !self->mounted())
            return;
        self->_cartBounce = false;
        emit self->cartBounceChanged(false);
    });
}

} // namespace app::pos

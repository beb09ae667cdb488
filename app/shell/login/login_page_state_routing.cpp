// Sign-in routing and the owner-and-shop step of the login page's state.
#include "app/shell/login/login_page_state.h"

#include "app/session/api_service.h"
#include "app/shell/login/login_errors.h"
#include "app/shell/login/login_requests.h"
#include "app/shell/login/login_validation.h"
#include "app/shell/login/sign_in_routing.h"
#include "app/shell/sign_out.h"
#include "app/core/preferences_store.h"
#include "app/session/profile_cache_service.h"
#include "app/session/session_keys.h"
#include "app/shell/startup/startup_services.h"
#include "app/session/storage_service.h"
#include "app/core/json_text.h"

#include <QDebug>

#include <array>

namespace app {

using namespace SignInRouting;

namespace {

// Preference keys of the last submitted form: _saveProfileAndBrand() writes them and
// _loadExistingStoreInfo() reads them back, so renaming one loses the remembered value.
const QString kLastShopName = QStringLiteral("last_shop_name");
const QString kLastOwnerName = QStringLiteral("last_owner_name");
const QString kLastOwnerPhone = QStringLiteral("last_owner_phone");
const QString kLastShopPhone = QStringLiteral("last_shop_phone");

// Makes the order of calls the order of precedence. If the preferences gave the owner "A" and the
// cached profile says "B", the field keeps "A"; text the user typed in the meantime also wins.
void fillWhenEmpty(TextFieldController &field, const QString &value)
{
    if (field.text().isEmpty() && !value.isEmpty())
        field.setText(value);
}

} // namespace

// Turns a session into the next screen: the POS for a store that finished onboarding, the wizard
// for one that has not, or the owner-and-shop step for an account without a store. It catches its
// own failures and shows them, so callers resume normally either way.
QCoro::Task<> LoginPageState::_routeAuthenticated(Json session)
{
    // One routing runs at a time, and a session arriving late must not pull the user away from
    // setting a new password.
    if (_routing || _step == AuthStep::resetPassword)
        co_return;
    _routing = true;
    emit changed();
    std::exception_ptr failure;
    try {
        const QString token = jsonText(session, "access_token");
        const Json sessionUser = session.value("user", Json());
        const Json user = sessionUser.is_object() ? sessionUser : Json::object();
        // Checked before anything is kept, so a session without a token or user id leaves neither
        // memory nor storage changed.
        if (token.isEmpty() || user.value("id", Json()).is_null())
            throw LoginFailure(QStringLiteral("ไม่พบข้อมูลเซสชัน"));
        _accessToken = token;
        _userId = jsonText(user, "id");
        const Json metadata = user.value("user_metadata", Json());
        _userMetadata = metadata.is_object() ? metadata : Json::object();

        co_await StorageService::saveSession(session);
        const Json profile = co_await LoginRequests::fetchProfile(ApiService::profile(), token);
        const Json merged = mergeProfile(profile, user, _userMetadata);
        const QString brandId = storeBrandId(merged);

        if (!brandId.isEmpty()) {
            // An account without a picture would otherwise keep showing one remembered earlier,
            // under the general key or the store's own.
            if (!hasAvatar(merged)) {
                PreferencesStore::instance().remove(kAvatarPreference);
                PreferencesStore::instance().remove(avatarPreferenceOf(brandId));
            }
            co_await ProfileCacheService::save(brandId, merged);
            const bool done = onboardingDone(merged);
            // Brand and token are saved here because the wizard path does not go through
            // _finishLogin(), which saves the same two for its other callers.
            co_await StorageService::saveBrandId(brandId);
            co_await StorageService::saveToken(token);
            co_await StorageService::setOnboardingCompleted(brandId, done);
            if (done)
                co_await _finishLogin(brandId, token);
            else if (!_closed)
                emit openOnboarding(brandId, true);
        } else if (!_closed) {
            // Kept for saveOwnerAndShopRequest(), which builds the new shop's cached profile on
            // it.
            _accountProfile = merged;
            // setText() rather than fillWhenEmpty(): the account's name and phone replace those
            // remembered on this device, even when the account has none. The shop fields keep
            // their remembered text.
            _ownerNameController.setText(ownerName(merged, _userMetadata));
            _ownerPhoneController.setText(jsonText(merged, "phone"));
            _step = AuthStep::profile;
            _message.reset();
            emit changed();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        _showMessage(_friendlyError(failure), true);
    // Reached after success and failure alike; if it stayed set, the guard at the top would refuse
    // every later sign-in.
    _routing = false;
    if (!_closed)
        emit changed();
}

QCoro::Task<> LoginPageState::_finishLogin(QString brandId, QString accessToken)
{
    co_await StorageService::saveBrandId(brandId);
    co_await StorageService::saveToken(accessToken);
    PreferencesStore::instance().remove(kAvatarPreference);
    // Awaited before openPos(), so the POS screen opens only once this start-up call has finished.
    // It also runs when the page has closed; just the navigation is skipped.
    co_await StartupServices::startForSignedInStore(brandId);
    if (!_closed)
        emit openPos(brandId);
}

// Fills the form from the preferences first and the store's cached profile second. It is a
// convenience, so a failure is logged and the fields stay as they are.
QCoro::Task<> LoginPageState::_loadExistingStoreInfo()
{
    try {
        const PreferencesStore &preferences = PreferencesStore::instance();
        const std::array<std::pair<const QString *, TextFieldController *>, 4> remembered{{
            {&kLastShopName, &_shopNameController},
            {&kLastOwnerName, &_ownerNameController},
            {&kLastOwnerPhone, &_ownerPhoneController},
            {&kLastShopPhone, &_shopPhoneController},
        }};
        for (const auto &[key, field] : remembered)
            fillWhenEmpty(*field, preferences.getString(*key).value_or(QString()));

        QString brand = _brandId.value_or(QString());
        if (brand.isEmpty())
            brand = co_await StorageService::getBrandId();
        if (!brand.isEmpty()) {
            // Remembered so that _saveProfileAndBrand() can open the wizard for this store without
            // reading storage again.
            _brandId = brand;
            if (const std::optional<CachedProfile> cached = co_await ProfileCacheService::load(brand)) {
                fillWhenEmpty(_ownerNameController, jsonText(*cached, "full_name"));
                fillWhenEmpty(_ownerPhoneController, jsonText(*cached, "phone"));
                fillWhenEmpty(_shopNameController, jsonText(*cached, "shop_name"));
            }
        }
        // The examples ("08X-XXX-XXXX" and the like) stay the fields' hints: as text they would be saved
        // as the shop's own data and would keep the empty-field checks from firing.
        if (!_closed)
            emit changed();
    } catch (const std::exception &error) {
        qWarning().noquote() << "Error loading existing store info:" << error.what();
    }
}

QCoro::Task<> LoginPageState::_saveProfileAndBrand()
{
    const QString ownerName = _ownerNameController.text().trimmed();
    const QString shopName = _shopNameController.text().trimmed();
    // Only the owner's name and the shop's name are checked; the phones may be left empty.
    if (const auto error = LoginValidation::_validateOwnerAndShop(ownerName, shopName)) {
        _showMessage(*error, true);
        co_return;
    }
    PreferencesStore &preferences = PreferencesStore::instance();
    // Written before the request, so the form comes back filled even if creating the shop fails or
    // the page is closed.
    preferences.setString(kLastShopName, shopName);
    preferences.setString(kLastOwnerName, ownerName);
    preferences.setString(kLastOwnerPhone, _ownerPhoneController.text().trimmed());
    preferences.setString(kLastShopPhone,
                          effectiveShopPhone(_shopPhoneController.text(), _ownerPhoneController.text()));

    // The user id is set by _routeAuthenticated() and cleared on leaving this step, so its
    // presence means a signed-in account that a shop can be created for.
    if (!_userId.value_or(QString()).isEmpty()) {
        co_await _runLoading(&LoginPageState::saveOwnerAndShopRequest);
        co_return;
    }
    // Opened at "/setup" without a sign-in: a preview of the wizard, nothing is sent or stored.
    QString brand = _brandId.value_or(QString());
    if (brand.isEmpty())
        brand = co_await StorageService::getBrandId();
    if (brand.isEmpty())
        brand = QStringLiteral("test_brand_preview");
    // Opened on top of the page, unlike after a real save, so the form remains underneath.
    if (!_closed)
        emit openOnboarding(brand, false);
}

QCoro::Task<> LoginPageState::saveOwnerAndShopRequest()
{
    const QString userId = _userId.value_or(QString());
    Json owner = Json::object();
    owner["userId"] = userId.toStdString();
    owner["fullName"] = _ownerNameController.text().trimmed().toStdString();
    owner["phone"] = _ownerPhoneController.text().trimmed().toStdString();
    owner["avatarUrl"] = "";
    // The owner's profile goes out before the shop. If the second request fails, a retry sends
    // both again.
    co_await LoginRequests::_postJson(ApiService::setupProfile(), std::move(owner), bearer());

    Json store = Json::object();
    store["userId"] = userId.toStdString();
    store["shopName"] = _shopNameController.text().trimmed().toStdString();
    store["shopPhone"] = effectiveShopPhone(_shopPhoneController.text(), _ownerPhoneController.text()).toStdString();
    const Json reply = co_await LoginRequests::_postJson(ApiService::setupBrand(), std::move(store), bearer());

    const QString brandId = jsonText(reply, "brandId");
    // Without an id nothing can be stored or opened for the shop, so this stops before storage is
    // touched.
    if (brandId.isEmpty())
        throw LoginFailure(QStringLiteral("สร้างร้านสำเร็จแต่ไม่พบรหัสร้าน"));
    _brandId = brandId;
    co_await StorageService::saveBrandId(brandId);
    co_await StorageService::setOnboardingCompleted(brandId, false);
    // The owner sells from the new shop's first receipt: the till names the cashier from this profile, and
    // nothing else fills it before the drawer fetches the profile.
    Json profile = _accountProfile.is_object() ? _accountProfile : Json::object();
    // The typed name and phone override what routing merged; other entries such as the e-mail and
    // picture stay as they were.
    profile["full_name"] = _ownerNameController.text().trimmed().toStdString();
    profile["phone"] = _ownerPhoneController.text().trimmed().toStdString();
    profile["role"] = "owner";
    profile["brand_id"] = brandId.toStdString();
    co_await ProfileCacheService::save(brandId, std::move(profile));
    if (!_closed)
        emit openOnboarding(brandId, true);
}

QCoro::Task<> LoginPageState::_leaveOwnerAndShop()
{
    // Does nothing at other steps, and _runLoading() also ignores it while the shop is being
    // saved.
    if (isOwnerAndShopStep(_step))
        co_await _runLoading(&LoginPageState::leaveOwnerAndShopRequest);
}

QCoro::Task<> LoginPageState::leaveOwnerAndShopRequest()
{
    co_await SignOut::signOutHere(StorageService::kLogoutTimeout);
    if (_closed)
        co_return;
    // These must go before the next sign-in: a leftover token would be sent by bearer(), and a
    // leftover user id would make _saveProfileAndBrand() create a shop for the old account.
    _accessToken.reset();
    _userId.reset();
    _brandId.reset();
    _accountProfile = Json::object();
    _setStep(AuthStep::login);
}

} // namespace app

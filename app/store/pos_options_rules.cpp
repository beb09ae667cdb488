/*
 * Loads, merges and sends the checkout options of one store, and names its notification sound.
 * loadLocalPosOptions fills a PosOptions from this device's preferences, applyRemotePosOptions
 * lays a settings reply over it and writes the outcome back under the same keys, and syncBody
 * turns it into the body to send. Both the load and the merge give a store with a tax id but no
 * VAT rate above 0 a rate of 7. The sound functions all work on one stored text, which is a
 * built-in asset name, a path or "web_loaded".
 */
#include "app/store/pos_options_rules.h"

#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "app/core/preferences_store.h"
#include "app/core/safe_file_name.h"
#include "app/printing/printer_keys.h"
#include "app/store/brand_settings.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace app::store {

namespace PosOptionKeys {
// Each use defines one function that appends the brand id to its prefix, so several stores on one
// device keep separate values. Stored values are found by these exact texts; a changed prefix
// leaves the old ones unread. The on/off prefixes must also equal the reply's key plus "_",
// because syncBool in applyRemotePosOptions builds its keys that way.
#define PLATTERA_OPTION_KEY(function, prefix) \
    QString function(const QString &brandId) { return QStringLiteral(prefix) + brandId; }
PLATTERA_OPTION_KEY(showProductImages, "pos_show_product_images_")
PLATTERA_OPTION_KEY(showProductNames, "pos_show_product_names_")
PLATTERA_OPTION_KEY(showBarcodeProducts, "pos_show_barcode_products_")
PLATTERA_OPTION_KEY(autoPrint, "auto_print_new_order_")
PLATTERA_OPTION_KEY(showReceiptLogo, "show_receipt_logo_")
PLATTERA_OPTION_KEY(voiceEnabled, "notification_voice_enabled_")
PLATTERA_OPTION_KEY(soundEnabled, "notification_sound_enabled_")
PLATTERA_OPTION_KEY(soundPath, "notification_sound_path_")
PLATTERA_OPTION_KEY(soundBase64, "notification_sound_base64_")
PLATTERA_OPTION_KEY(soundName, "notification_sound_name_")
PLATTERA_OPTION_KEY(tableQrMode, "table_qr_mode_")
PLATTERA_OPTION_KEY(productSize, "pos_product_size_")
PLATTERA_OPTION_KEY(vatMode, "pos_vat_mode_")
#undef PLATTERA_OPTION_KEY
// The printer's own key: the copies are a printer setting the checkout options show.
QString receiptCopies(const QString &brandId) { return PrinterKeys::receiptCopies(brandId); }
} // namespace PosOptionKeys

Json PosOptions::syncBody() const
{
    Json body = Json::object();
    body["pos_show_product_images"] = showProductImages;
    body["pos_show_product_names"] = showProductNames;
    body["pos_show_barcode_products"] = showBarcodeProducts;
    body["auto_print_new_order"] = autoPrintNewOrder;
    body["show_receipt_logo"] = showReceiptLogo;
    body["notification_voice_enabled"] = voiceEnabled;
    body["notification_sound_enabled"] = soundEnabled;
    // The push name is sent instead of the stored text, which may be a path that exists only on
    // this device.
    body["notification_sound"] = pushSoundName(sound).toStdString();
    body["pos_product_size"] = productSize.toStdString();
    body["table_qr_mode"] = tableQrMode.toStdString();
    body["vat"] = double(vatRate);
    body["vat_mode"] = vatMode.toStdString();
    return body;
}

PosOptions loadLocalPosOptions(const QString &brandId)
{
    auto &prefs = PreferencesStore::instance();
    PosOptions options;
    QString taxId = prefs.getString(BrandSettings::taxIdKey(brandId)).value_or(QString()).trimmed();
    // The store's own key wins; the cached record is consulted only when that key is missing or
    // blank.
    if (taxId.isEmpty()) {
        if (const std::optional<Json> cached = BrandSettings::readCachedCopy(brandId)) {
            const Json &top = jsonMember(*cached, "tax_id");
            // config() returns a copy that ends with this statement, so the member is turned into
            // text here and not kept by reference.
            taxId = jsonText(top.is_null() ? jsonMember(BrandSettings::config(*cached), "tax_id") : top).trimmed();
        }
    }
    options.taxId = taxId;
    options.hasTaxId = !taxId.isEmpty();
    double rate = prefs.getDouble(BrandSettings::vatRateKey(brandId)).value_or(0);
    // The default is stored as well, so later readers of the key get the same rate. With a tax id
    // a stored 0 becomes 7 and a stored 10 stays; without one, 0 stays 0.
    if (options.hasTaxId && rate <= 0) {
        rate = 7;
        prefs.setDouble(BrandSettings::vatRateKey(brandId), 7.0);
    }
    options.vatRate = rate;
    using namespace PosOptionKeys;
    // A switch that was never stored counts as on.
    options.showProductImages = prefs.getBool(showProductImages(brandId)).value_or(true);
    options.showProductNames = prefs.getBool(showProductNames(brandId)).value_or(true);
    options.showBarcodeProducts = prefs.getBool(showBarcodeProducts(brandId)).value_or(true);
    options.autoPrintNewOrder = prefs.getBool(autoPrint(brandId)).value_or(true);
    options.showReceiptLogo = prefs.getBool(showReceiptLogo(brandId)).value_or(true);
    options.voiceEnabled = prefs.getBool(voiceEnabled(brandId)).value_or(true);
    options.soundEnabled = prefs.getBool(soundEnabled(brandId)).value_or(true);
    // Without a stored sound this stays empty, which readableSoundName and pushSoundName both take
    // as the Level Up sound.
    options.sound = prefs.getString(soundPath(brandId));
    options.uploadedName = prefs.getString(soundName(brandId));
    options.tableQrMode = prefs.getString(tableQrMode(brandId)).value_or(QStringLiteral("rotating"));
    options.productSize = prefs.getString(productSize(brandId)).value_or(QStringLiteral("normal"));
    // Any stored text other than "excluded", and a missing one, means included.
    options.vatMode = prefs.getString(vatMode(brandId)).value_or(QString()) == QLatin1String("excluded")
                          ? QStringLiteral("excluded")
                          : QStringLiteral("included");
    return options;
}

// A missing or unparsable rate gives 0, 150 gives 100 and -3 gives 0. Non-finite numbers are
// replaced before the clamp, because clamping NaN would not bring it into range.
double remoteVatRate(const Json &config)
{
    const Json &vat = jsonMember(config, "vat");
    const QString text = vat.is_null() ? QStringLiteral("0") : jsonText(vat).trimmed();
    bool ok = false;
    double rate = text.toDouble(&ok);
    if (!ok || !std::isfinite(rate))
        rate = 0;
    return std::clamp(rate, 0.0, 100.0);
}

bool applyRemotePosOptions(PosOptions &options, const Json &reply, const QString &brandId)
{
    auto &prefs = PreferencesStore::instance();
    const std::optional<Json> settings = BrandSettings::fromReply(reply);
    // A failed read ends here, before any option or preference has been changed.
    if (!settings)
        return false;
    // What the reply leaves out stays as the till holds it (BrandSettings::keepingHeldValues), taken into
    // the copy the till prices with; `options` holds this device's own or the defaults.
    const Json record = BrandSettings::takeRecord(brandId, *settings);
    const Json config = BrandSettings::storedConfig(record);
    const QString mode = BrandSettings::tableQrMode(record).value_or(options.tableQrMode);
    const Json &topTax = jsonMember(record, "tax_id");
    const QString remoteTax = jsonText(topTax.is_null() ? jsonMember(config, "tax_id") : topTax).trimmed();
    // A reply without a tax id leaves the held one in place. This step comes before the rate,
    // which depends on hasTaxId.
    if (!remoteTax.isEmpty()) {
        options.taxId = remoteTax;
        options.hasTaxId = true;
        prefs.setString(BrandSettings::taxIdKey(brandId), remoteTax);
    }
    // A missing rate keeps the one in options. With a tax id, a rate of 0 from either source then
    // becomes 7.
    double rate = jsonMember(config, "vat").is_null() ? options.vatRate : remoteVatRate(config);
    if (options.hasTaxId && rate <= 0)
        rate = 7;
    const Json &remoteMode = jsonMember(config, "vat_mode");
    const QString vatMode = remoteMode.is_null()                                ? options.vatMode
                            : jsonText(remoteMode) == QLatin1String("excluded") ? QStringLiteral("excluded")
                                                                                : QStringLiteral("included");
    // Only these two modes are stored; any other text leaves both the option and the preference as
    // they were.
    const bool modeKnown = mode == QLatin1String("static") || mode == QLatin1String("rotating");
    if (modeKnown)
        prefs.setString(PosOptionKeys::tableQrMode(brandId), mode);
    prefs.setDouble(BrandSettings::vatRateKey(brandId), rate);
    prefs.setString(PosOptionKeys::vatMode(brandId), vatMode);
    if (config.contains("pos_product_size")) {
        options.productSize = jsonText(config, "pos_product_size");
        prefs.setString(PosOptionKeys::productSize(brandId), options.productSize);
    }
    if (modeKnown)
        options.tableQrMode = mode;
    options.vatRate = rate;
    options.vatMode = vatMode;
    // A missing key leaves the option alone, while a present value that is not a boolean, such as
    // 1 or "true", is stored as false.
    const auto syncBool = [&](const char *key, bool &target) {
        if (!config.contains(key))
            return;
        const bool value = config[key].is_boolean() && config[key].get<bool>();
        prefs.setBool(QString::fromLatin1(key) + QLatin1Char('_') + brandId, value);
        target = value;
    };
    // The chosen sound is not among these: syncBody sends its push name, but nothing here reads it
    // back.
    syncBool("pos_show_product_images", options.showProductImages);
    syncBool("pos_show_product_names", options.showProductNames);
    syncBool("pos_show_barcode_products", options.showBarcodeProducts);
    syncBool("auto_print_new_order", options.autoPrintNewOrder);
    syncBool("show_receipt_logo", options.showReceiptLogo);
    syncBool("notification_voice_enabled", options.voiceEnabled);
    syncBool("notification_sound_enabled", options.soundEnabled);
    return true;
}

// The printer's count goes before the stored one, and the result is 1 or 2: a count of 3 shows as
// 2, a count of 0 or none at all as 1.
int shownReceiptCopies(std::optional<qint64> printerCopies, std::optional<qint64> storedCopies)
{
    const qint64 count = printerCopies ? *printerCopies : storedCopies.value_or(1);
    return count > 1 ? 2 : 1;
}

// Each entry holds the asset name, the selector's label and the push name. Stored choices are
// compared with the asset name, so renaming an asset makes earlier choices unknown. The table is
// built once, and the returned reference stays valid while the program runs.
const std::vector<BuiltinSound> &builtinSounds()
{
    static const std::vector<BuiltinSound> sounds{
        {"sonarell-level-up-07-383747.mp3", "Level Up (เสียงหลัก)", "level_up.caf"},
        {"echofarrow-notification-piano-443094.mp3", "Piano Notification", "piano.caf"},
        {"notification_message-notify-6-313751.mp3", "Notify Message", "notify_message.caf"},
        {"tobiwendmark-ringtone-193209.mp3", "Ringtone Gentle", "ringtone.caf"},
        {"kestrel-works-notification-bell-sound-1-376885.mp3", "Bell Sound", "bell.caf"},
        {"velmora42-notification-457196.mp3", "Velmora Notification", "velmora.caf"},
        {"sonarell-new-notification-066-494545.mp3", "Sonarell 066", "sonarell_066.caf"},
        {"sonarell-new-notification-09-352705.mp3", "Sonarell 09", "sonarell_09.caf"},
        {"sonarell-new-notification-022-370046.mp3", "Sonarell 022", "sonarell_022.caf"},
        {"sonarell-new-notification-062-494544.mp3", "Sonarell 062", "sonarell_062.caf"},
    };
    return sounds;
}

// The built-in names contain no separator, so a slash or backslash marks a file path.
bool isUploadedSound(const std::optional<QString> &sound)
{
    return sound && (*sound == QLatin1String("web_loaded") || sound->contains(QLatin1Char('/')) ||
                     sound->contains(QLatin1Char('\\')));
}

namespace {

QString lastPathPart(const QString &value)
{
    // Without a separator both searches give -1, and the cut at 0 returns the whole text.
    const qsizetype cut = std::max(value.lastIndexOf(QLatin1Char('/')), value.lastIndexOf(QLatin1Char('\\')));
    return value.mid(cut + 1);
}

QString withoutExtension(const QString &name)
{
    // Only the last extension goes: "a.b.mp3" becomes "a.b".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

QString shortened(const QString &name)
{
    // A name of 15 characters stays whole; one of 16 becomes 12 plus three dots, so the result has
    // at most 15.
    return name.size() >= 16 ? name.left(12) + QStringLiteral("...") : name;
}

} // namespace

QString readableSoundName(const std::optional<QString> &sound, const std::optional<QString> &uploadedName)
{
    if (!sound)
        return QStringLiteral("Level Up");
    for (const BuiltinSound &builtin : builtinSounds()) {
        if (*sound != QLatin1String(builtin.asset))
            continue;
        QString name = QString::fromUtf8(builtin.selectorName);
        // The selector's labels lose their describing words: "Piano Notification" becomes "Piano"
        // and "Notify Message" becomes "Notify".
        for (const char *cut : {" (เสียงหลัก)", " Notification", " Message", " Gentle", " Sound"})
            name.remove(QString::fromUtf8(cut));
        return name.trimmed();
    }
    if (*sound == QLatin1String("web_loaded"))
        return shortened(withoutExtension(uploadedName.value_or(QStringLiteral("เสียงอัปโหลด"))));
    const QString name = withoutExtension(lastPathPart(*sound));
    // The prefix "order_" is the one uploadedSoundFileName puts before the brand id, so a general
    // text is shown in place of that id.
    return shortened(name.startsWith(QLatin1String("order_")) ? QStringLiteral("เสียงอัปโหลด") : name);
}

QString pushSoundName(const std::optional<QString> &sound)
{
    if (sound && !sound->isEmpty()) {
        // Only the last path part is compared, so an asset is recognised with or without a folder
        // before it.
        const QString name = lastPathPart(*sound);
        // This name is not in the built-in table and needs its own case.
        if (name == QLatin1String("notification.mp3"))
            return QStringLiteral("notification.caf");
        for (const BuiltinSound &builtin : builtinSounds())
            if (name == QLatin1String(builtin.asset))
                return QString::fromLatin1(builtin.pushName);
    }
    // An uploaded or unknown sound falls back to the push name of the first built-in one.
    return QStringLiteral("level_up.caf");
}

QString uploadedSoundFileName(const QString &brandId, const QString &pickedName)
{
    // The picked name gives only its last extension: "my.song.wav" leads to ".wav", and a name
    // without one to ".mp3".
    const QString suffix = QFileInfo(pickedName).suffix();
    const QString extension = suffix.isEmpty() ? QStringLiteral(".mp3") : QLatin1Char('.') + suffix;
    return safeFileName(QStringLiteral("order_") + brandId, QStringLiteral("order_")) + extension;
}

} // namespace app::store

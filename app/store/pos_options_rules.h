#pragma once

#include "engine/json.h"

#include <QString>

#include <optional>
#include <vector>

namespace app::store {

// The options of the checkout options screen, as shown.
struct PosOptions {
    bool showProductImages = true;
    bool showProductNames = true;
    bool showBarcodeProducts = true;
    bool autoPrintNewOrder = false;
    bool showReceiptLogo = false;
    bool voiceEnabled = true;
    bool soundEnabled = true;
    std::optional<QString> sound;         // the chosen alert sound (see the sound forms)
    std::optional<QString> uploadedName;  // the "web_loaded" sound's file name
    int receiptCopies = 1;
    QString tableQrMode = QStringLiteral("rotating");
    QString productSize = QStringLiteral("normal");
    double vatRate = 0;
    QString vatMode = QStringLiteral("included");
    bool hasTaxId = false;
    QString taxId;

    // The 12-key body of the cloud sync, in its order; `vat` always a floating-point number.
    Json syncBody() const;
};

// The preference keys of the options (the prefix followed by the brand id).
namespace PosOptionKeys {
QString showProductImages(const QString &brandId);
QString showProductNames(const QString &brandId);
QString showBarcodeProducts(const QString &brandId);
QString autoPrint(const QString &brandId);
QString showReceiptLogo(const QString &brandId);
QString voiceEnabled(const QString &brandId);
QString soundEnabled(const QString &brandId);
QString soundPath(const QString &brandId);
QString soundBase64(const QString &brandId);
QString soundName(const QString &brandId);
QString tableQrMode(const QString &brandId);
QString productSize(const QString &brandId);
QString vatMode(const QString &brandId);
QString receiptCopies(const QString &brandId);
inline const QString globalSoundPath = QStringLiteral("global_notification_sound_path");
inline const QString lastSelectedSound = QStringLiteral("last_selected_notification_sound");
inline const QString globalProductSize = QStringLiteral("pos_product_size");
} // namespace PosOptionKeys

// The options this device keeps for the store (a missing key takes its default); the tax id comes from
// "brand_tax_id_", else the cached record; a store with a tax id and no rate above 0 gets 7 stored.
PosOptions loadLocalPosOptions(const QString &brandId);

// The back end's values laid over `options` (after GET "/settings"), with the keys of this device
// written as the checkout options fetch writes them, and the record taken as the local copy
// (BrandSettings::takeRecord). A VAT rate, VAT mode or table QR mode the reply leaves out is the one the
// till holds, else the one in `options`. Only a JSON true counts as true for a switch. False, changing and
// writing nothing, for a reply that holds no store's settings (BrandSettings::fromReply).
bool applyRemotePosOptions(PosOptions &options, const Json &reply, const QString &brandId);

// `config.vat` read as a number ("abc" and a missing key give 0), clamped to 0..100.
double remoteVatRate(const Json &config);

// The receipt copies shown: 2 above 1, else 1; the printer row's `copies` wins over the stored count.
int shownReceiptCopies(std::optional<qint64> printerCopies, std::optional<qint64> storedCopies);

// ---- order-alert sounds ----
struct BuiltinSound {
    const char *asset;
    const char *selectorName;
    const char *pushName;
};
const std::vector<BuiltinSound> &builtinSounds();
// A path (holds "/" or "\\") or "web_loaded".
bool isUploadedSound(const std::optional<QString> &sound);
// `_getReadableSoundName`.
QString readableSoundName(const std::optional<QString> &sound, const std::optional<QString> &uploadedName);
// `_getIosSoundName`.
QString pushSoundName(const std::optional<QString> &sound);
// The file an upload is copied to: "order_" + brand id (confined to a plain name) + extension (".mp3"
// when the picked name has none).
QString uploadedSoundFileName(const QString &brandId, const QString &pickedName);

} // namespace app::store

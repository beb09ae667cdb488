// The store's identity at the top of a receipt and its logo. Each value comes from the receipt map
// first (a stored sale prints the identity it carries), then from the store settings cached on this
// device, then from single per-store preferences.
#include "app/printing/printer_service.h"

#include "engine/json_decode.h"

#include "app/main.h"
#include "app/core/json_lookup.h"
#include "app/core/preferences_store.h"
#include "app/store/brand_settings.h"
#include "app/core/json_text.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>

#include <initializer_list>

namespace app {

namespace {

// Works out the name, tax, branch and contact texts of a receipt, and the scaled picture printed
// above them. Both loaders parse the cached settings text again on each call, while decoded
// pictures stay in a process-wide map. That map and the folder setting are shared without a lock,
// so logo loading belongs on the thread that builds the lines, not on the drawing worker. The
// folder decides which logo files may print, so it has to be set before the first logo is loaded.
QString g_logoFolder;

// The image is kept already converted and scaled, so a hit costs a look at the file's metadata but
// no read or decode.
struct CachedLogo {
    QString source; // file, modification time and size the picture was decoded from
    QImage image;
};

QHash<QString, CachedLogo> &logoCache()
{
    static QHash<QString, CachedLogo> cache;
    return cache;
}

// The cached store settings; an empty map when there is no brand id or the text is not a JSON map.
Json cachedBrandSettings(const QString &brandId)
{
    if (brandId.isEmpty())
        return Json::object();
    const auto text = PreferencesStore::instance().getString(BrandSettings::cacheKey(brandId));
    if (!text)
        return Json::object();
    Json settings = jsondecode::decodeOrDiscarded(text->toStdString());
    // Text that does not parse is no object either, so it also ends as the empty map and the
    // lookups simply find nothing.
    return settings.is_object() ? settings : Json::object();
}

// The first of the maps' keys that holds a value (null counts as none), as text.
std::optional<QString> firstPresent(std::initializer_list<std::pair<const Json *, const char *>> sources)
{
    // An empty string counts as present and ends the search: with config tax_id "" and settings
    // tax_id "123" the result is "", and a value_or() after it does not apply.
    for (const auto &[map, key] : sources)
        if (const Json &value = jsonMember(*map, key); !value.is_null())
            return jsonText(value);
    return std::nullopt;
}

// Canonical paths resolve links and "..", so the test is about where the file really lies. They
// are empty for something that does not exist, which gives false.
bool insideFolder(const QString &file, const QString &folder)
{
    const QString canonicalFolder = QDir(folder).canonicalPath();
    const QString canonicalFile = QFileInfo(file).canonicalFilePath();
    // The added slash keeps a sibling out: "/data/brand_assets_old/a.png" starts with
    // "/data/brand_assets" but not with "/data/brand_assets/".
    return !canonicalFolder.isEmpty() && !canonicalFile.isEmpty() &&
           canonicalFile.startsWith(canonicalFolder + QLatin1Char('/'));
}

QString sourceSignature(const QString &file)
{
    const QFileInfo info(file);
    return file + QLatin1Char('|') + QString::number(info.lastModified().toMSecsSinceEpoch()) + QLatin1Char('|') +
           QString::number(info.size());
}

} // namespace

QString PrinterService::logoFolder()
{
    // Empty stands for "not set", so setting an empty folder brings the default back.
    if (!g_logoFolder.isEmpty())
        return g_logoFolder;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
        .filePath(QStringLiteral("brand_assets"));
}

void PrinterService::setLogoFolder(const QString &folder)
{
    // The picture cache needs no clearing here: if the new folder changes which file is chosen,
    // the signature changes with it and the picture is decoded again.
    g_logoFolder = folder;
}

QString PrinterService::builtInLogoPath()
{
    return QDir(assetsDirectory()).filePath(QStringLiteral("app_logo.png"));
}

PrinterService::BrandTaxInfo PrinterService::_loadBrandTaxInfo(const QString &brandId, const Json &map)
{
    const Json settings = cachedBrandSettings(brandId);
    const Json &configValue = jsonMember(settings, "config");
    // A config that is missing or not a map becomes an empty one, so the lookups below need no
    // further check.
    const Json config = configValue.is_object() ? configValue : Json::object();
    auto &prefs = PreferencesStore::instance();
    BrandTaxInfo info;

    info.brandName = _firstText(map, {"brand_name", "brandName", "store_name", "shop_name"});
    // The default name replaces a missing value, not an empty one; an empty name stays empty and
    // the layout then prints the company name.
    if (info.brandName.isEmpty())
        info.brandName = firstPresent({{&settings, "name"}, {&settings, "brand_name"}}).value_or(QStringLiteral("ร้านค้า"));

    info.taxId = _firstText(map, {"tax_id", "taxId"});
    // The per-store preference applies when both settings values are missing or null. Trimming
    // makes a text of blanks count as no tax id.
    if (info.taxId.isEmpty())
        info.taxId = firstPresent({{&config, "tax_id"}, {&settings, "tax_id"}})
                         .value_or(prefs.getString(BrandSettings::taxIdKey(brandId)).value_or(QString()))
                         .trimmed();

    info.companyName = _firstText(map, {"company_name", "companyName"});
    if (info.companyName.isEmpty())
        info.companyName =
            firstPresent({{&config, "company_name"}, {&settings, "company_name"}}).value_or(QString()).trimmed();

    QString branchType = _firstText(map, {"branch_type", "branchType"});
    if (branchType.isEmpty())
        branchType = firstPresent({{&config, "branch_type"}, {&settings, "branch_type"}})
                         .value_or(QStringLiteral("head_office"));
    branchType = branchType.trimmed().toLower();
    // " Head " becomes "head" and is the head office, as is a blank type; any other text, such as
    // "branch", makes it a branch.
    info.isHeadOffice = branchType.isEmpty() || branchType == QLatin1String("head_office") ||
                        branchType == QLatin1String("head");

    // Has to follow the branch type, which picks the default number.
    const QString defaultBranch = info.isHeadOffice ? QStringLiteral("00000") : QStringLiteral("00001");
    info.branchNumber = _firstText(map, {"branch_number", "branchNumber"});
    if (info.branchNumber.isEmpty())
        info.branchNumber =
            firstPresent({{&config, "branch_number"}, {&settings, "branch_number"}}).value_or(defaultBranch).trimmed();
    // A stored blank counts as present above and comes out empty after trimming, so the default is
    // applied a second time.
    if (info.branchNumber.isEmpty())
        info.branchNumber = defaultBranch;

    info.address = _firstText(map, {"address", "store_address"});
    // Here the top level of the settings goes before config, the reverse of the tax and branch
    // fields.
    if (info.address.isEmpty())
        info.address = firstPresent({{&settings, "address"}, {&config, "address"}})
                           .value_or(prefs.getString(BrandSettings::addressKey(brandId)).value_or(QString()))
                           .trimmed();

    info.phone = _firstText(map, {"phone", "store_phone"});
    if (info.phone.isEmpty())
        info.phone = firstPresent({{&settings, "phone"}, {&config, "phone"}}).value_or(QString()).trimmed();
    info.storeVat = storeVatOf(settings);
    return info;
}

QImage PrinterService::_loadReceiptLogo(const QString &brandId, const Json &map, bool isKitchenTicket)
{
    // Leaves before settings, preferences or files are touched; the layout takes a null image as
    // no logo.
    if (isKitchenTicket)
        return QImage();

    auto &prefs = PreferencesStore::instance();
    const Json settings = cachedBrandSettings(brandId);
    bool shown = _firstFlag(map, {"show_receipt_logo", "showReceiptLogo"}) ||
                 _firstFlag(settings, {"show_receipt_logo", "showReceiptLogo"});
    // Asked when neither flag turned the logo on. Without a stored preference the logo shows;
    // without a brand id there is no key to ask and it stays off.
    if (!shown && !brandId.isEmpty())
        shown = prefs.getBool(QStringLiteral("show_receipt_logo_") + brandId).value_or(true);
    if (!shown)
        return QImage();

    QString path = _firstText(map, {"receipt_logo_path", "receiptLogoPath", "logo_path", "logoPath"});
    if (path.isEmpty() && !brandId.isEmpty())
        path = prefs.getString(QStringLiteral("store_logo_path_") + brandId).value_or(QString()).trimmed();

    // Only the store's own logo files print; any other path, like a missing file, gets the built-in logo.
    QString file = builtInLogoPath();
    if (!path.isEmpty() && QFileInfo::exists(path)) {
        if (insideFolder(path, logoFolder()))
            file = path;
        else
            qWarning().noquote() << "[Printer] Logo outside the store's logo folder not printed:" << path;
    }

    // The key holds the requested path, the signature the file really used. If a missing logo
    // appears later, the key stays but the signature changes, so the built-in picture is replaced.
    const QString key = brandId + QLatin1Char(':') + path;
    // A logo replaced at the same path has another modification time or size: decode it again.
    const QString source = sourceSignature(file);
    auto &cache = logoCache();
    if (const auto it = cache.constFind(key); it != cache.constEnd() && it->source == source)
        return it->image;

    QByteArray bytes;
    QFile reader(file);
    if (reader.open(QIODevice::ReadOnly))
        bytes = reader.readAll();
    // Covers a store file that cannot be read or is empty. Bytes that are there but do not decode
    // give no logo instead.
    if (bytes.isEmpty() && file != builtInLogoPath()) {
        QFile builtIn(builtInLogoPath());
        if (builtIn.open(QIODevice::ReadOnly))
            bytes = builtIn.readAll();
    }

    const QImage decoded = QImage::fromData(bytes);
    if (decoded.isNull()) {
        // Drops the picture of an earlier version of the file; as the failure is not stored, the
        // next receipt tries again.
        cache.remove(key);
        return QImage();
    }
    // The height follows the width: a 216 by 100 picture becomes 108 by 50.
    const QImage logo = decoded.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                            .scaledToWidth(108, Qt::SmoothTransformation);
    cache.insert(key, CachedLogo{source, logo});
    return logo;
}

} // namespace app

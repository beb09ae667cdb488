/*
 * Loads the template catalogue a new store is set up from and keeps the choices made on it.
 * fetchTemplates asks the back end first; if that reply is not taken or cannot be read, five table
 * requests go to the template service and templateServiceCatalogue merges them into the same three
 * lists. OnboardingState then holds the lists as raw Json beside the chosen type ids, product ids
 * and banner addresses, and works out counts, filters and categories from them on demand. Choosing
 * a store type rebuilds the product and banner choices, so manual changes have to come after it.
 * completionBody finally turns the choices into the request body.
 */
#include "app/onboarding/onboarding_catalogue.h"

#include "app/core/cors_proxy.h"
#include "app/core/entry_rules.h"
#include "app/core/json_lookup.h"
#include "app/core/json_number.h"
#include "app/core/json_text.h"
#include "engine/json_decode.h"
#include "app/session/api_service.h"

#include <QDebug>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace app::onboarding {

namespace {

// Stands in for a missing category name. Grouping, picture products and the sent body share it, so
// a product is filed under the same name everywhere.
const QString kGeneral = QStringLiteral("ทั่วไป");
// The category id that switches the category filter off. It must stay equal to the starting value
// of selectedCategory in the header.
const QString kAll = QStringLiteral("all");

// An unset variable reads as an empty string. Blanks go first, so a value ending in "/ " still
// loses its slash.
QString setting(const char *name, bool dropTrailingSlash)
{
    QString value = qEnvironmentVariable(name).trimmed();
    // A loop, not a single chop: "host//" becomes "host", and the paths joined on later bring
    // their own slash.
    while (dropTrailingSlash && value.endsWith(QLatin1Char('/')))
        value.chop(1);
    return value;
}

// A reply body that must be a list of objects; JSON null counts as an empty list.
Json objectList(const QByteArray &body, const char *what)
{
    const Json json = jsondecode::decodeOrDiscarded(std::string_view(body.constData(), size_t(body.size())));
    if (json.is_discarded())
        throw TemplateLoadError(std::string("FormatException: ") + what + " is not JSON");
    if (json.is_null())
        return Json::array();
    // One row that is not an object refuses the whole list, so callers can read members of each
    // row without testing its type. An empty array passes, as all_of is true on nothing.
    if (!json.is_array() || !std::all_of(json.begin(), json.end(), [](const Json &row) { return row.is_object(); }))
        throw TemplateLoadError(std::string("FormatException: ") + what + " is not a list of records");
    return json;
}

// A member that is missing or null counts as an empty list; anything but a list of objects is unreadable.
Json replyList(const Json &reply, const char *key)
{
    const Json &value = jsonMember(reply, key);
    if (value.is_null())
        return Json::array();
    if (!value.is_array() || !std::all_of(value.begin(), value.end(), [](const Json &row) { return row.is_object(); }))
        throw std::runtime_error(std::string(key) + " is not a list of records");
    return value;
}

// Null gives none, 7 gives 7, while 7.5 or "7" throws. The picture loop also calls it for the
// throw alone and drops the result.
std::optional<qint64> integerOrNull(const Json &value, const char *what)
{
    if (value.is_null())
        return std::nullopt;
    if (!value.is_number_integer())
        throw std::runtime_error(std::string(what) + " is not an integer");
    return value.get<qint64>();
}

// Missing text becomes empty, which cannot contain a non-empty search text.
QString lowerText(const Json &value)
{
    return value.is_null() ? QString() : jsonText(value).toLower();
}

// The trimmed name is the category's identity: the filter and the category list both go through
// here, so " Tea" and "Tea" are one category. A name of blanks gives an empty key.
QString categoryKey(const Json &product)
{
    const Json &name = jsonMember(product, "category_name");
    return (name.is_null() ? kGeneral : jsonText(name)).trimmed();
}

// The parameters are taken by value because the coroutine is suspended during the request, when
// the caller's temporaries, such as the joined address, are already gone.
QCoro::Task<HttpResponse> getWith(QString url, HttpHeaders headers, std::chrono::milliseconds timeout)
{
    HttpRequest request;
    request.url = QUrl(url);
    request.headers = std::move(headers);
    request.timeout = timeout;
    co_return co_await sendHttpRequest(std::move(request));
}

} // namespace

QString OnboardingSettings::templateServiceUrl() { return setting("PLATTERA_TEMPLATE_SERVICE_URL", true); }
QString OnboardingSettings::templateServiceKey() { return setting("PLATTERA_TEMPLATE_SERVICE_KEY", false); }
QString OnboardingSettings::imageBase()
{
    const QString base = setting("PLATTERA_IMAGE_BASE_URL", true);
    return base.isEmpty() ? ApiService::baseUrl() + QStringLiteral("/storage/v1/object/public/images") : base;
}
QString OnboardingSettings::otherBannerPhoto() { return setting("PLATTERA_ONBOARDING_BANNER_PHOTO", false); }

QString formatOnboardingImageUrl(const QString &path, const QString &imageBase)
{
    QString text = path.trimmed();
    // Leaving before the proxy step keeps a blank path truly empty, which the screen takes as
    // "show the fallback icon".
    if (text.isEmpty())
        return QString();
    if (!text.startsWith(QLatin1String("http://")) && !text.startsWith(QLatin1String("https://"))) {
        // Leading slashes go so that the join below puts exactly one between base and path:
        // "//menu/a.jpg" ends as base + "/menu/a.jpg".
        while (text.startsWith(QLatin1Char('/')))
            text.remove(0, 1);
        text = imageBase + QLatin1Char('/') + text;
    }
    return wrapWebCorsProxy(text);
}

// An empty result and an exception both send fetchTemplates on to the template service; the
// exception only adds a log line with the reason.
std::optional<TemplateCatalogue> takeBackendReply(const HttpResponse &response)
{
    if (response.statusCode != 200)
        return std::nullopt;
    const std::optional<Json> body = response.json();
    if (!body)
        throw std::runtime_error("the reply is not JSON");
    if (!body->is_object())
        throw std::runtime_error("the reply is not an object");
    // Compared as JSON values, so the text "true" or the number 1 does not count as success.
    if (jsonMember(*body, "success") != Json(true))
        return std::nullopt;
    TemplateCatalogue catalogue;
    catalogue.storeTypes = replyList(*body, "store_types");
    catalogue.products = replyList(*body, "products");
    catalogue.banners = replyList(*body, "banners");
    // Without store types the first step would have nothing to choose, so such a reply is not
    // taken. Empty products or banners are accepted.
    if (catalogue.storeTypes.empty())
        return std::nullopt;
    return catalogue;
}

Json pictureProduct(const Json &row, const QHash<qint64, QString> &categoryNames)
{
    const Json &rowId = jsonMember(row, "id");
    // A row without an integer id counts as 0 and so becomes product 90000; row 12 becomes product
    // 90012 with sort order 12.
    const qint64 id = rowId.is_number_integer() ? rowId.get<qint64>() : 0;
    const Json &name = jsonMember(row, "name");
    const Json &categoryId = jsonMember(row, "category_id");
    const Json &embedded = jsonMember(row, "categoriesphotoadmin");
    // The name embedded in the row wins, then the name looked up by category_id, then the general
    // category.
    QString category = kGeneral;
    if (embedded.is_object() && !jsonMember(embedded, "name").is_null())
        category = jsonText(jsonMember(embedded, "name"));
    else if (categoryId.is_number_integer() && categoryNames.contains(categoryId.get<qint64>()))
        category = categoryNames.value(categoryId.get<qint64>());
    const Json &rowPrice = jsonMember(row, "price");
    // A row without a numeric price sells at 50, and half the price is taken as cost: 50 gives 25,
    // 80 gives 40.
    const double price = rowPrice.is_number() ? rowPrice.get<double>() : 50.0;
    Json product = Json::object();
    product["id"] = id + kPictureProductIdOffset;
    product["store_type_id"] = kOtherStoreTypeId;
    product["name"] = name.is_null() ? std::string("เมนูรูปภาพ") : jsonText(name).toStdString();
    product["category_name"] = category.toStdString();
    product["price"] = price;
    product["cost_price"] = price * 0.5;
    product["image_url"] = jsonText(jsonMember(row, "url")).toStdString();
    product["is_recommended"] = false;
    product["is_active"] = true;
    product["sort_order"] = id;
    return product;
}

// The first three replies are required and an unreadable one ends the load. The last two only add
// the picture library: trouble there is logged and the catalogue is returned without it or with
// part of it.
TemplateCatalogue templateServiceCatalogue(const std::array<HttpResponse, 5> &replies, const QString &bannerPhoto)
{
    if (replies[0].statusCode != 200)
        throw TemplateLoadError("Exception: ไม่สามารถเชื่อมต่อดึงข้อมูลจากฐานข้อมูลได้");
    TemplateCatalogue catalogue;
    catalogue.storeTypes = objectList(replies[0].body, "master_store_types");
    catalogue.products = objectList(replies[1].body, "master_products");
    catalogue.banners = objectList(replies[2].body, "master_banners");

    // Filled before the pictures are read, because pictureProduct looks names up here when a row
    // carries no embedded one.
    QHash<qint64, QString> categoryNames;
    if (replies[3].statusCode == 200) {
        try {
            for (const Json &row : objectList(replies[3].body, "categoriesphotoadmin")) {
                const std::optional<qint64> id = integerOrNull(jsonMember(row, "id"), "id");
                if (id && !jsonMember(row, "name").is_null())
                    categoryNames.insert(*id, jsonText(jsonMember(row, "name")));
            }
        } catch (const std::exception &error) {
            qDebug().noquote() << "Error parsing categoriesphotoadmin:" << error.what();
        }
    }
    // Collected apart from the catalogue first, so that the extra store type and banner are added
    // only if at least one row was converted. Rows converted before an unreadable one are kept.
    Json pictures = Json::array();
    if (replies[4].statusCode == 200) {
        try {
            for (const Json &row : objectList(replies[4].body, "images")) {
                // These checks stop at a malformed row. pictureProduct itself would quietly
                // replace a text id by 0 and a text price by 50.
                integerOrNull(jsonMember(row, "id"), "id");
                integerOrNull(jsonMember(row, "category_id"), "category_id");
                const Json &price = jsonMember(row, "price");
                if (!price.is_null() && !price.is_number())
                    throw std::runtime_error("price is not a number");
                pictures.push_back(pictureProduct(row, categoryNames));
            }
        } catch (const std::exception &error) {
            qDebug().noquote() << "Error parsing legacy images:" << error.what();
        }
    }
    if (!pictures.empty()) {
        // Must come before the loop below, which moves the products out of the list: the icon is
        // the first picture's address.
        catalogue.storeTypes.push_back(Json{{"id", kOtherStoreTypeId},
                                            {"name", "อื่นๆ"},
                                            {"icon_url", pictures.front()["image_url"]},
                                            {"description", "เมนูอาหาร เครื่องดื่ม และของทานเล่นจากคลังรูปภาพ"},
                                            {"sort_order", 99},
                                            {"is_active", true}});
        for (Json &product : pictures)
            catalogue.products.push_back(std::move(product));
        QString photo = bannerPhoto;
        // An address that already has a query is extended with "&", any other with "?":
        // "p.jpg?v=2" becomes "p.jpg?v=2&w=1200...". An empty address stays empty, so the banner
        // has no picture.
        if (!photo.isEmpty())
            photo += (photo.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) +
                     QStringLiteral("w=1200&auto=format&fit=crop&q=80");
        catalogue.banners.push_back(Json{{"id", kOtherStoreTypeId},
                                         {"store_type_id", kOtherStoreTypeId},
                                         {"title", "เมนูหลากหลาย อร่อยครบจบในที่เดียว"},
                                         {"image_url", photo.toStdString()},
                                         {"sort_order", 99},
                                         {"is_active", true}});
    }
    return catalogue;
}

// The position in this list is the position in the replies array, so a path may not be moved
// without changing templateServiceCatalogue. The last path embeds the category name that
// pictureProduct prefers.
QStringList templateServicePaths()
{
    return {QStringLiteral("/rest/v1/master_store_types?select=*&is_active=eq.true&order=sort_order.asc"),
            QStringLiteral("/rest/v1/master_products?select=*&is_active=eq.true&order=sort_order.asc"),
            QStringLiteral("/rest/v1/master_banners?select=*&is_active=eq.true&order=sort_order.asc"),
            QStringLiteral("/rest/v1/categoriesphotoadmin?select=*&order=id.asc"),
            QStringLiteral("/rest/v1/images?select=*,categoriesphotoadmin(name)&order=id.asc")};
}

QCoro::Task<TemplateCatalogue> fetchTemplates()
{
    using namespace std::chrono_literals;
    // Whatever goes wrong with the back end, a timeout included, ends in the log and not with the
    // caller; the template service is then tried.
    try {
        const HttpHeaders json{{"Content-Type", "application/json"}};
        const HttpResponse reply = co_await getWith(ApiService::onboardingTemplates(), json, 4s);
        if (std::optional<TemplateCatalogue> taken = takeBackendReply(reply))
            co_return std::move(*taken);
    } catch (const std::exception &error) {
        qDebug().noquote() << "Backend API fetch skipped: " + QString::fromUtf8(error.what()) +
                                  ", trying direct Supabase REST...";
    }
    const QByteArray key = OnboardingSettings::templateServiceKey().toUtf8();
    const HttpHeaders headers{{"apikey", key}, {"Authorization", "Bearer " + key}, {"Content-Type", "application/json"}};
    const QString base = OnboardingSettings::templateServiceUrl();
    const QStringList paths = templateServicePaths();
    try {
        // All five are in flight together; each has the same 8 s from the same start.
        std::vector<QCoro::Task<HttpResponse>> running;
        for (const QString &path : paths)
            running.push_back(getWith(base + path, headers, 8s));
        std::array<HttpResponse, 5> replies;
        // Awaited in request order, so replies[i] belongs to paths[i] whichever request finishes
        // first. The paths must number five, as the array does.
        for (size_t i = 0; i < replies.size(); ++i)
            replies[i] = co_await running[i];
        co_return templateServiceCatalogue(replies, OnboardingSettings::otherBannerPhoto());
    } catch (const std::exception &error) {
        // Every failure of the second source is rethrown as one type with its text kept, so the
        // screen can show what() as it is.
        qDebug().noquote() << "Onboarding fetch error:" << error.what();
        throw TemplateLoadError(error.what());
    }
}

// An id sent as text or as a fraction gives none. Such a record can still be listed, but it cannot
// be chosen or sent.
std::optional<qint64> recordId(const Json &record, const char *key)
{
    const Json &value = jsonMember(record, key);
    if (value.is_number_integer())
        return value.get<qint64>();
    return std::nullopt;
}

// 45 and 45.0 both give "฿45", 45.5 gives "฿45.50", and null gives "฿0".
QString priceText(const Json &price)
{
    if (price.is_null())
        return QStringLiteral("฿0");
    const std::optional<double> number = jsonNumber(price);
    if (!number)
        return QStringLiteral("฿") + jsonText(price);
    if (std::floor(*number) == *number)
        return QStringLiteral("฿") + QString::number(qint64(*number));
    return QStringLiteral("฿") + QString::number(*number, 'f', 2);
}

// The old choices are dropped because they name records of the catalogue being replaced. Category,
// search text and table count are left as they are.
void OnboardingState::applyFetchedData(TemplateCatalogue data)
{
    catalogue = std::move(data);
    selectedStoreTypeIds.clear();
    selectedProductIds.clear();
    selectedBannerUrls.clear();
}

// A record without an integer store type belongs to no type, whatever is chosen.
bool OnboardingState::belongsToChosenTypes(const Json &record) const
{
    const std::optional<qint64> type = recordId(record, "store_type_id");
    return type && selectedStoreTypeIds.contains(*type);
}

int OnboardingState::totalAvailableProductsCount() const
{
    return int(std::count_if(catalogue.products.begin(), catalogue.products.end(),
                             [this](const Json &product) { return belongsToChosenTypes(product); }));
}

// The comparison is between an optional and a number, so products without a type id match nothing.
int OnboardingState::productCountOfType(qint64 typeId) const
{
    return int(std::count_if(catalogue.products.begin(), catalogue.products.end(),
                             [typeId](const Json &product) { return recordId(product, "store_type_id") == typeId; }));
}

// Applies store type, category and search in turn, keeping catalogue order. The search text may be
// found in either the product's name or its category name.
QList<Json> OnboardingState::availableProducts() const
{
    QList<Json> offered;
    for (const Json &product : catalogue.products) {
        if (!belongsToChosenTypes(product))
            continue;
        if (selectedCategory != kAll && categoryKey(product) != selectedCategory)
            continue;
        if (!searchQuery.isEmpty() && !lowerText(jsonMember(product, "name")).contains(searchQuery) &&
            !lowerText(jsonMember(product, "category_name")).contains(searchQuery))
            continue;
        offered.append(product);
    }
    return offered;
}

// Categories appear in the order they are first met. Products filed under A, B, A give the all
// entry with 3, then A with 2 and B with 1. The all entry ignores the search text and also counts
// products whose category is blank.
QList<CategoryEntry> OnboardingState::availableCategories() const
{
    QList<CategoryEntry> entries{{kAll, QStringLiteral("ทั้งหมด"), totalAvailableProductsCount()}};
    for (const Json &product : catalogue.products) {
        if (!belongsToChosenTypes(product))
            continue;
        const QString key = categoryKey(product);
        if (key.isEmpty())
            continue;
        // The search starts after the leading all entry, so that entry's total is not raised a
        // second time.
        auto found = std::find_if(entries.begin() + 1, entries.end(),
                                  [&key](const CategoryEntry &entry) { return entry.id == key; });
        if (found == entries.end())
            entries.append({key, key, 1});
        else
            ++found->count;
    }
    return entries;
}

// When no banner belongs to the chosen types, the whole list is offered so that the banner step is
// not left bare.
QList<Json> OnboardingState::availableBanners() const
{
    QList<Json> offered;
    for (const Json &banner : catalogue.banners)
        if (belongsToChosenTypes(banner))
            offered.append(banner);
    if (offered.isEmpty())
        for (const Json &banner : catalogue.banners)
            offered.append(banner);
    return offered;
}

std::optional<QString> OnboardingState::selectedBannerUrl() const
{
    if (selectedBannerUrls.isEmpty())
        return std::nullopt;
    return selectedBannerUrls.first();
}

// removeOne reports whether the id was there, so a failed removal means the type was not chosen
// and is added.
void OnboardingState::toggleStoreType(qint64 typeId)
{
    if (!selectedStoreTypeIds.removeOne(typeId))
        selectedStoreTypeIds.append(typeId);
    // The category in view may not exist among the new types, and the product list would then come
    // up empty.
    selectedCategory = kAll;
    autoSelectProductsForTypes(selectedStoreTypeIds);
    autoSelectBannerForTypes(selectedStoreTypeIds);
}

void OnboardingState::autoSelectProductsForTypes(const QList<qint64> &types)
{
    selectedProductIds.clear();
    for (const Json &product : catalogue.products) {
        const std::optional<qint64> type = recordId(product, "store_type_id");
        const std::optional<qint64> id = recordId(product);
        // Each id is stored once. toggleProduct relies on that, as it removes a single occurrence.
        if (type && id && types.contains(*type) && !selectedProductIds.contains(*id))
            selectedProductIds.append(*id);
    }
}

void OnboardingState::autoSelectBannerForTypes(const QList<qint64> &types)
{
    selectedBannerUrls.clear();
    const auto add = [this](const Json &banner) {
        const QString url = jsonText(jsonMember(banner, "image_url"));
        if (!url.isEmpty() && !selectedBannerUrls.contains(url))
            selectedBannerUrls.append(url);
    };
    for (const Json &banner : catalogue.banners) {
        const std::optional<qint64> type = recordId(banner, "store_type_id");
        if (type && types.contains(*type))
            add(banner);
    }
    // Also reached when no type is chosen or the matching banners have no address: every banner
    // with an address is then chosen.
    if (selectedBannerUrls.isEmpty())
        for (const Json &banner : catalogue.banners)
            add(banner);
}

void OnboardingState::toggleProduct(qint64 productId)
{
    if (!selectedProductIds.removeOne(productId))
        selectedProductIds.append(productId);
}

bool OnboardingState::allOfferedChosen() const
{
    // Judged on the list as filtered. An offered product without an integer id makes the answer
    // false, as it cannot be chosen.
    const QList<Json> offered = availableProducts();
    return !offered.isEmpty() && std::all_of(offered.begin(), offered.end(), [this](const Json &product) {
        const std::optional<qint64> id = recordId(product);
        return id && selectedProductIds.contains(*id);
    });
}

void OnboardingState::toggleAllOffered()
{
    // Decided once before the loop, because the loop changes the very choices the answer depends
    // on. Chosen products outside the current filter are not touched.
    const bool release = allOfferedChosen();
    for (const Json &product : availableProducts()) {
        const std::optional<qint64> id = recordId(product);
        if (!id)
            continue;
        if (release)
            selectedProductIds.removeAll(*id);
        else if (!selectedProductIds.contains(*id))
            selectedProductIds.append(*id);
    }
}

// Normalised here once; availableProducts compares lower-cased names with this text directly.
void OnboardingState::setSearchText(const QString &text)
{
    searchQuery = text.trimmed().toLower();
}

// A banner counts as chosen under its raw address or its formatted one, so either form in the list
// marks the card.
bool OnboardingState::bannerChosen(const QString &raw) const
{
    return selectedBannerUrls.contains(raw) ||
           selectedBannerUrls.contains(formatOnboardingImageUrl(raw, OnboardingSettings::imageBase()));
}

void OnboardingState::toggleBanner(const QString &raw)
{
    // Releasing removes both forms, otherwise the other one would keep the card marked. Choosing
    // stores the raw form.
    if (bannerChosen(raw)) {
        selectedBannerUrls.removeAll(raw);
        selectedBannerUrls.removeAll(formatOnboardingImageUrl(raw, OnboardingSettings::imageBase()));
    } else {
        selectedBannerUrls.append(raw);
    }
}

std::optional<QString> OnboardingState::typeTableCount(const QString &typed)
{
    // The digits are converted first because \d in the pattern matches ASCII digits alone.
    const QString text = asciiDigits(typed);
    static const QRegularExpression wholeNumber(QStringLiteral("^\\s*[+-]?\\d+\\s*$"));
    // An empty field, "3.5" or letters end here and the last valid count stays in force.
    if (!wholeNumber.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    // After the pattern has matched, a failed conversion means the number does not fit. With a
    // minus sign it is below 1 and refused; without one it falls to the limit. "12" sets 12 and
    // returns none, "250" sets 100 and returns "100", "0" changes nothing.
    const qint64 number = text.trimmed().toLongLong(&ok);
    if (!ok && text.trimmed().startsWith(QLatin1Char('-')))
        return std::nullopt;
    if (ok && number <= 0)
        return std::nullopt;
    // Digits too long for a number are far above the limit too.
    if (!ok || number > kMaxTables) {
        tableCount = kMaxTables;
        return QString::number(kMaxTables);
    }
    tableCount = int(number);
    return std::nullopt;
}

// Held at both ends: 1 minus 1 stays 1, and 100 plus 1 stays 100.
void OnboardingState::stepTableCount(int delta)
{
    tableCount = std::clamp(tableCount + delta, 1, kMaxTables);
}

void OnboardingState::chooseTableCount(int count)
{
    tableCount = std::clamp(count, 1, kMaxTables);
}

// Names come in catalogue order, not in the order the types were chosen.
QStringList OnboardingState::chosenStoreTypeNames() const
{
    QStringList names;
    for (const Json &type : catalogue.storeTypes) {
        const std::optional<qint64> id = recordId(type);
        if (id && selectedStoreTypeIds.contains(*id))
            names.append(jsonText(jsonMember(type, "name")));
    }
    return names;
}

Json OnboardingState::completionBody(const QString &brandId) const
{
    Json products = Json::array();
    // Walks the catalogue and not the id list, so products go out in catalogue order and an id
    // without a record there adds nothing.
    for (const Json &product : catalogue.products) {
        const std::optional<qint64> id = recordId(product);
        if (!id || !selectedProductIds.contains(*id))
            continue;
        // Missing and null are treated alike. The name has no fallback and is sent as it stands,
        // null included.
        const auto orDefault = [&product](const char *key, Json fallback) {
            const Json &value = jsonMember(product, key);
            return value.is_null() ? fallback : value;
        };
        Json entry = Json::object();
        entry["name"] = jsonMember(product, "name");
        entry["category_name"] = orDefault("category_name", kGeneral.toStdString());
        entry["price"] = orDefault("price", 0);
        entry["cost_price"] = orDefault("cost_price", 0);
        entry["image_url"] = orDefault("image_url", "");
        entry["is_recommended"] = orDefault("is_recommended", false);
        products.push_back(std::move(entry));
    }
    Json urls = Json::array();
    for (const QString &url : selectedBannerUrls)
        urls.push_back(url.toStdString());
    Json body = Json::object();
    body["brandId"] = brandId.toStdString();
    body["timezone"] = "Asia/Bangkok";
    body["selectedProducts"] = std::move(products);
    // The first chosen address is sent on its own beside the full list; with no banner chosen this
    // is "" and the list is empty.
    body["selectedBannerUrl"] = selectedBannerUrl().value_or(QString()).toStdString();
    body["selectedBannerUrls"] = std::move(urls);
    body["tableCount"] = tableCount;
    return body;
}

} // namespace app::onboarding

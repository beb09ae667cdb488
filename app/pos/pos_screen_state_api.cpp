#include "app/pos/pos_screen_state.h"

#include "app/core/idle_memory_trim.h"
#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "app/core/preferences_store.h"
#include "app/core/safe_file_name.h"
#include "app/data/database.h"
#include "app/data/database_helper.h"
#include "app/data/closed_orders.h"
#include "app/pos/pos_catalogue_store.h"
#include "app/pos/server_order.h"
#include "app/pos/table_groups.h"
#include "app/session/api_service.h"
#include "app/session/brand_tutorial_service.h"
#include "app/session/http_request.h"
#include "app/store/brand_settings.h"
#include "engine/json_decode.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <stdexcept>

namespace app::pos {

namespace {

// The open orders each store's till last fetched in this process: a till built again while the back end
// is away shows them rather than an empty list.
QHash<QString, Json> &lastOpenOrders()
{
    static QHash<QString, Json> orders;
    return orders;
}


const QString kToppingCachePrefix = QStringLiteral("cached_pos_topping_options_");
constexpr std::chrono::seconds kPictureTimeout{15};
constexpr std::size_t kPicturePathsPerWrite = 64;

// The list part `key` of a "/pos/init" reply, or nullptr when it is missing or null: an empty list. A part
// of another kind throws, failing the whole reply, so that the grid, the tables, the open orders and the
// copy keep what they hold rather than empty them.
Json *listPart(Json &reply, const char *key)
{
    const auto found = reply.find(key);
    if (found == reply.end() || found->is_null())
        return nullptr;
    if (!found->is_array())
        throw std::runtime_error(std::string("คำตอบของ /pos/init: ") + key + " ไม่ใช่รายการ");
    return &*found;
}

// The list part `key`, moved out of a reply prepareReply let through.
Json takeList(Json &reply, const char *key)
{
    Json *list = listPart(reply, key);
    return list ? std::move(*list) : Json::array();
}

// The list parts, each checked before anything of the reply is taken.
const char *const kReplyLists[] = {"categories", "products", "topping_options", "tables", "discounts", "unpaid_orders"};

// A reply decoded, with its digests and what the local copy lacks of it; made off the UI thread.
struct PreparedReply {
    Json reply;
    CatalogueDigests digests;
    std::shared_ptr<const CatalogueUpdate> update;
    std::string error;
};

std::shared_ptr<PreparedReply> prepareReply(QByteArray body, QString brandId, CatalogueDigests copy)
{
    auto prepared = std::make_shared<PreparedReply>();
    try {
        prepared->reply = jsondecode::decode(std::string_view(body.constData(), size_t(body.size())));
        body = QByteArray();
        if (!prepared->reply.is_object())
            throw std::runtime_error("คำตอบของ /pos/init ไม่ใช่ข้อมูลร้าน");
        for (const char *key : kReplyLists)
            listPart(prepared->reply, key);
        prepared->digests = replyDigests(prepared->reply);
        prepared->update = catalogueUpdate(prepared->reply, brandId, prepared->digests, copy);
    } catch (const std::exception &error) {
        prepared->reply = Json();
        prepared->error = error.what();
    }
    return prepared;
}

// A replaced catalogue leaves its old copy, the reply and the rows written from it freed but still held by
// the allocator (in the arenas of the threads that made them); the system gets them back once the till is
// at rest, so the trim holds up no frame.
void returnFreedMemory()
{
    IdleMemoryTrim::instance().request();
}

Json withAllCategory(Json categories)
{
    if (!categories.is_array())
        categories = Json::array();
    if (categories.empty() || jsonText(jsonMember(categories.front(), "id")) != QLatin1String("ALL"))
        categories.insert(categories.begin(), Json{{"id", "ALL"}, {"name", "ทั้งหมด"}});
    return categories;
}

// The bucket of product pictures: PLATTERA_IMAGE_STORAGE_URL, else the back end's own storage path.
QString pictureBucketUrl()
{
    QString base = qEnvironmentVariable("PLATTERA_IMAGE_STORAGE_URL").trimmed();
    if (base.isEmpty())
        base = ApiService::baseUrl() + QStringLiteral("/storage/v1/object/public/images/");
    if (!base.endsWith(QLatin1Char('/')))
        base.append(QLatin1Char('/'));
    return base;
}

// Every product keeps the picture it had while its address is unchanged, so a refresh does not make
// the grid drop and reload its pictures.
void carryOverPictures(Json &products, const Json &previous)
{
    if (previous.empty())
        return;
    QHash<QString, const Json *> before;
    before.reserve(qsizetype(previous.size()));
    for (const Json &product : previous)
        before.insert(jsonText(jsonMember(product, "id")), &product);
    for (Json &product : products) {
        if (!product.is_object() || !jsonMember(product, "local_image_path").is_null())
            continue;
        const Json *old = before.value(jsonText(jsonMember(product, "id")), nullptr);
        if (!old)
            continue;
        const Json &path = jsonMember(*old, "local_image_path");
        if (!path.is_null() && jsonFirstPresent(*old, {"image_url", "image_name"}) ==
                                   jsonFirstPresent(product, {"image_url", "image_name"}))
            jsonSetMember(product, "local_image_path", path);
    }
}

} // namespace

QString PosScreenState::productImagesDirectory() const
{
    const QString root = QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
                             .filePath(QStringLiteral("pos_images"));
    return QDir(root).filePath(safeFileName(_brandId, QStringLiteral("brand-")));
}

std::optional<QString> PosScreenState::_productImageUrl(const Json &product)
{
    const Json &value = jsonFirstPresent(product, {"image_url", "image_name"});
    if (value.is_null())
        return std::nullopt;
    const std::optional<QString> text = nonEmptyText(value);
    if (!text)
        return std::nullopt;
    if (text->startsWith(QLatin1String("http://")) || text->startsWith(QLatin1String("https://")))
        return *text;
    QString name = *text;
    while (name.startsWith(QLatin1Char('/')))
        name.remove(0, 1);
    return pictureBucketUrl() + name;
}

Json PosScreenState::applyPosInit(Json &reply, const CatalogueDigests &digests)
{
    Json fresh = Json::array();
    setState([&] {
        // A part equal to the one on screen is left as it is; a changed one is moved out of the reply.
        bool catalogueMoved = false;
        if (digests.categories != _shownDigests.categories) {
            _categories = withAllCategory(takeList(reply, "categories"));
            catalogueMoved = true;
        }
        if (digests.products != _shownDigests.products) {
            Json products = takeList(reply, "products");
            carryOverPictures(products, _products);
            _products = std::move(products);
            catalogueMoved = true;
        }
        if (digests.toppings != _shownDigests.toppings) {
            _toppingOptions = takeList(reply, "topping_options");
            catalogueMoved = true;
        }
        _shownDigests = digests;
        _tables = takeList(reply, "tables");
        _discounts = takeList(reply, "discounts");
        _unpaidOrders =
            ClosedOrders::instance().withoutClosed(openOrdersFromReply(jsonMember(reply, "unpaid_orders"), _products));
        _openOrdersUnreachable = false;
        lastOpenOrders()[_brandId] = _unpaidOrders;
        fresh = detectNewOrders(_unpaidOrders, _knownOrderIds, _unpaidOrdersSeeded);
        matchSelectedTableOrder();
        if (catalogueMoved)
            emit catalogueChanged();
    });
    return fresh;
}

void PosScreenState::matchSelectedTableOrder()
{
    if (_selectedTableOrder.is_null())
        return;
    const Json &selected = _selectedTableOrder;
    const QString selectedId = jsonText(jsonMember(selected, "id")).trimmed();
    const QString tableId = jsonText(jsonMember(selected, "table_id")).trimmed();
    const QString tableLabel = jsonText(jsonMember(selected, "table_label")).trimmed();
    const std::optional<QString> identity = tableIdentityForOrder(selected);
    const QStringList sourceIds = sourceOrderIdsFor(selected);

    std::optional<Json> found;
    for (const Json &group : unpaidTableOrders(_unpaidOrders)) {
        const bool match =
            (!selectedId.isEmpty() && jsonText(jsonMember(group, "id")).trimmed() == selectedId) ||
            (identity && tableIdentityForOrder(group) == identity) ||
            (!tableId.isEmpty() && jsonText(jsonMember(group, "table_id")).trimmed() == tableId) ||
            (!tableLabel.isEmpty() && jsonText(jsonMember(group, "table_label")).trimmed() == tableLabel) ||
            std::any_of(sourceIds.begin(), sourceIds.end(),
                        [ids = sourceOrderIdsFor(group)](const QString &id) { return ids.contains(id); });
        if (match) {
            found = group;
            break;
        }
    }
    if (!found) {
        for (const Json &order : _unpaidOrders) {
            const QString id = jsonText(jsonMember(order, "id"));
            if ((!selectedId.isEmpty() && id == selectedId) || sourceIds.contains(id)) {
                found = order;
                break;
            }
        }
    }
    const Json &oldItems = jsonMember(selected, "order_items");
    if (!found) {
        const bool holdsActiveItem =
            oldItems.is_array() && std::any_of(oldItems.begin(), oldItems.end(), [](const Json &item) {
                return item.is_object() && !isCancelledItem(item);
            });
        if (!holdsActiveItem)
            _selectedTableOrder = Json();
        return;
    }
    Json next = *found;
    Json items = jsonMember(next, "order_items").is_array() ? next["order_items"] : Json::array();
    QSet<QString> ids;
    for (const Json &item : items)
        ids.insert(jsonText(jsonMember(item, "id")));
    if (oldItems.is_array()) {
        for (const Json &item : oldItems) {
            if (jsonMember(item, "is_local") == Json(true) && !ids.contains(jsonText(jsonMember(item, "id"))))
                items.push_back(item);
        }
    }
    const size_t oldCount = oldItems.is_array() ? oldItems.size() : 0;
    const size_t newCount = items.size();
    next["order_items"] = std::move(items);
    _selectedTableOrder = std::move(next);
    if (oldCount != newCount)
        _triggerCartBounce();
}

void PosScreenState::dropClosedOrders()
{
    const ClosedOrders &closed = ClosedOrders::instance();
    if (!mounted() || !closed.holdsAnyOf(_unpaidOrders))
        return;
    setState([&] {
        _unpaidOrders = closed.withoutClosed(_unpaidOrders);
        matchSelectedTableOrder();
    });
    _publishTableSelectorData(_tableSelectorData.isLoading);
}

void PosScreenState::forgetLastOpenOrders()
{
    lastOpenOrders().clear();
}

QCoro::Task<> PosScreenState::_fetchPosData()
{
    QPointer<PosScreenState> self(this);
    const QString brandId = _brandId;
    const QString picturesDirectory = productImagesDirectory();
    const std::shared_ptr<FetchGate> gate = _fetchGate;
    const quint64 generation = ++gate->issued;
    QString failure;
    _publishTableSelectorData(true);
    try {
        // What this till has sold is known before any list of open orders is taken in.
        co_await ClosedOrders::instance().ready();
        if (!self)
            co_return;
        if (!_copyDigests) {
            // What the copy was written from, read once: a reply equal to it writes nothing.
            try {
                const std::shared_ptr<Database> db = co_await DatabaseHelper::instance().database();
                const CatalogueDigests stored = co_await loadCatalogueDigests(db, brandId);
                if (self && !_copyDigests)
                    _copyDigests = stored;
            } catch (const std::exception &error) {
                qDebug().noquote() << "[POS] cannot read the catalogue copy's digests:" << error.what();
            }
            if (!self)
                co_return;
        }
        const QByteArray sentTag = _initTag;
        HttpHeaders conditional;
        if (!sentTag.isEmpty())
            conditional.append({QByteArrayLiteral("If-None-Match"), sentTag});
        HttpResponse response = co_await ApiService::getAuth(ApiService::initPos(), conditional);
        if (response.statusCode == 304 && !sentTag.isEmpty()) {
            // The reply on screen and in the copy is still the back end's.
            if (self) {
                if (_openOrdersUnreachable)
                    setState([this] { _openOrdersUnreachable = false; });
                _publishTableSelectorData(false);
            }
            co_return;
        }
        if (response.statusCode != 200)
            throw std::runtime_error("Server ตอบกลับ: " + std::to_string(response.statusCode));
        const QByteArray tag = response.header("etag");
        const CatalogueDigests copy = self && _copyDigests ? *_copyDigests : CatalogueDigests();
        // Decoded and compared on a worker; the text goes as soon as it is decoded.
        QFuture<std::shared_ptr<PreparedReply>> work =
            QtConcurrent::run(prepareReply, std::exchange(response.body, QByteArray()), brandId, copy);
        std::shared_ptr<PreparedReply> prepared = co_await work;
        if (!prepared->error.empty())
            throw std::runtime_error(prepared->error);
        if (gate->applied > generation) {
            // A newer reply is already on screen and in the copy.
            if (self)
                _publishTableSelectorData(false);
            co_return;
        }
        gate->applied = generation;

        Json fresh = Json::array();
        const bool productsReplaced = self && prepared->digests.products != _shownDigests.products;
        if (self && mounted()) {
            const QByteArray toppings = _shownDigests.toppings;
            fresh = applyPosInit(prepared->reply, prepared->digests);
            if (prepared->digests.toppings != toppings)
                PreferencesStore::instance().setString(kToppingCachePrefix + brandId,
                                                       QString::fromStdString(_toppingOptions.dump()));
        }
        const CatalogueDigests digests = prepared->digests;
        std::shared_ptr<const CatalogueUpdate> update = prepared->update;
        prepared.reset();
        if (self)
            _publishTableSelectorData(false);
        if (self && mounted()) {
            for (const Json &order : fresh)
                _handleIncomingNewOrder(order);
        }

        if (update) {
            co_await DatabaseHelper::instance().ensureProductOptionsColumn();
            const std::shared_ptr<Database> db = co_await DatabaseHelper::instance().database();
            if (gate->applied > generation)
                co_return;
            if (self && _copyDigests && update->products)
                _copyDigests->products.clear(); // a product list is being written
            const std::function<bool()> superseded = [gate, generation] { return gate->applied > generation; };
            const bool complete = co_await storeCatalogue(db, update, picturesDirectory, superseded);
            if (!complete)
                co_return;
            if (!self)
                co_return;
            CatalogueDigests &stored = _copyDigests ? *_copyDigests : _copyDigests.emplace();
            if (update->categories)
                stored.categories = digests.categories;
            if (update->discounts)
                stored.discounts = digests.discounts;
            if (update->products)
                stored.products = digests.products;
            qDebug().noquote() << "✅ [SQLITE] แคช Master Data สำเร็จ";
        }
        if (!self)
            co_return;
        if (productsReplaced || update) {
            update.reset();
            returnFreedMemory();
        }
        // Only a reply whole on screen and in the copy may be answered "not modified" from now on.
        if (_copyDigests && _copyDigests->sameCopyAs(digests) && gate->applied == generation)
            _initTag = tag;
        if (productsReplaced && mounted())
            _cacheProductImages();
        co_return;
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }

    // A newer fetch that succeeded already put the live data on screen: the copy must not replace it.
    if (gate->applied > generation || !self) {
        qDebug().noquote() << "โหลดข้อมูลล้มเหลว: " << failure;
        co_return;
    }
    // The screen goes back to the copy, which holds no open orders: the next reply must come whole.
    _initTag.clear();
    co_await _loadCachedPosData();
    if (self && mounted()) {
        setState([this] {
            // The open orders stay as the till last had them (a till built again takes the last list of
            // this process), marked as such: never "nothing to pay" only because the back end is away.
            _openOrdersUnreachable = true;
            if (_unpaidOrders.empty()) {
                const auto last = lastOpenOrders().constFind(_brandId);
                if (last != lastOpenOrders().constEnd())
                    _unpaidOrders = ClosedOrders::instance().withoutClosed(*last);
            }
        });
        _publishTableSelectorData(false);
    }
    qDebug().noquote() << "โหลดข้อมูลล้มเหลว: " << failure;
}

QCoro::Task<> PosScreenState::_loadCachedPosData()
{
    QPointer<PosScreenState> self(this);
    const QString brandId = _brandId;
    try {
        const std::shared_ptr<Database> db = co_await DatabaseHelper::instance().database();
        CachedCatalogue catalogue = co_await loadCatalogue(db, brandId);
        if (!self)
            co_return;
        _copyDigests = catalogue.digests;
        if (catalogue.products.empty())
            co_return;
        PreferencesStore &prefs = PreferencesStore::instance();
        const std::optional<QString> settingsText = prefs.getString(BrandSettings::cacheKey(brandId));
        const std::optional<QString> toppingText = prefs.getString(kToppingCachePrefix + brandId);
        if (!mounted())
            co_return;
        std::optional<Json> toppings;
        if (toppingText && !toppingText->trimmed().isEmpty()) {
            const Json decoded = jsondecode::decodeOrDiscarded(toppingText->toStdString());
            Json list = Json::array();
            if (decoded.is_array()) {
                for (const Json &entry : decoded) {
                    if (entry.is_object())
                        list.push_back(entry);
                }
            }
            toppings = std::move(list);
        }
        std::optional<Json> settings;
        if (settingsText) {
            Json decoded = jsondecode::decodeOrDiscarded(settingsText->toStdString());
            if (!decoded.is_object())
                throw std::runtime_error("cached store settings are not a JSON object");
            settings = std::move(decoded);
        }
        setState([&] {
            _categories = withAllCategory(std::move(catalogue.categories));
            _products = std::move(catalogue.products);
            _discounts = std::move(catalogue.discounts);
            if (toppings)
                _toppingOptions = std::move(*toppings);
            if (settings)
                _brand = std::move(*settings);
            // Rows of the copy are shaped apart from a reply's: the next reply replaces them all.
            _shownDigests = CatalogueDigests();
            emit catalogueChanged();
        });
    } catch (const std::exception &error) {
        qDebug().noquote() << "[OFFLINE POS] Cannot read local cache: " << error.what();
    }
}

QCoro::Task<> PosScreenState::_fetchBrandSettings()
{
    QPointer<PosScreenState> self(this);
    const QString brandId = _brandId;
    try {
        const HttpResponse response = co_await ApiService::getAuth(ApiService::settings());
        if (response.statusCode != 200)
            co_return;
        const Json reply =
            jsondecode::decode(std::string_view(response.body.constData(), size_t(response.body.size())));
        // Taken as the store's settings, a reply that holds none wiped the shop's name and payment details
        // from the settings kept.
        std::optional<Json> record = BrandSettings::fromReply(reply);
        if (!record)
            throw std::runtime_error("คำตอบของ /settings ไม่ใช่ข้อมูลร้าน");
        co_await BrandTutorialService::syncFromServerConfig(BrandSettings::config(*record), brandId);
        // A VAT the reply leaves out stays as the till holds it, never the defaults' 7% included.
        const Json settings = BrandSettings::takeRecord(brandId, *record);
        const QString taxId = BrandSettings::taxIdForPos(settings);
        if (!taxId.isEmpty())
            PreferencesStore::instance().setString(BrandSettings::taxIdKey(brandId), taxId);
        if (!self || !mounted())
            co_return;
        setState([&] {
            if (!taxId.isEmpty())
                _taxId = taxId;
            _brand = settings;
        });
    } catch (const std::exception &error) {
        qDebug().noquote() << "โหลดข้อมูลร้านค้าล้มเหลว: " << error.what();
    }
}

namespace {

// One picture: the file when it is there, else a download. The path, or none.
QCoro::Task<std::optional<QString>> cachePicture(QString id, QString address, QString folder)
{
    const QString file = QDir(folder).filePath(safeFileName(id, QStringLiteral("product-")) + pictureExtension(address));
    if (QFileInfo(file).size() > 0)
        co_return file;
    HttpRequest request;
    request.url = QUrl(address);
    request.timeout = kPictureTimeout;
    HttpResponse response;
    try {
        response = co_await sendHttpRequest(std::move(request));
    } catch (const HttpException &) {
        co_return std::nullopt;
    }
    if (response.statusCode != 200 || response.body.isEmpty())
        co_return std::nullopt;
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(response.body) != response.body.size() || !out.commit())
        co_return std::nullopt;
    co_return file;
}

} // namespace

QCoro::Task<> PosScreenState::_cacheProductImages()
{
    // One run at a time: a poll every 5 s must not start a second download of the same pictures.
    if (_cachingPictures) {
        _cachePicturesAgain = true;
        co_return;
    }
    _cachingPictures = true;
    QPointer<PosScreenState> self(this);
    const QString brandId = _brandId;
    const QString folder = productImagesDirectory();
    bool changedAny = false;
    try {
        do {
            _cachePicturesAgain = false;
            if (!QDir().mkpath(folder))
                break;
            const std::shared_ptr<Database> db = co_await DatabaseHelper::instance().database();
            if (!self)
                co_return;
            // What to fetch, taken now: the list may be replaced while downloads run.
            QList<std::pair<QString, QString>> wanted;
            QHash<QString, qsizetype> index;
            // The product's position, found again when a refresh replaced the list meanwhile.
            const auto productIndexOf = [this, &index](const QString &id) -> qsizetype {
                qsizetype at = index.value(id, -1);
                if (at >= 0 && size_t(at) < _products.size() &&
                    jsonText(jsonMember(_products[size_t(at)], "id")).trimmed() == id)
                    return at;
                index.clear();
                for (size_t i = 0; i < _products.size(); ++i)
                    index.insert(jsonText(jsonMember(_products[i], "id")).trimmed(), qsizetype(i));
                return index.value(id, -1);
            };
            for (const Json &product : _products) {
                // A picture already on disk is not listed: at a restart that is every one of them.
                const Json &local = jsonMember(product, "local_image_path");
                if (local.is_string() && !local.get_ref<const std::string &>().empty() &&
                    QFileInfo(QString::fromStdString(local.get_ref<const std::string &>())).size() > 0)
                    continue;
                const std::optional<QString> id = nonEmptyText(jsonMember(product, "id"));
                const std::optional<QString> address = _productImageUrl(product);
                if (id && address)
                    wanted.append({*id, *address});
            }
            // The paths are recorded a few dozen at a time: one transaction each, not one per picture.
            std::vector<std::pair<QString, QString>> unrecorded;
            for (qsizetype start = 0; start < wanted.size(); start += kPictureBatch) {
                std::vector<QCoro::Task<std::optional<QString>>> batch;
                const qsizetype end = std::min(start + qsizetype(kPictureBatch), wanted.size());
                for (qsizetype i = start; i < end; ++i)
                    batch.push_back(cachePicture(wanted[i].first, wanted[i].second, folder));
                for (qsizetype i = start; i < end; ++i) {
                    const std::optional<QString> path = co_await batch[size_t(i - start)];
                    if (!self)
                        co_return;
                    if (!path)
                        continue;
                    const QString id = wanted[i].first;
                    const qsizetype at = productIndexOf(id);
                    if (at < 0)
                        continue;
                    Json &product = _products[size_t(at)];
                    if (jsonText(jsonMember(product, "local_image_path")) == *path)
                        continue;
                    jsonSetMember(product, "local_image_path", path->toStdString());
                    changedAny = true;
                    unrecorded.emplace_back(id, *path);
                    emit productImageCached(id);
                }
                if (unrecorded.size() >= kPicturePathsPerWrite || (end == wanted.size() && !unrecorded.empty())) {
                    std::vector<std::pair<QString, QString>> paths;
                    paths.swap(unrecorded);
                    try {
                        co_await storePicturePaths(db, brandId, std::move(paths));
                    } catch (const std::exception &) {
                        // The files are there; the next run records them again.
                    }
                    if (!self)
                        co_return;
                }
            }
        } while (self && _cachePicturesAgain && mounted());
    } catch (const std::exception &) {
        // Pictures are a convenience; the grid shows names without them.
    }
    if (!self)
        co_return;
    _cachingPictures = false;
    returnFreedMemory(); // the run's lists and every picture's reply
    if (changedAny && mounted())
        setState();
}

} // namespace app::pos

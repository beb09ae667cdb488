#pragma once

#include "app/session/http_request.h"
#include "engine/json.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <stdexcept>

// The template catalogue a new store is set up from, and what the wizard works out from it. No widgets.
namespace app::onboarding {

inline constexpr qint64 kOtherStoreTypeId = 9999;
inline constexpr qint64 kPictureProductIdOffset = 90000;
inline constexpr int kMaxTables = 100;
inline constexpr int kStartTables = 10;
inline constexpr std::array<int, 8> kQuickTableCounts{4, 6, 8, 10, 15, 20, 50, 100};

// Deployment values, each from the environment variable of that name; empty when unset. The template
// service's key is a credential: log whether it is set, never what it is.
struct OnboardingSettings {
    static QString templateServiceUrl();  // PLATTERA_TEMPLATE_SERVICE_URL, no trailing "/"
    static QString templateServiceKey();  // PLATTERA_TEMPLATE_SERVICE_KEY
    static QString imageBase();           // PLATTERA_IMAGE_BASE_URL, else the back end's picture storage
    static QString otherBannerPhoto();     // PLATTERA_ONBOARDING_BANNER_PHOTO, the stock photograph
};

// A load that failed; what() is the text shown after "เกิดข้อผิดพลาดในการโหลดข้อมูล: ".
class TemplateLoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TemplateCatalogue {
    Json storeTypes = Json::array();
    Json products = Json::array();
    Json banners = Json::array();
};

// A picture path as an address: blank gives "", "http://" or "https://" stays, anything else goes under
// the image server.
QString formatOnboardingImageUrl(const QString &path, const QString &imageBase);

// The back end's "/onboarding/templates" reply when it is taken, none when the template service should be
// asked; throws std::runtime_error when the reply is unreadable.
std::optional<TemplateCatalogue> takeBackendReply(const HttpResponse &response);

// The catalogue from the template service's five replies, in request order (store types, products,
// banners, picture categories, pictures). Throws TemplateLoadError.
TemplateCatalogue templateServiceCatalogue(const std::array<HttpResponse, 5> &replies, const QString &bannerPhoto);

// One picture-library row as a template product of the catch-all store type.
Json pictureProduct(const Json &row, const QHash<qint64, QString> &categoryNames);

// The template service's table paths, in request order.
QStringList templateServicePaths();

// Back end first (4 s), else the template service (8 s for all five). Throws TemplateLoadError.
QCoro::Task<TemplateCatalogue> fetchTemplates();

// The id of a record as an integer; none when it is not one.
std::optional<qint64> recordId(const Json &record, const char *key = "id");

// "฿" + the price: whole numbers without decimals, others with two; a non-numeric text unchanged.
QString priceText(const Json &price);

struct CategoryEntry {
    QString id;
    QString name;
    int count = 0;
};

// The catalogue and the choices made on it.
class OnboardingState {
public:
    TemplateCatalogue catalogue;
    QList<qint64> selectedStoreTypeIds;
    QList<qint64> selectedProductIds;
    QStringList selectedBannerUrls;
    QString selectedCategory = QStringLiteral("all");
    QString searchQuery;
    int tableCount = kStartTables;

    void applyFetchedData(TemplateCatalogue data);

    bool belongsToChosenTypes(const Json &record) const;
    int totalAvailableProductsCount() const;
    int productCountOfType(qint64 typeId) const;
    QList<Json> availableProducts() const;
    QList<CategoryEntry> availableCategories() const;
    QList<Json> availableBanners() const;
    std::optional<QString> selectedBannerUrl() const;

    // Choosing or releasing a store type chooses its products and banners afresh.
    void toggleStoreType(qint64 typeId);
    void autoSelectProductsForTypes(const QList<qint64> &types);
    void autoSelectBannerForTypes(const QList<qint64> &types);

    void toggleProduct(qint64 productId);
    // Every offered product is chosen (and at least one is offered).
    bool allOfferedChosen() const;
    // Chooses every offered product, or releases them all when allOfferedChosen().
    void toggleAllOffered();
    void setSearchText(const QString &text);

    bool bannerChosen(const QString &raw) const;
    void toggleBanner(const QString &raw);

    // The count field's text as typed. A whole number from 1 sets the count (above 100 gives 100, and the
    // field must then read the returned text); anything else changes nothing.
    std::optional<QString> typeTableCount(const QString &text);
    void stepTableCount(int delta);
    void chooseTableCount(int count);

    QStringList chosenStoreTypeNames() const;
    Json completionBody(const QString &brandId) const;
};

} // namespace app::onboarding

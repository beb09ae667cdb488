// The onboarding wizard and the storefront theme screens (in the subfolder "onboarding/"), signed in as
// the demo owner.
#include "tools/screenshots/shots.h"

#include "app/onboarding/onboarding_wizard_screen.h"
#include "app/session/api_service.h"
#include "app/themes/marketplace_screen.h"
#include "app/themes/theme_detail_screen.h"
#include "app/themes/theme_selection_screen.h"

#include <QAbstractButton>

namespace {

using shots::Shot;
using shots::kDemoStore;

// The wizard moved on to `step` with the café and the noodle shop chosen.
std::function<void(QWidget *)> wizardAt(int step)
{
    // Returns the action to run on the built page. The step is captured by value because the
    // action runs long after this call.
    return [step](QWidget *root) {
        auto *wizard = root->findChild<app::OnboardingWizardScreen *>();
        if (!wizard)
            return;
        // Waits in up to 50 rounds of 100, about five seconds, and stops as soon as loading ends.
        // When the limit is reached it carries on anyway, so a slow load cannot hang the run.
        for (int i = 0; i < 50 && wizard->isLoading(); ++i)
            shots::settle(100);
        // These are toggles, so they count on neither type being chosen beforehand. They come
        // before the button presses because the choice belongs to the first step.
        wizard->toggleStoreType(1);
        wizard->toggleStoreType(2);
        // One press per step: wizardAt(0) stays on the store types, while wizardAt(3) presses
        // three times to reach the tables.
        for (int i = 0; i < step; ++i)
            wizard->pressMain();
        shots::settle(900);
    };
}

// A hand-made theme record for the detail screen. The picture addresses are built from the API
// base at call time, so they point at whichever server the app is using.
Json demoTheme()
{
    const std::string base = app::ApiService::baseUrl().toStdString() + "/demo-themes/classic";
    // Braced key and value pairs become a JSON object, while lists are spelled with Json::array.
    // That keeps the single tablet picture a one-element array.
    return Json{{"name", "Classic Standard"},
                {"slug", "classic"},
                {"theme_mode", "standard"},
                {"marketplace_categories", Json{{"id", 1}, {"name", "คาเฟ่"}}},
                {"image_url", base + "-1.png"},
                {"gallery_urls", Json{{"mobile", Json::array({base + "-1.png", base + "-2.png", base + "-3.png"})},
                                      {"ipad", Json::array({base + "-tablet-1.png"})}}}};
}

// Taps the first widget with this object name. If there is none the tap is skipped, but the wait
// still runs.
void tapFirst(QWidget *root, const char *objectName)
{
    if (auto *target = root->findChild<QWidget *>(QLatin1String(objectName)))
        shots::tap(target);
    shots::settle(600);
}

// The builders below are shared between shots, and each call signs in and creates a new screen, so
// window sizes can vary without shared state.
const shots::ShotRegistrar onboardingShots([] {
    const QString folder = QStringLiteral("onboarding");
    const auto wizard = [] { return shots::signedInAppWith([] { return new app::OnboardingWizardScreen(kDemoStore); }); };
    const auto themes = [] { return shots::signedInAppWith([] { return new app::ThemeSelectionScreen; }); };
    const auto catalogue = [] { return shots::signedInAppWith([] { return new app::MarketplaceScreen; }); };
    const auto detail = [] {
        return shots::signedInAppWith([] {
            const Json theme = demoTheme();
            // Indexing a const JSON object requires the key to exist, so demoTheme() must keep
            // "image_url".
            return new app::ThemeDetailScreen(theme, QString::fromStdString(theme["image_url"].get<std::string>()));
        });
    };
    return QList<Shot>{
        {QStringLiteral("wizard_store_types"), QSize(1280, 720), wizard, wizardAt(0), 1500, folder},
        {QStringLiteral("wizard_store_types_420"), QSize(420, 800), wizard, wizardAt(0), 1500, folder},
        {QStringLiteral("wizard_products"), QSize(1280, 720), wizard, wizardAt(1), 1500, folder},
        {QStringLiteral("wizard_banners"), QSize(1280, 720), wizard, wizardAt(2), 1500, folder},
        {QStringLiteral("wizard_tables"), QSize(1280, 720), wizard, wizardAt(3), 1500, folder},
        {QStringLiteral("theme_selection"), QSize(1280, 720), themes, {}, 1500, folder},
        {QStringLiteral("theme_confirm"), QSize(1280, 720), themes, [](QWidget *root) {
             // Picks the third theme card, index 2, so at least three cards must be present. With
             // fewer, the shot shows the plain selection page.
             const auto cards = root->findChildren<QWidget *>(QStringLiteral("ThemeCard"));
             if (cards.size() > 2)
                 shots::tap(cards[2]);
             shots::settle(900);
         }, 1500, folder},
        {QStringLiteral("marketplace"), QSize(1280, 720), catalogue, {}, 1500, folder},
        {QStringLiteral("marketplace_filters"), QSize(1280, 720), catalogue,
         [](QWidget *root) { tapFirst(root, "MarketplaceFilter"); }, 1500, folder},
        {QStringLiteral("theme_detail"), QSize(1280, 720), detail, {}, 1500, folder},
        {QStringLiteral("theme_detail_420"), QSize(420, 800), detail, {}, 1500, folder},
    };
});

} // namespace

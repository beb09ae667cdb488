/*
 * Runs Qt Test cases, without a GUI, on the rules behind a till's store settings, checkout
 * options, staff access, tables, discounts and banners. The cases share the PreferencesStore
 * singleton, which is pointed at a temporary file and emptied before each case and each data row,
 * so no case may lean on what another stored. The checkout cases follow a server reply through
 * applyRemotePosOptions into the options object, the device's preference keys and the cached brand
 * copy, and read those places back. Other cases mainly hand literal values to a function or a form
 * and compare the label, link or request body that comes out.
 */
#include "app/core/preferences_store.h"
#include "app/pos/pos_pricing.h"
#include "app/store/banner_rules.h"
#include "app/store/brand_settings.h"
#include "app/store/discount_rules.h"
#include "app/store/pos_options_rules.h"
#include "app/store/staff_rules.h"
#include "app/store/store_settings_rules.h"
#include "app/store/table_rules.h"
#include "tests/support/held_store_settings.h"
#include "tests/support/json_metatype.h"
#include "tests/support/test_main.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace app::store;
using app::BrandSettings;
using app::PreferencesStore;

namespace {
const QString kBrand = QStringLiteral("b1");
const QString kShop = QStringLiteral("https://shop.test");

// Returns the keys in the object's own iteration order. The lists compared against it are not
// alphabetical ("name", "phone", "promptpay_number", "address"), so those checks pass only while
// Json keeps insertion order; a Json that sorts its keys would fail them.
QStringList keysOf(const Json &object)
{
    QStringList keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys << QString::fromStdString(it.key());
    return keys;
}
} // namespace

// Qt Test runs the private slots in the order they are declared, and calls a slot named with
// "_data" first to build the rows for the slot of the same name. QFETCH looks a column up by name
// and type, so a column and its fetch have to change together. The temporary directory lives as
// long as the test object and is removed with it.
class TestStoreRules : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;

private slots:
    // Qt Test calls this before each test function and again before each data row, so a rate or
    // mode stored by one row is gone when the next one starts.
    void init()
    {
        // The path comes first so that clear() acts on the temporary file and not on whatever file
        // the singleton pointed at before.
        PreferencesStore::instance().setFilePath(_dir.filePath(QStringLiteral("prefs.json")));
        PreferencesStore::instance().clear();
    }

    // ---- store settings ----
    void branchToggle_data()
    {
        // A head office code or a blank one turns into "00001" when the store becomes a branch,
        // while a real branch code such as "00012" is kept.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("asBranch");
        QTest::newRow("head office code") << "00000" << "00001";
        QTest::newRow("blank") << "  " << "00001";
        QTest::newRow("typed code stays") << "00012" << "00012";
    }
    void branchToggle()
    {
        QFETCH(QString, typed);
        QFETCH(QString, asBranch);
        StoreSettingsForm form;
        // The code is set on the form directly, before either choice, so chooseBranch() has to
        // decide from the text alone whether to keep it.
        form.branchNumber = typed;
        form.chooseBranch();
        QVERIFY(!form.headOffice);
        QCOMPARE(form.branchNumber, asBranch);
        // Going back to the head office overwrites the typed code: "00012" becomes "00000" and is
        // not kept for a later switch.
        form.chooseHeadOffice();
        QVERIFY(form.headOffice);
        QCOMPARE(form.branchNumber, QStringLiteral("00000"));
    }

    // Reads two records into a form, then checks the body built from it. The second form is reused
    // below, so its empty branch number is what later turns into "00001".
    void storeFormReadsAndSends()
    {
        // " HEAD " has spaces and capitals, so the branch type must be trimmed and compared
        // without regard to case. No number is given, and the head office code is filled in.
        const Json head{{"name", "ร้าน"}, {"config", {{"branch_type", " HEAD "}}}};
        StoreSettingsForm form = StoreSettingsForm::fromRecord(head);
        QVERIFY(form.headOffice);
        QCOMPARE(form.branchNumber, QStringLiteral("00000"));
        // tax_id is present twice and the one inside config wins, "2" over "1". The address is
        // missing from config, so the top-level one is used.
        const Json branch{{"tax_id", "1"}, {"address", "top"}, {"config", {{"branch_type", "branch"}, {"tax_id", "2"}}}};
        form = StoreSettingsForm::fromRecord(branch);
        QVERIFY(!form.headOffice);
        QCOMPARE(form.branchNumber, QString());
        QCOMPARE(form.taxId, QStringLiteral("2"));
        QCOMPARE(form.address, QStringLiteral("top"));
        // A name of the wrong type is refused with invalid_argument instead of being turned into
        // the text "5".
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, StoreSettingsForm::fromRecord(Json{{"name", 5}}));

        // A blank branch code is sent as "00001"; the head office always as "00000".
        form.name = QStringLiteral(" ร้าน ");
        Json body = form.body();
        // The order is checked as well as the names, since keysOf() lists keys in the order body()
        // added them.
        QCOMPARE(keysOf(body), (QStringList{"name", "phone", "promptpay_number", "address", "company_name", "tax_id",
                                            "branch_type", "branch_number"}));
        QCOMPARE(body["name"], Json("ร้าน"));
        QCOMPARE(body["branch_number"], Json("00001"));
        // The flag is set directly, without chooseHeadOffice(), so the form still holds "00077"
        // and body() itself has to put "00000" in its place.
        form.headOffice = true;
        form.branchNumber = QStringLiteral("00077");
        QCOMPARE(form.body()["branch_number"], Json("00000"));
        // Unsaved changes compare untrimmed.
        StoreSettingsForm saved = form;
        // Both names trim to the same text and would give the same body, yet the extra space has
        // to make the forms unequal.
        form.name += QLatin1Char(' ');
        QVERIFY(!(form == saved));
    }

    // ---- checkout options ----
    void freshDeviceOptions()
    {
        // Nothing is stored at this point, so these are the defaults a device starts with.
        PosOptions options = loadLocalPosOptions(kBrand);
        QVERIFY(options.showProductImages && options.showProductNames && options.showBarcodeProducts);
        QVERIFY(options.autoPrintNewOrder && options.showReceiptLogo && options.voiceEnabled && options.soundEnabled);
        QCOMPARE(options.tableQrMode, QStringLiteral("rotating"));
        QCOMPARE(options.productSize, QStringLiteral("normal"));
        QCOMPARE(options.receiptCopies, 1);
        QCOMPARE(options.vatRate, 0.0);
        QCOMPARE(options.vatMode, QStringLiteral("included"));
        // Loading without a tax id must not store the default rate: the key stays absent, which is
        // not the same as a stored 0.
        QVERIFY(!PreferencesStore::instance().getDouble(BrandSettings::vatRateKey(kBrand)));

        // With a tax id in the cached record: VAT on at 7, and 7 stored.
        BrandSettings::replaceCachedCopy(kBrand, Json{{"config", {{"tax_id", "0105551234567"}}}});
        // The options are loaded a second time because the tax id is looked up in the cached copy
        // during the load; the object loaded earlier does not change by itself.
        options = loadLocalPosOptions(kBrand);
        QVERIFY(options.hasTaxId);
        QCOMPARE(options.vatRate, 7.0);
        QCOMPARE(PreferencesStore::instance().getDouble(BrandSettings::vatRateKey(kBrand)), std::optional<double>(7.0));
    }

    // Each row gives one raw VAT value with the rate expected without a tax id and with one.
    // Values above 100 come down to 100. Text that is no number, a negative and a missing value
    // give 0, which a tax id raises to 7.
    void remoteVat_data()
    {
        QTest::addColumn<Json>("vat");
        QTest::addColumn<double>("plain");
        QTest::addColumn<double>("withTaxId");
        // The rates are written 0.0 and 7.0 because a data row keeps the type of each literal, and
        // Qt Test stops on a value whose type differs from its column's.
        QTest::newRow("text") << Json("abc") << 0.0 << 7.0;
        QTest::newRow("too high") << Json(150) << 100.0 << 100.0;
        QTest::newRow("negative") << Json(-5) << 0.0 << 7.0;
        QTest::newRow("missing") << Json() << 0.0 << 7.0;
        QTest::newRow("numeric text") << Json("7.5") << 7.5 << 7.5;
    }
    void remoteVat()
    {
        QFETCH(Json, vat);
        QFETCH(double, plain);
        QFETCH(double, withTaxId);
        // A null row leaves "vat" out of the config altogether, so "missing" tests an absent key
        // and not a null one.
        Json config = Json::object();
        if (!vat.is_null())
            config["vat"] = vat;
        PosOptions options;
        // The phone number makes this reply count as a store's settings even when config is empty;
        // without such a field the "missing" row would be refused as a failed answer. This call
        // nests the record under "brand", while the next one passes it bare, so both shapes are
        // covered.
        applyRemotePosOptions(options, Json{{"brand", {{"phone", "02"}, {"config", config}}}}, kBrand);
        QCOMPARE(options.vatRate, plain);
        // The fallback of -1 keeps an absent key from passing as the expected 0.
        QCOMPARE(PreferencesStore::instance().getDouble(BrandSettings::vatRateKey(kBrand)).value_or(-1), plain);
        QCOMPARE(PreferencesStore::instance().getDouble(BrandSettings::vatRateKey(kBrand)), std::optional<double>(plain));
        PosOptions taxed;
        // This call writes to the same preference key, so the stored plain rate has to be checked
        // before it. In the rows where the first call stored 0, the tax id must still give 7.
        applyRemotePosOptions(taxed, Json{{"tax_id", "123"}, {"config", config}}, kBrand);
        QCOMPARE(taxed.vatRate, withTaxId);
    }

    // Checks how strictly switches are read from a reply, and that an unknown QR mode does not
    // replace the local one.
    void remoteSwitchesAndQrMode()
    {
        PosOptions options;
        // The mode is set both in the preferences and in the options object, since the reply could
        // overwrite either; both are checked at the end.
        PreferencesStore::instance().setString(PosOptionKeys::tableQrMode(kBrand), QStringLiteral("static"));
        options.tableQrMode = QStringLiteral("static");
        // The text "true" and the number 1 both count as off, because only a JSON true turns a
        // switch on. auto_print_new_order is left out to show that an absent switch writes
        // nothing.
        const Json reply{{"config",
                          {{"pos_show_product_images", "true"},
                           {"pos_show_product_names", 1},
                           {"show_receipt_logo", true},
                           {"table_qr_mode", "weird"}}}};
        applyRemotePosOptions(options, reply, kBrand);
        auto &prefs = PreferencesStore::instance();
        QCOMPARE(prefs.getBool(PosOptionKeys::showProductImages(kBrand)), std::optional<bool>(false));
        QCOMPARE(prefs.getBool(PosOptionKeys::showProductNames(kBrand)), std::optional<bool>(false));
        QCOMPARE(prefs.getBool(PosOptionKeys::showReceiptLogo(kBrand)), std::optional<bool>(true));
        QVERIFY(!prefs.getBool(PosOptionKeys::autoPrint(kBrand))); // absent: untouched
        // An unknown mode leaves the local one.
        QCOMPARE(options.tableQrMode, QStringLiteral("static"));
        QCOMPARE(prefs.getString(PosOptionKeys::tableQrMode(kBrand)), std::optional<QString>(QStringLiteral("static")));
    }

    // A reply that holds no store's settings (a "brand" there but no map or an empty one, a reply that is no
    // map, an empty one, or one with only a reply's envelope) is a failed answer: read as the whole store's
    // settings, its empty configuration wrote VAT 0, "included" and the fallback QR mode over the device's.
    void aReplyWithoutTheStoresSettingsChangesNothing_data()
    {
        QTest::addColumn<Json>("reply");
        // Each value is placed under "brand" beside a success flag, so the refusal has to come
        // from the brand's content and not from the flag.
        for (const auto &[name, brand] : QList<std::pair<const char *, Json>>{{"null", Json()},
                                                                           {"a text", Json("none")},
                                                                           {"a list", Json::array()},
                                                                           {"a number", Json(1)},
                                                                           {"an empty map", Json::object()}})
            QTest::addRow("brand %s", name) << Json{{"success", true}, {"brand", brand}};
        // The list wraps a record that would carry a VAT of 0, and the reply must be refused
        // because it is a list, without looking inside it.
        QTest::newRow("a list for a reply") << Json::array({Json{{"config", {{"vat", 0}}}}});
        QTest::newRow("an empty map for a reply") << Json::object();
        QTest::newRow("success alone") << Json{{"success", true}};
        QTest::newRow("a refusal at HTTP 200") << Json{{"success", false}, {"message", "not found"}, {"code", "NO_STORE"}};
        for (const bool owner : {true, false})
            QTest::addRow("the owner flag alone, %s", owner ? "true" : "false")
                << Json{{"success", true}, {"isOwner", owner}};
        QTest::newRow("an error at HTTP 200") << Json{{"error", "ไม่พบร้านค้า"}};
        QTest::newRow("brand holding the owner flag") << Json{{"success", true}, {"brand", {{"isOwner", true}}}};
        // This error has a "name" just as a store does, which is why a name alone, bare or under
        // "brand", is not enough to count as settings.
        QTest::newRow("a token library's error") << Json{{"name", "TokenExpiredError"}, {"message", "jwt expired"}};
        QTest::newRow("a name alone") << Json{{"name", "X"}};
        QTest::newRow("brand holding a name alone") << Json{{"success", true}, {"brand", {{"name", "X"}}}};
        QTest::newRow("brand with an empty config") << Json{{"success", true}, {"brand", {{"config", Json::object()}}}};
    }
    void aReplyWithoutTheStoresSettingsChangesNothing()
    {
        QFETCH(Json, reply);
        auto &prefs = PreferencesStore::instance();
        // The held values, 10, "excluded" and "static", all differ from the defaults of 0,
        // "included" and "rotating". A reply wrongly taken as empty settings would therefore show
        // up in the checks below.
        const Json kept{{"name", "ร้าน A"}, {"promptpay_number", "0812345678"}, {"config", {{"vat", 10}}}};
        testing::holdStoreSettings(kBrand, kept, testing::HeldOptions{10, "excluded", "static"});
        PosOptions options = loadLocalPosOptions(kBrand);
        const Json shown = options.syncBody();
        // The write count is taken after the options are loaded, because loading can itself store
        // a VAT rate. From here on even rewriting the same values would fail the check.
        const quint64 writes = prefs.fileWrites();

        // A false result tells the caller that the reply was not taken. The comparisons after it
        // cover the screen's options, the file, the device keys and the cached copy in turn.
        QVERIFY(!applyRemotePosOptions(options, reply, kBrand));
        QCOMPARE(options.syncBody(), shown);
        QCOMPARE(prefs.fileWrites(), writes);
        QCOMPARE(prefs.getDouble(BrandSettings::vatRateKey(kBrand)), std::optional<double>(10.0));
        QCOMPARE(prefs.getString(PosOptionKeys::vatMode(kBrand)), std::optional<QString>(QStringLiteral("excluded")));
        QCOMPARE(BrandSettings::readCachedCopy(kBrand), std::optional<Json>(kept));
        // No mode is returned at all, not even the device's "static", so a caller can tell a
        // failed answer from settings that leave the mode out.
        QCOMPARE(tableQrModeOfReply(reply, kBrand), std::nullopt);
    }

    // A reply that holds the store's settings is taken, into the options, this device's keys and the kept
    // copy; what it leaves out of the VAT and the table QR mode is the till's (the kept copy's, else this
    // device's), and the defaults only where neither ever held one. The sync body, what one change on the
    // screen sends, carries it.
    void aReplyWithTheStoresSettingsIsTaken_data()
    {
        QTest::addColumn<Json>("kept");   // the kept copy; null: none
        QTest::addColumn<bool>("device"); // this device's options hold 10%, excluded, "static"
        QTest::addColumn<Json>("reply");
        QTest::addColumn<double>("rate");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("qrMode");
        // The mode sits at the top level here and the VAT fields inside config; the rows that
        // change settings send them in the same places.
        const Json kept{
            {"name", "ร้าน A"}, {"table_qr_mode", "static"}, {"config", {{"vat", 10}, {"vat_mode", "excluded"}}}};
        // Name and phone are enough to count as a store's settings, yet they say nothing about VAT
        // or QR mode, so the last three rows test where those come from.
        const Json store{{"name", "ร้าน A"}, {"phone", "02"}};
        Json to7 = store;
        to7["table_qr_mode"] = "rotating";
        to7["config"] = Json{{"vat", 7}, {"vat_mode", "included"}};
        // Both the copy and the device hold 10%, "excluded" and "static", so all three expected
        // values can only come from the reply.
        QTest::newRow("changed to 7% included")
            << kept << true << Json{{"success", true}, {"brand", to7}} << 7.0 << "included"
            << "rotating";
        Json to10 = store;
        to10["table_qr_mode"] = "static";
        to10["config"] = Json{{"vat", 10}, {"vat_mode", "excluded"}};
        QTest::newRow("changed to 10% excluded") << Json() << false << Json{{"brand", to10}} << 10.0 << "excluded"
                                                 << "static";
        // The device holds nothing, so 10%, "excluded" and "static" have to come from the kept
        // copy. The next row swaps the two: no copy, and the values on the device.
        QTest::newRow("none of them, held in the copy") << kept << false << Json{{"brand", store}} << 10.0 << "excluded"
                                                        << "static";
        QTest::newRow("none of them, held on the device")
            << Json() << true << Json{{"brand", store}} << 10.0 << "excluded"
            << "static";
        QTest::newRow("none of them, a new store") << Json() << false << Json{{"brand", store}} << 0.0 << "included"
                                                   << "rotating";
    }
    void aReplyWithTheStoresSettingsIsTaken()
    {
        QFETCH(Json, kept);
        QFETCH(bool, device);
        QFETCH(Json, reply);
        QFETCH(double, rate);
        QFETCH(QString, mode);
        QFETCH(QString, qrMode);
        auto &prefs = PreferencesStore::instance();
        // Sets up the copy and the device's options independently, which lets a row hold either
        // one, both or neither.
        testing::holdStoreSettings(
            kBrand, kept, device ? std::optional<testing::HeldOptions>({10, "excluded", "static"}) : std::nullopt);
        // The table screen reads the reply before the options take it.
        QCOMPARE(tableQrModeOfReply(reply, kBrand), std::optional<QString>(qrMode));
        PosOptions options = loadLocalPosOptions(kBrand);
        QVERIFY(applyRemotePosOptions(options, reply, kBrand));
        QCOMPARE(options.vatRate, rate);
        QCOMPARE(options.vatMode, mode);
        QCOMPARE(options.tableQrMode, qrMode);
        const Json body = options.syncBody();
        // The reply has been applied by now, so a body sent for some unrelated change repeats the
        // store's rate and modes instead of sending older ones back.
        QCOMPARE(body["vat"], Json(rate));
        QCOMPARE(body["vat_mode"], Json(mode.toStdString()));
        QCOMPARE(body["table_qr_mode"], Json(qrMode.toStdString()));
        QCOMPARE(prefs.getDouble(BrandSettings::vatRateKey(kBrand)), std::optional<double>(rate));
        QCOMPARE(prefs.getString(PosOptionKeys::vatMode(kBrand)), std::optional<QString>(mode));
        // The kept copy, which the till prices with, agrees.
        const Json copy = BrandSettings::cachedCopyOrEmpty(kBrand);
        QCOMPARE(BrandSettings::storeName(copy), QStringLiteral("ร้าน A"));
        QCOMPARE(app::pos::vatRate(copy, QString()), rate);
        QCOMPARE(app::pos::vatMode(copy), mode);
        // In the new store row no mode was ever held, so the copy may have none; the fallback is
        // the same "rotating" that the options use.
        QCOMPARE(BrandSettings::tableQrMode(copy).value_or(QStringLiteral("rotating")), qrMode);
    }

    // Fixes the names and the order of the keys in the sync body, and checks the number of receipt
    // copies shown.
    void syncBodyKeys()
    {
        PosOptions options;
        options.vatRate = 7;
        const Json body = options.syncBody();
        QCOMPARE(keysOf(body), (QStringList{"pos_show_product_images", "pos_show_product_names",
                                            "pos_show_barcode_products", "auto_print_new_order", "show_receipt_logo",
                                            "notification_voice_enabled", "notification_sound_enabled",
                                            "notification_sound", "pos_product_size", "table_qr_mode", "vat",
                                            "vat_mode"}));
        // A whole rate still has to go out as a decimal, 7.0 and not 7. The check on the dumped
        // text is needed because Json compares 7 and 7.0 as equal.
        QVERIFY(body["vat"].is_number_float());
        QCOMPARE(QString::fromStdString(body.dump()).contains(QStringLiteral("\"vat\":7.0")), true);
        // A first value of 3 is capped at 2. The second value is used when the first is absent,
        // and 1 when neither is set.
        QCOMPARE(shownReceiptCopies(3, std::nullopt), 2);
        QCOMPARE(shownReceiptCopies(std::nullopt, 2), 2);
        QCOMPARE(shownReceiptCopies(std::nullopt, std::nullopt), 1);
    }

    // Each row gives a chosen sound and an optional uploaded name, then the label to show and the
    // file name for push. A sound without a push file of its own falls back to "level_up.caf".
    void soundNames_data()
    {
        QTest::addColumn<QString>("sound");
        QTest::addColumn<QString>("uploaded");
        QTest::addColumn<QString>("readable");
        QTest::addColumn<QString>("push");
        QTest::newRow("none") << QString() << QString() << "Level Up" << "level_up.caf";
        QTest::newRow("builtin") << "kestrel-works-notification-bell-sound-1-376885.mp3" << QString() << "Bell"
                                 << "bell.caf";
        QTest::newRow("notification.mp3") << "notification.mp3" << QString() << "notification" << "notification.caf";
        // A Windows path with backslashes must be recognised as an upload, so the label is the
        // generic Thai text for an uploaded sound and not "order_b1".
        QTest::newRow("upload path") << "C:\\Users\\x\\Documents\\notification_sounds\\order_b1.wav" << QString()
                                     << "เสียงอัปโหลด" << "level_up.caf";
        // The folder and the extension are dropped first, then the name is cut to 12 characters,
        // "Morning-chim", and three dots are added.
        QTest::newRow("long name") << "/sounds/Morning-chime-long-version.mp3" << QString() << "Morning-chim..."
                                   << "level_up.caf";
        // Here the label comes from the uploaded name without its extension. The push name is
        // worked out from the chosen sound alone, so it takes the fallback.
        QTest::newRow("web loaded") << "web_loaded" << "ding.m4a" << "ding" << "level_up.caf";
        QTest::newRow("web loaded unnamed") << "web_loaded" << QString() << "เสียงอัปโหลด" << "level_up.caf";
    }
    void soundNames()
    {
        QFETCH(QString, sound);
        QFETCH(QString, uploaded);
        QFETCH(QString, readable);
        QFETCH(QString, push);
        // A null QString in a row stands for "no value" and becomes nullopt, which keeps it apart
        // from an empty text.
        const std::optional<QString> chosen = sound.isNull() ? std::nullopt : std::optional<QString>(sound);
        const std::optional<QString> name = uploaded.isNull() ? std::nullopt : std::optional<QString>(uploaded);
        QCOMPARE(readableSoundName(chosen, name), readable);
        QCOMPARE(pushSoundName(chosen), push);
    }

    // The uploaded file is named after the brand and keeps only the extension of the original,
    // with ".mp3" when there is none.
    void uploadedSoundFileIsPlain()
    {
        QCOMPARE(uploadedSoundFileName(kBrand, QStringLiteral("chime")), QStringLiteral("order_b1.mp3"));
        QCOMPARE(uploadedSoundFileName(kBrand, QStringLiteral("a.wav")), QStringLiteral("order_b1.wav"));
        // The brand id becomes part of a file name, so slashes and ".." in it must not survive, or
        // the name could point outside its folder. "a.wav" has neither, so the check rests on the
        // brand alone.
        const QString escaped = uploadedSoundFileName(QStringLiteral("../../etc"), QStringLiteral("a.wav"));
        QVERIFY(!escaped.contains(QLatin1Char('/')) && !escaped.contains(QStringLiteral("..")));
    }

    // ---- staff ----
    void staffAccess_data()
    {
        QTest::addColumn<Json>("member");
        QTest::addColumn<QString>("brand");
        QTest::addColumn<bool>("active");
        // The joined status is trimmed and read in any case, and it grants access although the
        // stored brand is "x" and the invitation names "b1".
        QTest::newRow("JOINED") << Json{{"status", "  JOINED "}, {"brand_id", "x"}, {"invited_brand_id", "b1"}} << "b1"
                                << true;
        QTest::newRow("flag") << Json{{"has_store_access", true}} << "" << true;
        // The brand matches, but a pending invitation to that same brand means the person has not
        // joined yet. The next row has the same brand without an invitation and is active.
        QTest::newRow("invited here") << Json{{"status", "pending"}, {"brand_id", "b1"}, {"invited_brand_id", "b1"}}
                                      << "b1" << false;
        QTest::newRow("member here") << Json{{"brand_id", "b1"}} << "b1" << true;
        // Two empty brands are equal as text, and this row makes sure that such a match does not
        // grant access.
        QTest::newRow("no stored brand") << Json{{"brand_id", ""}} << "" << false;
        // A brand id may arrive as a number; 7 is compared as the text "7".
        QTest::newRow("numeric brand") << Json{{"brand_id", 7}} << "7" << true;
    }
    void staffAccess()
    {
        QFETCH(Json, member);
        QFETCH(QString, brand);
        QFETCH(bool, active);
        QCOMPARE(hasStoreAccess(member, brand), active);
    }

    void staffLabelsAndStatus()
    {
        // The invitation's role comes before the member's own, so "chef" wins over "cashier" and
        // gives the label for the kitchen. A role without a label of its own, such as "owner"
        // here, gets the general word for staff.
        QCOMPARE(staffRoleLabel(staffRoleOf(Json{{"role", "cashier"}, {"invitation", {{"role", "chef"}}}})),
                 QStringLiteral("ครัว"));
        QCOMPARE(staffRoleLabel(QStringLiteral("owner")), QStringLiteral("พนักงาน"));
        // An action counts as done when the status is below 300 and "success" is a real true: 299
        // passes, 300 does not, and the text "true" is refused even at 200.
        QVERIFY(staffActionDone(299, Json{{"success", true}}));
        QVERIFY(!staffActionDone(300, Json{{"success", true}}));
        QVERIFY(!staffActionDone(200, Json{{"success", "true"}}));
    }

    // ---- tables ----
    void passcodeForm()
    {
        // Four characters from A to Z and 0 to 9 allow up to 36^4 = 1,679,616 codes, so 50 draws
        // seldom repeat. Asking for more than 40 different ones leaves room for chance, yet fails
        // a generator that is stuck on a few values.
        static const QRegularExpression form(QStringLiteral("^[A-Z0-9]{4}$"));
        QSet<QString> seen;
        for (int i = 0; i < 50; ++i) {
            const QString code = generateTablePasscode();
            QVERIFY2(form.match(code).hasMatch(), qPrintable(code));
            seen.insert(code);
        }
        QVERIFY(seen.size() > 40);
        const Json created = tableSaveBody(QStringLiteral(" T-9 "), std::nullopt);
        QCOMPARE(keysOf(created), (QStringList{"label", "access_token"}));
        QCOMPARE(created["label"], Json("T-9"));
        // For an existing table the passcode key is still sent, as null, and the id is added last
        // with its number type kept.
        const Json renamed = tableSaveBody(QStringLiteral("T-10"), Json{{"id", 42}, {"label", "T-9"}});
        QCOMPARE(keysOf(renamed), (QStringList{"label", "access_token", "id"}));
        QVERIFY(renamed["access_token"].is_null());
        QCOMPARE(renamed["id"], Json(42));
    }

    // The search ignores case and looks for the text anywhere in the label. The table without a
    // label is found by an empty search, but not by "v".
    void tableSearch()
    {
        const std::vector<Json> tables{Json{{"label", "T-1"}}, Json{{"label", "VIP"}}, Json{{"id", 3}}};
        QCOMPARE(filterTables(tables, QStringLiteral("t-1")).size(), size_t(1));
        QCOMPARE(filterTables(tables, QString()).size(), size_t(3));
        QCOMPARE(filterTables(tables, QStringLiteral("v")).size(), size_t(1));
    }

    void qrModeOfReply()
    {
        const Json withoutMode{{"brand", {{"name", "x"}, {"phone", "02"}}}};
        // Nothing is stored on the device yet, so the default comes out. The same reply is read
        // again at the end, once "static" is stored, and must then give the device's mode.
        QCOMPARE(tableQrModeOfReply(withoutMode, kBrand), std::optional<QString>(QStringLiteral("rotating")));
        PreferencesStore::instance().setString(PosOptionKeys::tableQrMode(kBrand), QStringLiteral("static"));
        QCOMPARE(tableQrModeOfReply(Json{{"brand", {{"table_qr_mode", "rotating"}}}}, kBrand),
                 std::optional<QString>(QStringLiteral("rotating")));
        // The mode may also arrive as "qr_mode" inside config, and it still comes before the
        // device's "static".
        QCOMPARE(tableQrModeOfReply(Json{{"config", {{"qr_mode", "rotating"}}}}, kBrand),
                 std::optional<QString>(QStringLiteral("rotating")));
        // An unknown mode gives no answer at all, unlike a missing one, which falls back to the
        // device's.
        QCOMPARE(tableQrModeOfReply(Json{{"table_qr_mode", "odd"}}, kBrand), std::nullopt);
        QCOMPARE(tableQrModeOfReply(withoutMode, kBrand), std::optional<QString>(QStringLiteral("static")));
    }

    void nfcPayloads()
    {
        // The passcode follows the id directly, "42" and "AB12" giving "42AB12", with no
        // separator. The brand comes from the table, as the screen's is empty here.
        QCOMPARE(tableNfcPayload(Json{{"id", 42}, {"access_token", "AB12"}, {"brand_id", "b1"}}, QString(), kShop),
                 QStringLiteral("https://shop.test/shop/b1/table/42AB12"));
        // No passcode: the custom scheme with the encoded label only.
        QCOMPARE(tableNfcPayload(Json{{"id", "t 1"}, {"label", "โต๊ะ 1"}}, kBrand, kShop),
                 QStringLiteral("plattera://table/t%201?label=%E0%B9%82%E0%B8%95%E0%B9%8A%E0%B8%B0+1"));
        // Without a label the query is empty, but its question mark stays.
        QCOMPARE(tableNfcPayload(Json{{"id", 7}}, kBrand, kShop), QStringLiteral("plattera://table/7?"));
        // The screen's brand when the table has none; no brand at all gives the custom scheme.
        QCOMPARE(tableNfcPayload(Json{{"id", 7}, {"access_token", "ZZ"}}, kBrand, kShop),
                 QStringLiteral("https://shop.test/shop/b1/table/7ZZ"));
        QCOMPARE(tableNfcPayload(Json{{"id", 7}, {"access_token", "ZZ"}}, QString(), kShop),
                 QStringLiteral("plattera://table/7?token=ZZ"));
        // A table from `brand.id`, and parts that could bend the link are encoded.
        QCOMPARE(tableNfcPayload(Json{{"id", "a/b"}, {"access_token", "Q?"}, {"brand", {{"id", "b 2"}}}}, kBrand, kShop),
                 QStringLiteral("https://shop.test/shop/b%202/table/a%2FbQ%3F"));
    }

    void uniqueTokensAndCount()
    {
        // Tokens are trimmed before they are compared, and case counts, so "a" is kept beside "A".
        // Blank entries and the word "null" in any case are dropped, as is a JSON null, and the
        // first occurrence sets the order.
        QCOMPARE(uniqueTokens(QStringList{"A", "A", " a ", "null", ""}), (QStringList{"A", "a"}));
        QCOMPARE(uniqueTokens(Json::array({"X", nullptr, " NULL ", "Y", "X"})), (QStringList{"X", "Y"}));
        // The count is held between 1 and 50, so 0 gives 1 and 75 gives 50. Text that is no number
        // gives the second argument, and Thai digits are read like ordinary ones, ๑๒ as 12.
        QCOMPARE(clampedTokenCount(QStringLiteral("0"), 4), 1);
        QCOMPARE(clampedTokenCount(QStringLiteral("75"), 4), 50);
        QCOMPARE(clampedTokenCount(QStringLiteral("ab"), 4), 4);
        QCOMPARE(clampedTokenCount(QStringLiteral("๑๒"), 4), 12);
        // An empty token adds nothing, so the link ends with the table id.
        QCOMPARE(tableOrderUrl(kShop, QStringLiteral(" b1 "), QStringLiteral("42"), QString()),
                 QStringLiteral("https://shop.test/shop/b1/table/42"));
        QCOMPARE(keysOf(generateTokensBody(QStringLiteral(" 42 "), QStringLiteral("T"), 3)),
                 (QStringList{"action", "id", "label", "count"}));
    }

    // ---- discounts ----
    void discountLabels_data()
    {
        // Dates are shown with the last two digits of the Buddhist year, which is the Gregorian
        // year plus 543: 2025 gives 2568, shown as 68, and 2026 gives 69.
        QTest::addColumn<Json>("rule");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("dates");
        QTest::newRow("percent") << Json{{"type", "percentage"}, {"value", 10}} << "10%" << "สิ้นสุด: ตลอดไป";
        QTest::newRow("text value") << Json{{"type", "fixed"}, {"value", "12.5"}, {"end_date", "2025-12-31T12:00:00"}}
                                    << "฿12.50" << "สิ้นสุด: 31/12/68";
        // With only a start date the label says when the discount starts. Without a usable date,
        // as in the next row, it says that the discount never ends.
        QTest::newRow("rounded") << Json{{"type", "fixed"}, {"value", 33.333}, {"start_date", "2025-03-05T09:00:00"}}
                                 << "฿33.33" << "เริ่ม: 05/03/68";
        // An amount that cannot be read counts as 0 and is shown as "฿0", without the two decimals
        // of other baht amounts. The missing type is treated as baht.
        QTest::newRow("unparsable") << Json{{"value", "x"}, {"start_date", "nope"}, {"end_date", " "}} << "฿0"
                                    << "สิ้นสุด: ตลอดไป";
        QTest::newRow("both") << Json{{"type", "percentage"}, {"start_date", "2025-03-05T09:00:00"},
                                      {"end_date", "2026-01-01T00:00:00"}}
                              << "0%" << "05/03/68 - 01/01/69";
    }
    void discountLabels()
    {
        QFETCH(Json, rule);
        QFETCH(QString, amount);
        QFETCH(QString, dates);
        QCOMPARE(discountAmountText(rule), amount);
        QCOMPARE(discountDateRangeLabel(rule), dates);
    }

    void discountFilter()
    {
        // The plain text in the list is not a rule and is dropped, which leaves two of the three
        // entries.
        const std::vector<Json> rules = discountMaps(Json::array(
            {Json{{"name", "Coffee"}, {"type", "percentage"}, {"value", 10}, {"apply_to", "all"}},
             Json{{"name", "Cake"}, {"type", "fixed"}, {"value", 110}}, Json("not a rule")}));
        QCOMPARE(rules.size(), size_t(2));
        // The search text is trimmed and matched without regard to case, and it also looks at the
        // type, not just the name.
        QCOMPARE(filterDiscounts(rules, QStringLiteral("  PERCENTAGE "), QStringLiteral("all")).size(), size_t(1));
        // "10" is found anywhere within the amount, so it matches both 10 and 110.
        QCOMPARE(filterDiscounts(rules, QStringLiteral("10"), QStringLiteral("all")).size(), size_t(2));
        // Cake has no apply_to and is listed under "specific", while "store" finds the rule whose
        // apply_to is "all".
        QCOMPARE(filterDiscounts(rules, QString(), QStringLiteral("specific")).front()["name"], Json("Cake"));
        QCOMPARE(filterDiscounts(rules, QString(), QStringLiteral("store")).front()["name"], Json("Coffee"));
        QCOMPARE(discountIdOf(Json{{"name", "no id"}}), std::nullopt);
    }

    // Takes one draft from empty to a complete request body, then changes its scope to see what
    // the body leaves out.
    void discountBody()
    {
        DiscountDraft draft;
        QVERIFY(!draft.hasUnsavedChanges());
        draft.name = QStringLiteral(" ลดล้างสต็อก ");
        draft.valueText = QStringLiteral("10");
        draft.start = QDateTime(QDate(2025, 3, 5), QTime(9, 5));
        draft.scope = QStringLiteral("specific");
        // Toggling p1 twice takes it out again, so p2 is the only product left in the body.
        draft.toggleProduct(QStringLiteral("p1"));
        draft.toggleProduct(QStringLiteral("p2"));
        draft.toggleProduct(QStringLiteral("p1"));
        QVERIFY(draft.validate().ok());
        Json body = draft.createBody();
        QCOMPARE(keysOf(body), (QStringList{"name", "type", "value", "apply_to", "apply_normal", "apply_special",
                                            "apply_jumbo", "start_date", "end_date", "product_ids"}));
        // The typed "10" must be sent as the decimal 10.0. The dumped text is searched because a
        // comparison of Json values would accept 10 as well.
        QCOMPARE(QString::fromStdString(body.dump()).contains(QStringLiteral("\"value\":10.0")), true);
        QCOMPARE(body["start_date"], Json("2025-03-05T09:05:00.000"));
        QVERIFY(body["end_date"].is_null());
        QCOMPARE(body["product_ids"], Json::array({"p2"}));
        // This format shows the full Gregorian year, unlike the short Buddhist year in the
        // discount list.
        QCOMPARE(formatDiscountDateTime(draft.start), QStringLiteral("05/03/2025 09:05"));
        QCOMPARE(formatDiscountDateTime(std::nullopt), QStringLiteral("วว/ดด/ปปปป --:--"));
        // Back to the whole store: no products are sent, yet the form still counts as changed.
        draft.scope = QStringLiteral("all");
        QCOMPARE(draft.createBody()["product_ids"], Json::array());
        DiscountDraft spaced;
        // A single space already counts as a change, so the draft is compared before any trimming.
        spaced.name = QStringLiteral(" ");
        QVERIFY(spaced.hasUnsavedChanges());
    }

    // A percentage may be 0 to 100 with 100 itself allowed, while a baht amount such as 500 has no
    // such ceiling. 1e999 is too large for a double and "1,000" is not read as a thousand, so both
    // are refused.
    void discountValueChecks_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("valid");
        QTest::newRow("percent 100") << "percentage" << "100" << true;
        QTest::newRow("percent 150") << "percentage" << "150" << false;
        QTest::newRow("percent negative") << "percentage" << "-1" << false;
        QTest::newRow("baht negative") << "fixed" << "-5" << false;
        QTest::newRow("baht 500") << "fixed" << "500" << true;
        QTest::newRow("huge exponent") << "fixed" << "1e999" << false;
        QTest::newRow("thousands separator") << "fixed" << "1,000" << false;
        QTest::newRow("letters") << "fixed" << "abc" << false;
    }
    void discountValueChecks()
    {
        QFETCH(QString, type);
        QFETCH(QString, value);
        QFETCH(bool, valid);
        DiscountDraft draft;
        draft.name = QStringLiteral("x");
        draft.type = type;
        draft.valueText = value;
        const DiscountDraft::Errors errors = draft.validate();
        QCOMPARE(errors.ok(), valid);
        if (!valid)
            QVERIFY(!errors.value.isEmpty());
        // The value is valid here and the name is left empty, so the message asking for input
        // belongs to the name alone.
        DiscountDraft blank;
        blank.valueText = QStringLiteral("1");
        QCOMPARE(blank.validate().name, QStringLiteral("กรุณาระบุ"));
    }

    // ---- banners ----
    void bannerGrid()
    {
        // The third column starts at exactly 900. Three cards of 292 take 876 of that width, which
        // leaves 24 for spacing.
        QCOMPARE(bannerColumns(899), 2);
        QCOMPARE(bannerColumns(900), 3);
        QCOMPARE(bannerCardWidth(900), 292.0);
        // The three banners are on, off and without a flag. The count line counts the explicit
        // true, giving 1 of 3, while bannerIsActive() takes a missing flag as on.
        const Json three = Json::array({Json{{"is_active", true}}, Json{{"is_active", false}}, Json::object()});
        QCOMPARE(bannerCountLine(three), QStringLiteral("เปิดใช้งาน 1 จาก 3 รูป"));
        QVERIFY(bannerIsActive(three[2]));
        // A bare file name is joined to the base address with a slash, a full address is only
        // trimmed, and a blank one gives no image.
        QCOMPARE(bannerImageUrl(Json("promo.jpg"), QStringLiteral("https://img")),
                 std::optional<QString>(QStringLiteral("https://img/promo.jpg")));
        QCOMPARE(bannerImageUrl(Json(" https://x/y.png "), QStringLiteral("https://img")),
                 std::optional<QString>(QStringLiteral("https://x/y.png")));
        QCOMPARE(bannerImageUrl(Json(" "), QStringLiteral("https://img")), std::nullopt);
    }

    // Compares the body of a new banner, which has no id and gets a default title and a sort order
    // of 0, with that of one loaded from a record.
    void bannerBodies()
    {
        BannerDraft fresh;
        fresh.imageName = QStringLiteral("up.jpg");
        Json body = fresh.body();
        QCOMPARE(keysOf(body), (QStringList{"image_name", "title", "link_url", "sort_order", "is_active"}));
        QCOMPARE(body["title"], Json("โปรโมชันหน้าร้าน"));
        QCOMPARE(body["sort_order"], Json(0));
        BannerDraft edited = BannerDraft::fromBanner(
            Json{{"id", 9}, {"image_name", "a.jpg"}, {"title", ""}, {"link_url", "l"}, {"sort_order", 3}});
        edited.active = false;
        body = edited.body();
        // The id is sent only for an existing banner and comes after the other keys.
        QCOMPARE(keysOf(body).last(), QStringLiteral("id"));
        QCOMPARE(body["id"], Json(9));
        QCOMPARE(body["sort_order"], Json(3));
        // Sort order is kept as typed text and turned into a number when the body is built. "body"
        // was made before this line, so it still holds 3 and the inactive flag set earlier.
        edited.sortOrder = QStringLiteral(" ๑๒ "); // typed on a Thai keyboard layout
        QCOMPARE(edited.body()["sort_order"], Json(12));
        QCOMPARE(body["is_active"], Json(false));
        QCOMPARE(uploadedImageName(Json{{"image_name", "b.jpg"}}), QStringLiteral("b.jpg"));
        QCOMPARE(uploadedImageName(Json::object()), QString());
    }
};

// The class with Q_OBJECT is defined in this .cpp, so the generated .moc has to be included below
// it; without that include the class's meta-object code would be missing and the test would not
// link.
PLATTERA_TEST_GUILESS_MAIN(TestStoreRules)
#include "tst_store_rules.moc"

/*
 * Checks how a store's settings are read out of JSON, which server replies are accepted as
 * settings, how an accepted record is completed and kept, and how edits are merged into the kept
 * copy. The readers are pure lookups with an order of fallbacks. The other steps meet in the
 * preferences store, where a cached copy and a few single values are filed under the store's id.
 * That store is one process-wide object, so it is pointed at a temporary file and cleared before a
 * test runs.
 */
#include "app/core/json_text.h"
#include "app/core/preferences_store.h"
#include "app/pos/pos_pricing.h"
#include "app/store/brand_settings.h"
#include "tests/support/held_store_settings.h"
#include "tests/support/json_metatype.h"
#include "tests/support/test_main.h"

#include <QTemporaryDir>
#include <QtTest>

using app::BrandSettings;
using app::PreferencesStore;

namespace {
// The cached copies and preference keys below are all filed under this one id, so it is the
// clearing in init() that keeps one test's writes out of the next.
const QString kBrand = QStringLiteral("b-1");
}

// Qt Test runs the private slots as tests and pairs a slot with the `_data` slot of the same name,
// running it once per row. The temporary directory is a member, so it outlives all the tests that
// write to it.
class TestBrandSettings : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;

private slots:
    // Qt Test calls this before each test function and again before each data row, so a row such
    // as "never held: a new store" really starts with nothing kept.
    void init()
    {
        // The path is set before the clear, so that the clear falls on the temporary file and not
        // on the file the store pointed to before.
        PreferencesStore::instance().setFilePath(_dir.filePath(QStringLiteral("prefs.json")));
        PreferencesStore::instance().clear();
    }

    void readersFallThroughInOrder()
    {
        // The same setting is given different values in competing places, so a result tells which
        // place was read: a tax id of 111 came from the top level, 222 from `config`.
        const Json full{{"name", "ร้าน A"},
                        {"brand_name", "old"},
                        {"tax_id", " 111 "},
                        {"address", "top"},
                        {"table_qr_mode", "static"},
                        {"promptpay_number", " 0812345678 "},
                        {"config",
                         {{"tax_id", "222"},
                          {"company_name", "บริษัท"},
                          {"branch_type", " Branch "},
                          {"address", "config"},
                          {"phone", "02"},
                          {"vat", "150"},
                          {"vat_mode", "excluded"},
                          {"qr_mode", "rotating"}}}};
        QCOMPARE(BrandSettings::storeNameForReceipt(full), QStringLiteral("ร้าน A"));
        // The two tax id readers differ in order: the till's takes the top-level " 111 " and trims
        // it, the receipt's prefers the 222 in `config`.
        QCOMPARE(BrandSettings::taxIdForPos(full), QStringLiteral("111"));
        QCOMPARE(BrandSettings::taxIdForReceipt(full, kBrand), QStringLiteral("222"));
        QCOMPARE(BrandSettings::companyName(full), QStringLiteral("บริษัท"));
        QVERIFY(!BrandSettings::isHeadOffice(full));
        // The record has no branch number, so it follows from the branch type: "00001" for a
        // branch, and "00000" for the head office further down.
        QCOMPARE(BrandSettings::branchNumber(full), QStringLiteral("00001"));
        QCOMPARE(BrandSettings::address(full), QStringLiteral("top"));
        QCOMPARE(BrandSettings::phone(full), QStringLiteral("02"));
        QCOMPARE(BrandSettings::promptPayNumber(full), QStringLiteral("0812345678"));
        // The rate arrives as the text "150"; it is read as a number and held to the upper limit
        // of 100.
        QCOMPARE(BrandSettings::vatRate(full), 100.0);
        QCOMPARE(BrandSettings::vatMode(full), QStringLiteral("excluded"));
        // The top-level `table_qr_mode` wins over the "rotating" in `config`.
        QCOMPARE(BrandSettings::tableQrMode(full), std::optional<QString>(QStringLiteral("static")));

        // A `config` that is a list or text counts as none.
        const Json bare{{"brand_name", "เก่า"}, {"tax_id", "333"}, {"config", "[1]"}, {"branch_type", "HEAD"}};
        QCOMPARE(BrandSettings::storeNameForReceipt(bare), QStringLiteral("เก่า"));
        // With no usable `config`, the rate depends on the tax id: this record has 333 and gets 7,
        // while the empty record below has none and gets 0.
        QCOMPARE(BrandSettings::vatRate(bare), 7.0);
        QCOMPARE(BrandSettings::vatMode(bare), QStringLiteral("included"));
        QVERIFY(BrandSettings::isHeadOffice(bare));
        QCOMPARE(BrandSettings::branchNumber(bare), QStringLiteral("00000"));
        QCOMPARE(BrandSettings::tableQrMode(bare), std::nullopt);
        QCOMPARE(BrandSettings::storeNameForReceipt(Json::object()), QStringLiteral("ร้านค้า"));
        QCOMPARE(BrandSettings::vatRate(Json::object()), 0.0);

        // A record without a tax id falls back on the one in the preferences, which comes back
        // trimmed.
        PreferencesStore::instance().setString(BrandSettings::taxIdKey(kBrand), QStringLiteral(" 444 "));
        QCOMPARE(BrandSettings::taxIdForReceipt(Json::object(), kBrand), QStringLiteral("444"));
    }

    void cachedCopy()
    {
        QCOMPARE(BrandSettings::readCachedCopy(kBrand), std::nullopt);
        // The stored text is valid JSON but a list, not an object, so it reads as no copy at all.
        PreferencesStore::instance().setString(BrandSettings::cacheKey(kBrand), QStringLiteral("[1,2]"));
        QCOMPARE(BrandSettings::readCachedCopy(kBrand), std::nullopt);
        BrandSettings::replaceCachedCopy(kBrand, Json{{"name", "ร้าน"}});
        QCOMPARE(BrandSettings::readCachedCopy(kBrand), std::optional<Json>(Json{{"name", "ร้าน"}}));
    }

    // A reply is the store's settings only when it holds the record's own keys: its `brand`, else the
    // whole reply. A reply's envelope, whichever reply-level keys it has, an error, and a record that holds
    // a name and nothing else of the store's are a failed read; taken as the record, they priced the till
    // at VAT 7% included and wiped the kept name and PromptPay id.
    void fromReply_data()
    {
        QTest::addColumn<Json>("reply");
        QTest::addColumn<Json>("record"); // null: no record
        const Json store{{"name", "ร้าน A"},
                         {"promptpay_number", "0812345678"},
                         {"config", {{"vat", 10}, {"vat_mode", "excluded"}}}};
        // Only the inner object becomes the record; `success` and `isOwner` beside it are dropped.
        // With the keys at the top, the next row, the whole reply is the record, `success`
        // included.
        QTest::newRow("brand") << Json{{"success", true}, {"brand", store}, {"isOwner", true}} << store;
        QTest::newRow("keys at the top") << Json{{"success", true}, {"tax_id", "0105"}}
                                         << Json{{"success", true}, {"tax_id", "0105"}};
        // A rate of 0 is a value and makes a record; the null rate further down does not.
        QTest::newRow("a config with a value")
            << Json{{"brand", {{"config", {{"vat", 0}}}}}} << Json{{"config", {{"vat", 0}}}};
        QTest::newRow("a QR mode alone") << Json{{"table_qr_mode", "static"}} << Json{{"table_qr_mode", "static"}};
        QTest::newRow("a message beside a brand") << Json{{"message", "ok"}, {"brand", store}} << store;
        QTest::newRow("error false beside a brand") << Json{{"error", false}, {"brand", store}} << store;

        QTest::newRow("a token library's error")
            << Json{{"name", "TokenExpiredError"}, {"message", "jwt expired"}} << Json();
        QTest::newRow("a name alone") << Json{{"name", "X"}} << Json();
        QTest::newRow("brand holding a name alone") << Json{{"success", true}, {"brand", {{"name", "X"}}}} << Json();
        QTest::newRow("brand with an empty config")
            << Json{{"brand", {{"name", "X"}, {"config", Json::object()}}}} << Json();
        QTest::newRow("a config of nulls") << Json{{"brand", {{"config", {{"vat", nullptr}}}}}} << Json();
        // An error text refuses the reply even with a full brand beside it, whereas the `error` of
        // false above does not.
        QTest::newRow("an error beside a brand") << Json{{"error", "jwt expired"}, {"brand", store}} << Json();
        // A message is tolerated beside a `brand`, but refuses a reply whose keys are at the top,
        // where the reply itself would have to be the record.
        QTest::newRow("a message beside keys at the top")
            << Json{{"message", "jwt expired"}, {"tax_id", "0105"}} << Json();

        for (const bool owner : {true, false})
            QTest::addRow("isOwner %s", owner ? "true" : "false") << Json{{"success", true}, {"isOwner", owner}} << Json();
        for (const char *key : {"success", "error", "message", "code", "isOwner", "requestId"})
            QTest::addRow("%s alone", key) << Json{{key, "x"}} << Json();
        QTest::newRow("error at 200") << Json{{"error", "ไม่พบร้านค้า"}} << Json();
        QTest::newRow("error object") << Json{{"success", false}, {"error", {{"code", "NO_STORE"}}}} << Json();
        QTest::newRow("brand holds an envelope") << Json{{"brand", {{"isOwner", true}, {"id", "b-1"}}}} << Json();
        QTest::newRow("brand empty, keys at the top") << Json{{"brand", Json::object()}, {"name", "x"}} << Json();
        QTest::newRow("brand a list") << Json{{"brand", Json::array()}} << Json();
        QTest::newRow("keys all null") << Json{{"brand", {{"name", nullptr}, {"config", nullptr}}}} << Json();
        // A `config` of text does not make a record here, though takeRecord() does read the values
        // in such a text, as a later test shows.
        QTest::newRow("config a text") << Json{{"config", "{\"vat\":10}"}, {"brand_id", "b-1"}} << Json();
        QTest::newRow("empty") << Json::object() << Json();
        // A discarded value is what the JSON parser returns for a body it cannot parse when
        // exceptions are off.
        QTest::newRow("no JSON") << Json(Json::value_t::discarded) << Json();
        QTest::newRow("a text") << Json("<html>") << Json();
    }
    void fromReply()
    {
        QFETCH(Json, reply);
        QFETCH(Json, record);
        // A JSON null in the record column stands for "no record" and is turned into an empty
        // optional for the comparison.
        QCOMPARE(BrandSettings::fromReply(reply), record.is_null() ? std::nullopt : std::optional<Json>(record));
    }

    // Every key of the store's own makes a record, alone or beside a name; a name needs one of them.
    void eachRecordKeyMakesARecord_data()
    {
        QTest::addColumn<QString>("key");
        for (const char *key :
             {"brand_name", "phone", "promptpay_number", "address", "company_name", "tax_id", "branch_type",
              "branch_number", "logo_url", "table_qr_mode", "show_receipt_logo", "showReceiptLogo"})
            QTest::newRow(key) << QString::fromLatin1(key);
    }
    void eachRecordKeyMakesARecord()
    {
        QFETCH(QString, key);
        const std::string name = key.toStdString();
        // The key is tried alone with a text and beside a name with false: neither the type of the
        // value nor its being false matters. Both records are sent inside `brand` and as the whole
        // reply.
        for (const Json &record : {Json{{name, "x"}}, Json{{"name", "ร้าน A"}, {name, false}}}) {
            QCOMPARE(BrandSettings::fromReply(Json{{"brand", record}}), std::optional<Json>(record));
            QCOMPARE(BrandSettings::fromReply(record), std::optional<Json>(record));
        }
        // A null counts as a missing key, which leaves a name alone, and that is no record.
        QCOMPARE(BrandSettings::fromReply(Json{{"brand", {{"name", "ร้าน A"}, {name, nullptr}}}}), std::nullopt);
    }

    // What a good reply leaves out of the VAT rate, the VAT mode and the table QR mode is the one the till
    // holds: the kept copy's, else this device's checkout options. Filled with the defaults, a reply of the
    // store's name and phone alone priced the till at 7% included over the store's 10% excluded.
    void aReplyLeavingOutTheVatKeepsTheHeldOne_data()
    {
        QTest::addColumn<Json>("kept");   // the kept copy; null: none
        QTest::addColumn<bool>("device"); // this device's options hold 5%, included, "rotating"
        QTest::addColumn<Json>("record");
        QTest::addColumn<double>("rate");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("qrMode"); // empty: none
        // The copy holds 10, excluded and "static", the device 5, included and "rotating", so the
        // expected values show which of the two was used.
        const Json kept{{"name", "ร้าน A"},
                        {"tax_id", "0105"},
                        {"table_qr_mode", "static"},
                        {"config", {{"vat", 10}, {"vat_mode", "excluded"}}}};
        // The tax id matters here: without it the rate for a store with nothing held would fall to
        // 0 instead of 7.
        const Json bare{{"name", "ร้าน B"}, {"phone", "02"}, {"tax_id", "0105"}};
        QTest::newRow("held in the copy") << kept << true << bare << 10.0 << "excluded"
                                          << "static";
        // The kept `config` may itself be JSON text; its values are still found, and `qr_mode`
        // inside it serves when the copy has no `table_qr_mode`.
        QTest::newRow("held in a copy of text")
            << Json{{"config", "{\"vat\":10,\"vat_mode\":\"excluded\",\"qr_mode\":\"static\"}"}} << false << bare
            << 10.0 << "excluded"
            << "static";
        QTest::newRow("held on the device only") << Json() << true << bare << 5.0 << "included"
                                                 << "rotating";
        QTest::newRow("never held: a new store") << Json() << false << bare << 7.0 << "included"
                                                 << "";
        Json changed = bare;
        changed["config"] = Json{{"vat", 7}, {"vat_mode", "included"}, {"qr_mode", "rotating"}};
        QTest::newRow("a reply that has them") << kept << true << changed << 7.0 << "included"
                                               << "rotating";
        // The gaps are filled value by value: the rate of 8 comes from the reply's text, while the
        // mode and the QR mode it lacks come from the kept copy.
        changed["config"] = "{\"vat\":8}";
        QTest::newRow("a reply's config of text") << kept << false << changed << 8.0 << "excluded"
                                                  << "static";
    }
    void aReplyLeavingOutTheVatKeepsTheHeldOne()
    {
        QFETCH(Json, kept);
        QFETCH(bool, device);
        QFETCH(Json, record);
        QFETCH(double, rate);
        QFETCH(QString, mode);
        QFETCH(QString, qrMode);
        // The held state has to be in place before takeRecord() runs, since that is where the
        // missing values are taken from.
        testing::holdStoreSettings(
            kBrand, kept, device ? std::optional<testing::HeldOptions>({5, "included", "rotating"}) : std::nullopt);
        // takeRecord() both returns the completed record and stores it as the new cached copy, so
        // the till and the copy agree. The name must be the reply's, not the kept one.
        const Json taken = BrandSettings::takeRecord(kBrand, record);
        QCOMPARE(BrandSettings::readCachedCopy(kBrand), std::optional<Json>(taken));
        QCOMPARE(BrandSettings::storeName(taken), app::jsonText(record, "name"));
        QCOMPARE(app::pos::vatRate(taken, QString()), rate);
        QCOMPARE(app::pos::vatMode(taken), mode);
        QCOMPARE(BrandSettings::tableQrMode(taken).value_or(QString()), qrMode);
    }

    void storeDataMerge()
    {
        // The logo and the rate of 5 are absent from what is sent below, so they show whether the
        // merge keeps what it was not given.
        BrandSettings::replaceCachedCopy(kBrand, Json{{"name", "เดิม"}, {"logo_url", "l.png"}, {"config", {{"vat", 5}}}});
        const Json sent{{"name", " ใหม่ "},         {"phone", "02"},          {"promptpay_number", ""},
                        {"address", " ที่อยู่ "},      {"company_name", "บจก."}, {"tax_id", " 0105 "},
                        {"branch_type", "branch"}, {"branch_number", "00001"}};
        BrandSettings::mergeStoreData(kBrand, sent);
        const Json copy = *BrandSettings::readCachedCopy(kBrand);
        QCOMPARE(copy["name"], Json("ใหม่"));
        QCOMPARE(copy["logo_url"], Json("l.png"));
        QCOMPARE(copy["config"]["vat"], Json(5));
        // The branch type and address are sent flat but land inside the copy's `config`, next to
        // the rate already there. Texts are trimmed on the way.
        QCOMPARE(copy["config"]["branch_type"], Json("branch"));
        QCOMPARE(copy["config"]["address"], Json("ที่อยู่"));
        PreferencesStore &prefs = PreferencesStore::instance();
        QCOMPARE(prefs.getString(BrandSettings::taxIdKey(kBrand)), std::optional<QString>(QStringLiteral("0105")));
        // No rate was stored under this key, so the non-empty tax id brings in 7. It is separate
        // from the copy's own rate, which stays 5.
        QCOMPARE(prefs.getDouble(BrandSettings::vatRateKey(kBrand)), std::optional<double>(7.0));
        QCOMPARE(prefs.getString(BrandSettings::addressKey(kBrand)), std::optional<QString>(QStringLiteral("ที่อยู่")));

        // A stored rate of 5 stays; an empty tax id is written as empty and leaves the rate alone.
        prefs.setDouble(BrandSettings::vatRateKey(kBrand), 5);
        Json noTax = sent;
        noTax["tax_id"] = "";
        BrandSettings::mergeStoreData(kBrand, noTax);
        QCOMPARE(prefs.getString(BrandSettings::taxIdKey(kBrand)), std::optional<QString>(QString()));
        QCOMPARE(prefs.getDouble(BrandSettings::vatRateKey(kBrand)), std::optional<double>(5.0));
    }

    void optionsMergeNeedsACopy()
    {
        const Json options{{"vat", 7}, {"vat_mode", "excluded"}};
        // With no cached copy the merge stores nothing, so the options alone never pass for a
        // store's settings.
        BrandSettings::mergeOptions(kBrand, options);
        QCOMPARE(BrandSettings::readCachedCopy(kBrand), std::nullopt);
        // The merge goes key by key: the rate of 0 becomes 7, `vat_mode` is added and
        // `tutorial_pos`, which the options do not mention, survives.
        BrandSettings::replaceCachedCopy(kBrand, Json{{"config", {{"vat", 0}, {"tutorial_pos", true}}}});
        BrandSettings::mergeOptions(kBrand, options);
        QCOMPARE((*BrandSettings::readCachedCopy(kBrand))["config"],
                 (Json{{"vat", 7}, {"tutorial_pos", true}, {"vat_mode", "excluded"}}));
    }
};

// The class has Q_OBJECT and is defined in a .cpp file, so its moc output is included at the end,
// after the class is complete.
PLATTERA_TEST_GUILESS_MAIN(TestBrandSettings)
#include "tst_brand_settings.moc"

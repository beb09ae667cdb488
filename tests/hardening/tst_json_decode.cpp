#include "app/core/json_lookup.h"
#include "engine/json_decode.h"
#include "tests/support/test_main.h"

#include <QtTest>

#include <string>

using jsondecode::DecodeError;

Q_DECLARE_METATYPE(std::string)

namespace {

std::string nested(int depth, const std::string &inside = "1")
{
    return std::string(size_t(depth), '[') + inside + std::string(size_t(depth), ']');
}

// The error's text, or "" when the document decoded.
QString failureOf(const std::string &text, std::size_t maxBytes = jsondecode::kMaxBytes)
{
    try {
        jsondecode::decode(text, maxBytes);
        return QString();
    } catch (const DecodeError &error) {
        return QString::fromUtf8(error.what());
    }
}

} // namespace

class TestJsonDecode : public QObject {
    Q_OBJECT

private slots:
    void documents_data()
    {
        QTest::addColumn<std::string>("text");
        QTest::addColumn<QString>("failure"); // "" when it decodes as the library would

        QTest::newRow("record") << std::string(R"({"id":"o1","qty":2,"price":45.5,"items":[{"a":null,"b":true}]})")
                                << QString();
        QTest::newRow("256 levels") << nested(256) << QString();
        QTest::newRow("257 levels") << nested(257) << "JSON document nested too deeply";
        QTest::newRow("300,000 levels") << nested(300000) << "JSON document nested too deeply";
        QTest::newRow("deep object") << std::string(100000, '{') << "JSON document nested too deeply";
        QTest::newRow("brackets inside text do not count") << "[\"" + std::string(1000, '[') + "\"]" << QString();
        QTest::newRow("escaped quote keeps the text open") << "[\"\\\"" + std::string(1000, '{') + "\"]" << QString();
        QTest::newRow("escaped backslash ends before the quote") << "[\"\\\\\"," + nested(256) + "]"
                                                                 << "JSON document nested too deeply";
        QTest::newRow("stray closers do not hide depth") << "]]]]" + nested(257) << "JSON document nested too deeply";
        QTest::newRow("truncated") << std::string(R"({"a":[1,2)") << "malformed JSON document";
        QTest::newRow("trailing text") << std::string(R"({"a":1} x)") << "malformed JSON document";
        QTest::newRow("empty") << std::string() << "malformed JSON document";
        QTest::newRow("invalid UTF-8") << std::string("[\"\xff\xfe\"]") << "malformed JSON document";
        QTest::newRow("number out of range") << std::string("[1e999]") << "malformed JSON document";
        QTest::newRow("comment") << std::string("{/* x */}") << "malformed JSON document";
        QTest::newRow("Thai text") << std::string(R"({"name":"ชาไทย"})") << QString();
        QTest::newRow("big integers") << std::string("[18446744073709551615,-9223372036854775808,-0,1.5e300]")
                                      << QString();
    }

    void documents()
    {
        QFETCH(std::string, text);
        QFETCH(QString, failure);
        QCOMPARE(failureOf(text), failure);
        const Json lenient = jsondecode::decodeOrDiscarded(text);
        QCOMPARE(lenient.is_discarded(), !failure.isEmpty());
        if (failure.isEmpty())
            QCOMPARE(lenient.dump(), Json::parse(text).dump());
    }

    void sizeLimit()
    {
        const std::string text = R"({"a":"0123456789"})";
        QCOMPARE(failureOf(text, text.size()), QString());
        QCOMPARE(failureOf(text, text.size() - 1), QStringLiteral("JSON document too large"));
        QVERIFY(jsondecode::decodeOrDiscarded(text, 4).is_discarded());
    }

    void depthIsCountedWithoutRecursion()
    {
        QCOMPARE(jsondecode::nestingDepth("[{}, [[]], {\"a\": {\"b\": []}}]"), 4);
        QCOMPARE(jsondecode::nestingDepth("\"[[[\""), 0);
        QCOMPARE(jsondecode::nestingDepth(nested(5000), 10), 11); // stops counting past the limit
    }

    // Members keep their order; a repeated key keeps its first place and takes the last value, as the
    // library does, also in objects large enough to be indexed.
    void membersKeepOrderAndRepeatedKeysTakeTheLastValue()
    {
        for (int members : {3, 16, 17, 500}) {
            std::string text = "{";
            for (int i = 0; i < members; ++i)
                text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
            text += R"("k0":"again","k2":{"x":1,"x":2},"last":[1]})";
            const Json decoded = jsondecode::decode(text);
            QCOMPARE(decoded.dump(), Json::parse(text).dump());
            QCOMPARE(decoded.begin().key(), "k0");
            QCOMPARE(decoded["k0"], "again");
        }
    }

    // Records come out at their own size, nested values and all, and a member added later takes room for
    // one more: a list of 100,000 products is not held twice over in spare room and copies.
    void recordsHoldNoSpareRoom()
    {
        const std::string text =
            R"([{"id":"a","name":"ชาไทย","price":45,"options":[{"name":"หวาน","choices":[1,2]}],"x":null},)"
            R"({"id":"b","name":"กาแฟ","price":50,"options":[],"x":true,"y":1}])";
        const Json decoded = jsondecode::decode(text);
        QCOMPARE(decoded.dump(), Json::parse(text).dump());
        for (const Json &record : decoded)
            QCOMPARE(record.get_ref<const Json::object_t &>().capacity(), record.size());
        const Json &group = decoded[0]["options"][0];
        QCOMPARE(group.get_ref<const Json::object_t &>().capacity(), group.size());

        Json product = decoded[1];
        app::jsonSetMember(product, "local_image_path", "/pictures/b.png");
        QCOMPARE(product.get_ref<const Json::object_t &>().capacity(), product.size());
        app::jsonSetMember(product, "price", 55); // an existing member keeps its place
        QCOMPARE(product.dump(), std::string(R"({"id":"b","name":"กาแฟ","price":55,"options":[],"x":true,"y":1,)"
                                             R"("local_image_path":"/pictures/b.png"})"));
    }

    // The ordered map finds keys one by one: a frame of many members must still decode in linear time.
    // (Quadratic decoding takes minutes here and trips the test's time-out.)
    void manyMembersDecode()
    {
        std::string text = "{";
        for (int i = 0; i < 200000; ++i)
            text += (i ? ",\"m" : "\"m") + std::to_string(i) + "\":0";
        text += "}";
        const Json decoded = jsondecode::decode(text);
        QCOMPARE(decoded.size(), std::size_t(200000));
        QCOMPARE(decoded["m199999"], 0);
    }
};

PLATTERA_TEST_GUILESS_MAIN(TestJsonDecode)
#include "tst_json_decode.moc"

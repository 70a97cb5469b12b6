// Value types that other code and the store rely on: colour tables, output format and aspect
// ratio encodings, output file names, numbers as typed.
#include "document/AspectRatio.h"
#include "shared/ColorHex.h"
#include "shared/Config.h"
#include "shared/ImageStorageFormat.h"
#include "shared/NumberText.h"

#include <QJsonDocument>
#include <QLocale>
#include <QStandardPaths>
#include <QtTest>
#include <cmath>

namespace {
// Parses the text and returns its top-level object; text that fails to parse or holds no object
// yields an empty object, which the decoders see as having no keys.
QJsonValue json(const char* text)
{
    return QJsonDocument::fromJson(text).object();
}
} // namespace

class TestValues : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void colorFromHex_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("expected");
        // Expected for text the parser rejects outright: the empty, lone-hash and five-digit rows.
        const QColor fallback = QColor::fromRgbF(1 / 255.f, 1 / 255.f, 0, 1 / 255.f);
        QTest::newRow("hash six") << "#0e0725" << QColor(0x0e, 0x07, 0x25);
        QTest::newRow("bare six") << "0e0725" << QColor(0x0e, 0x07, 0x25);
        QTest::newRow("lower case") << "ff6100" << QColor(0xff, 0x61, 0x00);
        QTest::newRow("trimmed") << " #ffffff\n" << QColor(255, 255, 255);
        QTest::newRow("three digits") << "abc" << QColor(0xaa, 0xbb, 0xcc);
        // Eight characters put alpha first: 80 is alpha 128, and ff0000 are red, green and blue.
        QTest::newRow("alpha first") << "#80ff0000" << QColor(255, 0, 0, 128);
        // Still eight characters, so alpha comes first; the value read is 0xFF0000, whose top
        // byte, alpha, is 0 and whose next byte is red 255.
        QTest::newRow("0x prefix counts as characters") << "0xFF0000" << QColor(255, 0, 0, 0);
        // Six characters, but the scan ends at g after 0x12345, giving red 0x01, green 0x23 and
        // blue 0x45.
        QTest::newRow("scan stops at non-digit") << "12345g" << QColor(0x01, 0x23, 0x45);
        QTest::newRow("six letters z") << "zzzzzz" << QColor(0, 0, 0);
        QTest::newRow("eight letters z") << "zzzzzzzz" << QColor(0, 0, 0, 0);
        // Eight characters, so alpha comes first; the scan stops at the first space after ff, so
        // only blue is 255 and alpha is 0.
        QTest::newRow("inner spaces kept") << "ff 00 aa" << QColor(0, 0, 255, 0);
        QTest::newRow("empty") << "" << fallback;
        QTest::newRow("lone hash") << "#" << fallback;
        QTest::newRow("five digits") << "12345" << fallback;
    }
    void colorFromHex()
    {
        QFETCH(QString, text);
        QFETCH(QColor, expected);
        const QColor color = ::colorFromHex(text);
        // Compared as packed 8-bit ARGB, so only the channel bytes must match, not how each colour
        // was specified.
        QCOMPARE(color.rgba(), expected.rgba());
    }

    void imageStorageFormatCoding()
    {
        // Stored rows keep these spellings, and alerts these names.
        const struct {
            ImageStorageFormat format;
            const char* stored;
            const char* name;
        } rows[] = {{ImageStorageFormat::png, R"({"png":{}})", "PNG"},
                    {ImageStorageFormat::jpg, R"({"jpg":{}})", "JPEG"},
                    {ImageStorageFormat::webp, R"({"webp":{}})", "WebP"}};
        // Each format is checked three ways: its compact JSON encoding, decoding that JSON back,
        // and its display name.
        for (const auto& row : rows) {
            QCOMPARE(
                QJsonDocument(encodeImageStorageFormat(row.format)).toJson(QJsonDocument::Compact),
                QByteArray(row.stored));
            QCOMPARE(decodeImageStorageFormat(json(row.stored)), row.format);
            QCOMPARE(ImageCodecs::formatName(row.format), QString::fromLatin1(row.name));
        }
        // Unknown members are skipped, not counted.
        QCOMPARE(decodeImageStorageFormat(json(R"({"png":{},"other":1})")), ImageStorageFormat::png);
    }

    void imageStorageFormatDecodeFailures_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        // A key the decoder does not know counts as no key, so the gif row fails with the same
        // message as the empty object.
        const QString keys = QString::fromLatin1(kInvalidNumberOfKeys);
        QTest::newRow("two keys") << R"({"png":{},"jpg":{}})" << keys;
        QTest::newRow("no key") << "{}" << keys;
        QTest::newRow("other key") << R"({"gif":{}})" << keys;
        // A known key whose value is not an object; the empty message means only the error kind is
        // checked.
        QTest::newRow("not an object") << R"({"png":3})" << QString();
    }
    void imageStorageFormatDecodeFailures()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        DecodingError error;
        QVERIFY(!decodeImageStorageFormat(json(text.toUtf8().constData()), &error));
        QCOMPARE(error.kind, DecodingError::TypeMismatch);
        if (!message.isEmpty())
            QCOMPARE(error.debugDescription, message);
    }

    void aspectRatioRoundTripAndText()
    {
        // The round trip covers auto, whole sides and a fractional side.
        for (const AspectRatio& ratio : {AspectRatio(), AspectRatio::custom(4, 3), AspectRatio::custom(1.91, 1)})
            QCOMPARE(AspectRatio::decode(ratio.encode()), ratio);
        QCOMPARE(AspectRatio().text(), QStringLiteral("Auto"));
        QCOMPARE(AspectRatio::custom(16, 9).text(), QStringLiteral("16:9"));
        // Sides are truncated toward zero in the text: 1280.7 gives 1280, 2.9 gives 2 and -0.5
        // gives 0, while a whole negative side keeps its sign.
        QCOMPARE(AspectRatio::custom(1280.7, 720.2).text(), QStringLiteral("1280:720"));
        QCOMPARE(AspectRatio::custom(2.9, -0.5).text(), QStringLiteral("2:0"));
        QCOMPARE(AspectRatio::custom(-3, 2).text(), QStringLiteral("-3:2"));
        // Equality compares the sides themselves, so 16:9 and 32:18 differ although their ratios
        // match.
        QVERIFY(AspectRatio::custom(16, 9) != AspectRatio::custom(32, 18));
        // Zero and negative zero compare equal and must hash alike, or a hash container would keep
        // them as two keys.
        QVERIFY(AspectRatio::custom(0.0, 1) == AspectRatio::custom(-0.0, 1));
        QCOMPARE(qHash(AspectRatio::custom(0.0, 1)), qHash(AspectRatio::custom(-0.0, 1)));
        // NaN sides compare unequal even to themselves, as doubles do.
        QVERIFY(AspectRatio::custom(NAN, 1) != AspectRatio::custom(NAN, 1));
        QVERIFY(AspectRatio() != AspectRatio::custom(1, 1));
    }

    void aspectRatioDecode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("expected"); // text form when ok, error kind otherwise
        QTest::newRow("auto") << R"({"auto":{}})" << true << "Auto";
        QTest::newRow("custom") << R"({"custom":{"w":4,"h":3}})" << true << "4:3";
        QTest::newRow("unknown sibling ignored") << R"({"auto":{},"other":2})" << true << "Auto";
        QTest::newRow("extra side ignored") << R"({"custom":{"w":4,"h":3,"d":1}})" << true << "4:3";
        QTest::newRow("empty") << "{}" << false << "keys";
        QTest::newRow("both") << R"({"auto":{},"custom":{"w":1,"h":1}})" << false << "keys";
        // Key names are matched exactly, so Auto is an unknown key and the object has no key the
        // decoder knows.
        QTest::newRow("case matters") << R"({"Auto":{}})" << false << "keys";
        QTest::newRow("missing h") << R"({"custom":{"w":4}})" << false << "missing";
        QTest::newRow("auto not object") << R"({"auto":3})" << false << "type";
    }
    void aspectRatioDecode()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(QString, expected);
        DecodingError error;
        const auto ratio = AspectRatio::decode(json(text.toUtf8().constData()), &error);
        // The result tests true only when decoding succeeded, and only then is it dereferenced.
        QCOMPARE(bool(ratio), ok);
        if (ok) {
            QCOMPARE(ratio->text(), expected);
        } else if (expected == QLatin1String("keys")) {
            QCOMPARE(error.debugDescription, QString::fromLatin1(kInvalidNumberOfKeys));
        } else if (expected == QLatin1String("missing")) {
            QCOMPARE(error.kind, DecodingError::KeyNotFound);
        } else {
            QCOMPARE(error.kind, DecodingError::TypeMismatch);
        }
    }

    void usableRatios()
    {
        // Auto is not usable; a custom ratio needs two finite, positive sides.
        QVERIFY(AspectRatio::custom(16, 9).isUsable());
        QVERIFY(!AspectRatio().isUsable());
        QVERIFY(!AspectRatio::custom(0, 9).isUsable());
        QVERIFY(!AspectRatio::custom(16, -1).isUsable());
        QVERIFY(!AspectRatio::custom(INFINITY, 1).isUsable());
        QVERIFY(!AspectRatio::custom(1, NAN).isUsable());
        // A stored preset from before the bound is laid out as auto, not as a 6e19-point canvas.
        QVERIFY(AspectRatio::custom(1, 1000).isUsable());
        // A ratio of 1e18 to 1 lies past the bound that 1 to 1000 stays within.
        QVERIFY(!AspectRatio::custom(1e18, 1).isUsable());
    }

    // Typed text is read in the user's locale, else by the C rules, else refused; a group
    // separator where the locale's grouping has none is never dropped to make a number.
    void decimalFromText_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("read");
        QTest::addColumn<double>("value");
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        const QLocale german(QLocale::German, QLocale::Germany);
        // In English the comma only groups thousands, so a comma before one digit is refused
        // rather than read as a decimal comma.
        QTest::newRow("English, comma before one digit") << english << "2,5" << false << 0.0;
        QTest::newRow("English, grouped thousands") << english << "1,000" << true << 1000.0;
        QTest::newRow("English, grouped with a fraction") << english << "1,000.5" << true << 1000.5;
        // Groups after the first must be exactly three digits in English: a group of four or two,
        // an empty group or a trailing separator each refuse the text.
        QTest::newRow("English, group of four") << english << "1,0000" << false << 0.0;
        QTest::newRow("English, groups of two") << english << "12,34,5" << false << 0.0;
        QTest::newRow("English, two commas") << english << "1,,000" << false << 0.0;
        QTest::newRow("English, trailing comma") << english << "1," << false << 0.0;
        QTest::newRow("English, decimal point") << english << "2.5" << true << 2.5;
        QTest::newRow("German, decimal comma") << german << "2,5" << true << 2.5;
        // German takes the point as a group separator, and 2.5 is no valid grouping there, so the
        // C rules read it as 2.5; 1.000 below is valid German grouping and stays 1000.
        QTest::newRow("German, point by the C rules") << german << "2.5" << true << 2.5;
        // With the German decimal comma, 1,250 reads as 1.25, not 1250.
        QTest::newRow("German, comma before three digits") << german << "1,250" << true << 1.25;
        QTest::newRow("German, grouped thousands") << german << "1.000" << true << 1000.0;
        QTest::newRow("German, groups of two") << german << "12,34,5" << false << 0.0;
        QTest::newRow("German, points between digits") << german << "1.2.3" << false << 0.0;
        // The locale's own grouping decides: Indian English groups 12,34,567 in twos before the
        // last three digits.
        QTest::newRow("Indian English, its own grouping")
            << QLocale(QLocale::English, QLocale::India) << "12,34,567" << true << 1234567.0;
        QTest::newRow("French, narrow space grouping")
            << QLocale(QLocale::French, QLocale::France) << "1\u202f000,5" << true << 1000.5;
        QTest::newRow("Turkish, decimal comma")
            << QLocale(QLocale::Turkish, QLocale::Turkey) << "2,5" << true << 2.5;
        // The C locale takes no group separator here, so 1,000 is refused, while its exponent form
        // is accepted.
        QTest::newRow("C, comma is no number") << QLocale::c() << "1,000" << false << 0.0;
        QTest::newRow("C, exponent") << QLocale::c() << "1e3" << true << 1000.0;
        // Surrounding blanks are not trimmed, so a leading space refuses the text.
        QTest::newRow("blank around") << english << " 2" << false << 0.0;
    }
    void decimalFromText() {
        QFETCH(QLocale, locale);
        QFETCH(QString, text);
        QFETCH(bool, read);
        QFETCH(double, value);
        // The default locale is global, so the guard puts back the system locale whenever the
        // function returns, including the early return of a failed comparison, and later rows
        // start unaffected.
        QLocale::setDefault(locale);
        const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale::system()); });
        const std::optional<double> parsed = parseDecimal(text);
        QCOMPARE(parsed.has_value(), read);
        if (read) QCOMPARE(*parsed, value);
    }

    void screenshotPath()
    {
        Config config;
        // With no folder set, the storage location is the user's download folder with a trailing
        // slash.
        QCOMPARE(config.storageLocation(),
                 QStandardPaths::writableLocation(QStandardPaths::DownloadLocation) + u'/');
        // The file name is a fixed prefix, the stamp as given and the format's extension: jpg
        // here, webp and png below.
        config.setStorageLocation(QStringLiteral("/tmp/out"));
        const QString stamp = QStringLiteral("2024-03-05 14.07.09");
        QCOMPARE(config.screenshotPath(ImageStorageFormat::jpg, stamp),
                 QStringLiteral("/tmp/out/Tessarin-2024-03-05 14.07.09.jpg"));
        config.setStorageLocation(QStringLiteral("/tmp/my out/"));
        // One separator whatever the stored folder ends in: old rows kept a trailing "/".
        QCOMPARE(config.screenshotPath(ImageStorageFormat::webp, stamp),
                 QStringLiteral("/tmp/my out/Tessarin-2024-03-05 14.07.09.webp"));
        // The root folder gives a single slash, not two.
        config.setStorageLocation(QStringLiteral("/"));
        QCOMPARE(config.screenshotPath(ImageStorageFormat::png, stamp),
                 QStringLiteral("/Tessarin-2024-03-05 14.07.09.png"));
        // The live timestamp must have the shape of the stamp used above: a four-digit year and
        // date, a space, then the time with dots.
        QVERIFY(QRegularExpression(QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d\.\d\d\.\d\d$)"))
                    .match(currentTimestampString())
                    .hasMatch());
    }

    // A stored folder that is empty or relative would put files into "/" or wherever the
    // process runs: it means the default folder, for the path and for what the settings show.
    void emptyOrRelativeFolderMeansTheDefault_data() {
        QTest::addColumn<QString>("stored");
        QTest::newRow("empty") << QString();
        // Tilde and file-address rows are treated as relative folders; neither is expanded nor
        // converted.
        QTest::newRow("relative") << QStringLiteral("shots");
        QTest::newRow("dot") << QStringLiteral("./shots/");
        QTest::newRow("tilde") << QStringLiteral("~/Pictures");
        QTest::newRow("file address") << QStringLiteral("file:///tmp/out");
    }
    void emptyOrRelativeFolderMeansTheDefault() {
        QFETCH(QString, stored);
        const QString stamp = QStringLiteral("2024-03-05 14.07.09");
        const QString expected =
            joinPath(defaultStorageLocation(), QStringLiteral("Tessarin-2024-03-05 14.07.09.png"));
        // The default must be absolute, or the expected path would itself land in a relative
        // place.
        QVERIFY(expected.startsWith(u'/'));

        // The folder is checked both when set directly and when loaded from a stored row.
        Config set;
        set.setStorageLocation(stored);
        QCOMPARE(set.screenshotPath(ImageStorageFormat::png, stamp), expected);

        Config loaded;
        loaded.loadRow({{QStringLiteral("storageLocation"), stored}});
        // A loaded row also reports the default as its location, not the stored text.
        QCOMPARE(loaded.storageLocation(), defaultStorageLocation());
        QCOMPARE(loaded.screenshotPath(ImageStorageFormat::png, stamp), expected);
    }
};

// No widgets are made here, so a core application without a GUI suffices.
QTEST_GUILESS_MAIN(TestValues)
#include "tst_shared_values.moc"

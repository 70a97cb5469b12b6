/*
 * Builds one canvas's background catalogue from static tables. Each gradient or plain-colour id
 * gets a MyBackground preview, and each catalogue id gets a CustomBackground whose class chooses
 * how it is drawn. Id "0" is shared: its preview is the clear entry, and its background is the
 * process-wide defaultBackground rather than an object the manager owns. The first selection is a
 * separate id-"0" BgView that the manager owns, so setBackgroundView(nullptr) right after
 * construction switches to defaultBackground and emits backgroundViewChanged.
 */
#include "document/BackgroundManager.h"

#include "shared/ColorHex.h"
#include "shared/NamedColors.h"

#include <QCoreApplication>

CustomBackground::CustomBackground(const QString& id, QObject* parent)
    : QObject(parent), m_id(id) {}

void CustomBackground::setId(const QString& value) {
    // Setting the id it already has emits nothing.
    if (m_id == value) return;
    m_id = value;
    Q_EMIT idChanged();
}

namespace {

// Colours are kept as UTF-16 literals so each can be read through a QStringView for colorFromHex.
struct GradientRow {
    const char* id;
    QList<const char16_t*> hex;
};

// The gradient swatches "1" to "22", colours as RRGGBB.
const QList<GradientRow>& gradientRows() {
    // Built once, on first call, and shared by every manager. Ids "23" and "24" are missing here
    // because those backgrounds are pictures.
    static const QList<GradientRow> rows{
        {"1", {u"ff9a9e", u"fad0c4"}},
        {"2", {u"f79d00", u"64f38c"}},
        {"3", {u"d4fc79", u"96e6a1"}},
        {"4", {u"84fab0", u"8fd3f4"}},
        {"5", {u"e0c3fc", u"8ec5fc"}},
        {"6", {u"f12711", u"f5af19"}},
        {"7", {u"6a11cb", u"2575fc"}},
        {"8", {u"00c6fb", u"005bea"}},
        {"9", {u"7028e4", u"e5b2ca"}},
        {"10", {u"ff0844", u"ffb199"}},
        {"11", {u"EFEFBB", u"D4D3DD"}},
        {"12", {u"70e1f5", u"ffd194"}},
        {"13",
         {u"ff0000", u"ff8700", u"ffd300", u"deff0a", u"a1ff0a", u"0aff99", u"0aefff", u"147df5",
          u"580aff", u"be0aff"}},
        {"14", {u"ffbe0b", u"fb5607", u"ff006e", u"8338ec", u"3a86ff"}},
        {"15", {u"edede9", u"d6ccc2", u"f5ebe0", u"e3d5ca", u"d5bdaf"}},
        {"16", {u"7bdff2", u"b2f7ef", u"eff7f6", u"f7d6e0", u"f2b5d4"}},
        {"17", {u"f2f230", u"c2f261", u"91f291", u"61f2c2", u"30f2f2"}},
        {"18", {u"C6FFDD", u"FBD786", u"f7797d"}},
        {"19", {u"ff9ee5", u"e536ab", u"5c03bc", u"0e0725"}},
        {"20", {u"69eacb", u"eaccf8", u"6654f1"}},
        {"21", {u"d8dbe9", u"727a9a"}},
        {"22", {u"ffffff", u"5dc6bf", u"fd9f64", u"ffffff"}},
    };
    return rows;
}

// The plain colours "101" to "112".
const QList<std::pair<const char*, const char*>>& colourRows() {
    // Each name is looked up through NamedColors::byName when the manager is built.
    static const QList<std::pair<const char*, const char*>> rows{
        {"101", "black"}, {"102", "white"},  {"103", "gray"},   {"104", "red"},
        {"105", "pink"},  {"106", "orange"}, {"107", "yellow"}, {"108", "green"},
        {"109", "blue"},  {"110", "cyan"},   {"111", "purple"}, {"112", "brown"},
    };
    return rows;
}

} // namespace

const MyBackground& BackgroundManager::clearGradientPreview() {
    static const MyBackground clear{
        QStringLiteral("0"), {NamedColors::clear()}, MyBackground::Style::linear};
    return clear;
}

CustomBackground* BackgroundManager::defaultBackground() {
    // Lives for the whole process, like the catalogue tables it stands for.
    static CustomBackground* const shared = new BgView(QStringLiteral("0"));
    return shared;
}

const QHash<QString, QString>& BackgroundManager::imageNames() {
    // Only ids "23" and "24" have picture names, and a lookup of any other id finds nothing.
    static const QHash<QString, QString> names{{QStringLiteral("23"), QStringLiteral("bg23")},
                                               {QStringLiteral("24"), QStringLiteral("bg24")}};
    return names;
}

QStringList BackgroundManager::catalogueIds() {
    QStringList ids;
    // Ids 0 to 24 give 25 entries and 101 to 112 give 12, so there are 37 ids in all.
    for (int i = 0; i <= 24; ++i)
        ids << QString::number(i);
    for (int i = 101; i <= 112; ++i)
        ids << QString::number(i);
    return ids;
}

BackgroundManager::BackgroundManager(QObject* parent) : QObject(parent) {
    // Previews cover "0", "1" to "22" and "101" to "112". "23" and "24" get none, so preview("23")
    // gives nullopt.
    m_gradientPreviews.insert(QStringLiteral("0"), clearGradientPreview());
    for (const GradientRow& row : gradientRows()) {
        MyBackground preview{QString::fromLatin1(row.id), {}, MyBackground::Style::linear};
        for (const char16_t* hex : row.hex)
            preview.colors << colorFromHex(QStringView(hex));
        m_gradientPreviews.insert(preview.id, preview);
    }
    for (const auto& [id, name] : colourRows()) {
        const QString key = QString::fromLatin1(id);
        // The plain-colour ids do not overlap the gradient ids, so no insert here replaces a
        // gradient preview.
        m_gradientPreviews.insert(key,
                                  MyBackground{key,
                                               {NamedColors::byName(QString::fromLatin1(name))},
                                               MyBackground::Style::linear});
    }

    // Every catalogue id gets a background. Ids 1 to 21 and 101 to 112 are plain BgViews, and 22
    // to 24 use their own classes. All but "0" are parented to the manager and are deleted with
    // it.
    m_backgrounds.insert(QStringLiteral("0"), defaultBackground());
    for (int i = 1; i <= 21; ++i) {
        const QString id = QString::number(i);
        m_backgrounds.insert(id, new BgView(id, this));
    }
    m_backgrounds.insert(QStringLiteral("22"), new BgView22(QStringLiteral("22"), this));
    m_backgrounds.insert(QStringLiteral("23"), new BgView23(QStringLiteral("23"), this));
    m_backgrounds.insert(QStringLiteral("24"), new BgView24(QStringLiteral("24"), this));
    for (int i = 101; i <= 112; ++i) {
        const QString id = QString::number(i);
        m_backgrounds.insert(id, new BgView(id, this));
    }

    // This starts as a distinct object from defaultBackground(), though both carry id "0".
    m_backgroundView = new BgView(QStringLiteral("0"), this);
}

BackgroundManager::~BackgroundManager() = default;

void BackgroundManager::setBackgroundView(CustomBackground* value) {
    // Null is replaced before the comparison, so a null argument while the default is already
    // selected emits nothing.
    if (!value) value = defaultBackground();
    if (m_backgroundView == value) return;
    m_backgroundView = value;
    Q_EMIT backgroundViewChanged();
}

std::optional<MyBackground> BackgroundManager::preview(const QString& id) const {
    // constFind looks the id up without detaching the shared hash. The caller gets its own copy of
    // the preview.
    const auto it = m_gradientPreviews.constFind(id);
    if (it == m_gradientPreviews.constEnd()) return std::nullopt;
    return *it;
}

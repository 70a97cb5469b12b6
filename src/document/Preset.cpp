/*
 * Stores a canvas-layout preset as one row of the container table named modelName. Each setter
 * goes through assignStored with its column name and the form stored for that column. toRow builds
 * the full row that insert writes. fromRow rebuilds a preset from a row, holding the layout
 * numbers to LayoutLimits. fetchAll reads every row ordered by createdTime and attaches each
 * preset to its rowid, while remove deletes the row and detaches the preset only when the delete
 * succeeds.
 */
#include "document/Preset.h"

#include "document/LayoutLimits.h"
#include "platform/ModelContainer.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QUuid>

namespace {
// An upper-case UUID without braces.
QString newUuidString() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}
} // namespace

// A new, unstored preset gets a fresh id and its creation time in seconds, with milliseconds kept
// as a fraction: 1500 ms gives 1.5.
Preset::Preset(QObject* parent) : PersistentModel(parent), m_id(newUuidString()) {
    setCreatedTime(double(QDateTime::currentMSecsSinceEpoch()) / 1000.0);
}

// Leaves the id empty and the fields at their defaults; fromRow fills them in.
Preset::Preset(Stored, QObject* parent) : PersistentModel(parent) {}

// The column token both names the stored column (#column) and picks the signal (column##Changed).
// For example, setPadding writes column "padding" and emits paddingChanged, passing the value both
// as the member value and as the stored value.
#define PRESET_SETTER(Setter, Type, member, column)                                                \
    void Preset::Setter(Type value) {                                                              \
        assignStored(member, value, modelName, #column, value, &Preset::column##Changed);          \
    }

PRESET_SETTER(setId, const QString&, m_id, id)
PRESET_SETTER(setName, const QString&, m_name, name)
PRESET_SETTER(setPadding, double, m_padding, padding)
PRESET_SETTER(setInset, double, m_inset, inset)
PRESET_SETTER(setInsetRadius, double, m_insetRadius, insetRadius)
PRESET_SETTER(setRadius, double, m_radius, radius)
PRESET_SETTER(setShadowRadius, double, m_shadowRadius, shadowRadius)
PRESET_SETTER(setBackgroundId, const QString&, m_backgroundId, backgroundId)
PRESET_SETTER(setCreatedTime, double, m_createdTime, createdTime)
#undef PRESET_SETTER

namespace {
// The ratio is stored as compact JSON text.
QString encodedRatio(const AspectRatio& ratio) {
    return QString::fromUtf8(QJsonDocument(ratio.encode()).toJson(QJsonDocument::Compact));
}
} // namespace

// The member holds the AspectRatio, while the column holds its JSON text.
void Preset::setAspectRatio(const AspectRatio& value) {
    assignStored(m_aspectRatio, value, modelName, "aspectRatio", encodedRatio(value),
                 &Preset::aspectRatioChanged);
}

QVariantMap Preset::toRow() const {
    return {{QStringLiteral("id"), m_id},
            {QStringLiteral("name"), m_name},
            {QStringLiteral("padding"), m_padding},
            {QStringLiteral("inset"), m_inset},
            {QStringLiteral("insetRadius"), m_insetRadius},
            {QStringLiteral("radius"), m_radius},
            {QStringLiteral("shadowRadius"), m_shadowRadius},
            {QStringLiteral("backgroundId"), m_backgroundId},
            {QStringLiteral("createdTime"), m_createdTime},
            {QStringLiteral("aspectRatio"), encodedRatio(m_aspectRatio)}};
}

Preset* Preset::fromRow(const QVariantMap& row, QObject* parent) {
    auto* preset = new Preset(Stored{}, parent);
    // A missing key gives an invalid QVariant, which is null, so missing and null columns both
    // take the fallback.
    auto text = [&](const char* key, const QString& fallback) {
        const QVariant v = row.value(QString::fromLatin1(key));
        return v.isNull() ? fallback : v.toString();
    };
    auto number = [&](const char* key, double fallback) {
        const QVariant v = row.value(QString::fromLatin1(key));
        return v.isNull() ? fallback : v.toDouble();
    };
    preset->m_id = text("id", QString());
    // The fallback is the name the Stored constructor left in place.
    preset->m_name = text("name", preset->m_name);
    // Held to what the controls allow: a row edited by hand or by another program must not
    // lay the canvas out at sizes no control could set (1e308 padding leaves nothing to see).
    const auto layout = [&](const char* key, LayoutLimits::Range range, double fallback) {
        // For example, padding 1e308 becomes 300, padding -5 becomes 0, and NaN or a missing
        // padding gives 0.
        return range.clampStored(number(key, fallback), fallback);
    };
    preset->m_padding = layout("padding", LayoutLimits::padding, 0);
    preset->m_inset = layout("inset", LayoutLimits::inset, 0);
    preset->m_insetRadius = layout("insetRadius", LayoutLimits::insetRadius, 0);
    preset->m_radius = layout("radius", LayoutLimits::radius, 10);
    preset->m_shadowRadius = layout("shadowRadius", LayoutLimits::shadowRadius, 10);
    preset->m_backgroundId = text("backgroundId", QString());
    // createdTime is not held to any range.
    preset->m_createdTime = number("createdTime", 0);
    const QJsonDocument ratio =
        QJsonDocument::fromJson(row.value(QStringLiteral("aspectRatio")).toString().toUtf8());
    // Unparsable text gives an empty object; whenever decode gives no value, the default
    // AspectRatio is used.
    preset->m_aspectRatio = AspectRatio::decode(ratio.object()).value_or(AspectRatio());
    return preset;
}

// Refuses a null container, a null preset or one already stored; the preset is attached only when
// insertRow returns a row id.
bool Preset::insert(ModelContainer* container, Preset* preset) {
    if (!container || !preset || preset->isStored()) return false;
    const auto rowId = container->insertRow(QString::fromLatin1(modelName), preset->toRow());
    if (!rowId) return false;
    preset->attach(container, *rowId);
    return true;
}

bool Preset::remove(Preset* preset) {
    if (!preset || !preset->isStored()) return false;
    // A failed delete leaves the preset attached and stored.
    const bool removed =
        preset->container()->deleteRow(QString::fromLatin1(modelName), preset->rowId());
    if (removed) preset->detach();
    return removed;
}

// Gives nullopt when there is no container or the fetch fails, and an empty list when the table
// has no rows. Each preset is created under `parent` and attached to the rowid its row carries.
std::optional<QList<Preset*>> Preset::fetchAll(ModelContainer* container, QObject* parent) {
    if (!container) return std::nullopt;
    const auto rows =
        container->fetchRows(QString::fromLatin1(modelName), QStringLiteral("createdTime"), true);
    if (!rows) return std::nullopt;
    QList<Preset*> presets;
    for (const QVariantMap& row : *rows) {
        Preset* preset = fromRow(row, parent);
        preset->attach(container, row.value(QStringLiteral("rowid")).toLongLong());
        presets << preset;
    }
    return presets;
}

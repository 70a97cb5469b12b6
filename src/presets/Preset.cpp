/*
 * A persisted preset of layout values: padding, inset, radii, background and aspect ratio. Each
 * setter ignores an equal value; otherwise it stores the value, writes that one column through
 * under modelName and emits the column's change signal. toRow and fromRow convert to and from a
 * row map, with the ratio held as compact JSON text. insert, remove and fetchAll tie presets to
 * container rows through attach and detach.
 */
#include "presets/Preset.h"

#include "platform/ModelContainer.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QUuid>

namespace {
QString newUuidString() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}
} // namespace

Preset::Preset(QObject* parent) : PersistentModel(parent), m_id(newUuidString()) {
    // Milliseconds become seconds with a fraction: 1500 ms gives 1.5. fetchAll orders rows by this
    // value.
    setCreatedTime(double(QDateTime::currentMSecsSinceEpoch()) / 1000.0);
}

// Leaves the id empty; fromRow fills every field directly afterwards.
Preset::Preset(Stored, QObject* parent) : PersistentModel(parent) {}

#define PRESET_SETTER(Setter, Type, member, column)                                                \
    void Preset::Setter(Type value) {                                                              \
        if (member == value) return;                                                               \
        member = value;                                                                            \
        writeThrough(modelName, #column, value);                                                   \
        Q_EMIT column##Changed();                                                                  \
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
QString encodedRatio(const AspectRatio& ratio) {
    return QString::fromUtf8(QJsonDocument(ratio.encode()).toJson(QJsonDocument::Compact));
}
} // namespace

// Compared as an AspectRatio, but written as its encoded JSON text, the same form toRow uses.
void Preset::setAspectRatio(const AspectRatio& value) {
    if (m_aspectRatio == value) return;
    m_aspectRatio = value;
    writeThrough(modelName, "aspectRatio", encodedRatio(value));
    Q_EMIT aspectRatioChanged();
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

// Fields are assigned directly, not through the setters, so loading writes nothing back and emits
// no signals. A null or missing value takes its fallback: 10 for radius and shadowRadius, 0 for
// the other numbers, and for the name the value left by construction.
Preset* Preset::fromRow(const QVariantMap& row, QObject* parent) {
    auto* preset = new Preset(Stored{}, parent);
    auto text = [&](const char* key, const QString& fallback) {
        const QVariant v = row.value(QString::fromLatin1(key));
        return v.isNull() ? fallback : v.toString();
    };
    auto number = [&](const char* key, double fallback) {
        const QVariant v = row.value(QString::fromLatin1(key));
        return v.isNull() ? fallback : v.toDouble();
    };
    preset->m_id = text("id", QString());
    preset->m_name = text("name", preset->m_name);
    preset->m_padding = number("padding", 0);
    preset->m_inset = number("inset", 0);
    preset->m_insetRadius = number("insetRadius", 0);
    preset->m_radius = number("radius", 10);
    preset->m_shadowRadius = number("shadowRadius", 10);
    preset->m_backgroundId = text("backgroundId", QString());
    preset->m_createdTime = number("createdTime", 0);
    // Missing or malformed text parses to an empty document whose object is empty. If decode
    // rejects that, the ratio becomes the default AspectRatio, which is Auto.
    const QJsonDocument ratio =
        QJsonDocument::fromJson(row.value(QStringLiteral("aspectRatio")).toString().toUtf8());
    preset->m_aspectRatio = AspectRatio::decode(ratio.object()).value_or(AspectRatio());
    return preset;
}

bool Preset::insert(ModelContainer* container, Preset* preset) {
    // An already stored preset is refused, so one preset never gets two rows.
    if (!container || !preset || preset->isStored()) return false;
    const auto rowId = container->insertRow(QString::fromLatin1(modelName), preset->toRow());
    // If the row insert fails, the preset stays unattached.
    if (!rowId) return false;
    preset->attach(container, *rowId);
    return true;
}

bool Preset::remove(Preset* preset) {
    if (!preset || !preset->isStored()) return false;
    const bool removed =
        preset->container()->deleteRow(QString::fromLatin1(modelName), preset->rowId());
    // The preset is detached only when the row was actually deleted. A failed delete leaves it
    // attached.
    if (removed) preset->detach();
    return removed;
}

std::optional<QList<Preset*>> Preset::fetchAll(ModelContainer* container, QObject* parent) {
    if (!container) return std::nullopt;
    const auto rows =
        container->fetchRows(QString::fromLatin1(modelName), QStringLiteral("createdTime"), true);
    // A failed fetch gives nothing, which is not the same as an empty list.
    if (!rows) return std::nullopt;
    QList<Preset*> presets;
    for (const QVariantMap& row : *rows) {
        Preset* preset = fromRow(row, parent);
        // Each preset is attached to the row it came from, using the rowid column of the fetched
        // map.
        preset->attach(container, row.value(QStringLiteral("rowid")).toLongLong());
        presets << preset;
    }
    return presets;
}

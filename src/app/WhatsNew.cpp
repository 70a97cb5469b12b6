/*
 * Parses versions written as one to three dotted numbers, lists the release notes, keeps the
 * versions whose notes were shown in the user defaults, and picks the note to show.
 * WhatsNewEnvironment ties these together: it builds a WhatsNewVersionStore over its defaults on
 * each call and compares the stored list with the running version.
 */
#include "app/WhatsNew.h"

#include "shared/AppServices.h"
#include "app/AutoUpdateManager.h"
#include "platform/UserDefaults.h"

#include <QRegularExpression>

std::optional<WhatsNewVersion> WhatsNewVersion::parse(const QString& text) {
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d{1,6})(?:\\.(\\d{1,6}))?(?:\\.(\\d{1,6}))?$"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch()) return std::nullopt;
    return WhatsNewVersion{match.captured(1).toInt(), match.captured(2).toInt(),
                           match.captured(3).toInt()};
}

QString WhatsNewVersion::text() const {
    return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(patch);
}

QList<WhatsNew> WhatsNewProvider::whatsNew() {
    WhatsNew entry;
    // The literal fits the pattern, so the dereference always finds a value.
    entry.version = *WhatsNewVersion::parse(QStringLiteral("0.0.5"));
    entry.title = QStringLiteral("What's New in Tessarin(v0.0.5 Beta)");
    entry.features = {
        {QStringLiteral("crop.rotate"), QStringLiteral("Cropping Tool"),
         QStringLiteral(
             "Trim and refine your images to achieve the perfect composition and focus.")},
        {QStringLiteral("point.bottomleft.forward.to.point.topright.scurvepath"),
         QStringLiteral("Bézier Curve"),
         QStringLiteral("Create smooth and precise curves by simply dragging the handles.")},
        {QStringLiteral("photo.stack"), QStringLiteral("Presets"),
         QStringLiteral("Apply predefined settings to your images without the need for detailed "
                        "customization every time.")},
        {QStringLiteral("aspectratio"), QStringLiteral("Aspect Ratio Adjustment"),
         QStringLiteral("Easily modify the aspect ratio of your images for perfect framing.")},
        {QStringLiteral("photo.on.rectangle.angled"), QStringLiteral("Image Format Adjustment"),
         QStringLiteral("Choose your preferred output format for images with just one click.")},
    };
    entry.primaryActionTitle = QStringLiteral("Continue");
    entry.secondaryActionTitle = QStringLiteral("See details");
    entry.secondaryActionUrl = AppLinks::whatsNewDetails();
    return {entry};
}

WhatsNewVersionStore::WhatsNewVersionStore(UserDefaults* defaults) : m_defaults(defaults) {}

QList<WhatsNewVersion> WhatsNewVersionStore::presentedVersions() const {
    QList<WhatsNewVersion> versions;
    // Stored as a string list. Entries that do not parse are skipped, not reported.
    const QStringList stored = m_defaults->value(QString::fromLatin1(key)).toStringList();
    for (const QString& text : stored) {
        if (const auto version = WhatsNewVersion::parse(text)) versions.append(*version);
    }
    return versions;
}

bool WhatsNewVersionStore::hasPresented(const WhatsNewVersion& version) const {
    return presentedVersions().contains(version);
}

void WhatsNewVersionStore::save(const WhatsNewVersion& version) {
    // Already presented means no write, so the list holds each version once. The version is
    // appended in its full form, so "1.2" is stored as "1.2.0".
    if (hasPresented(version)) return;
    QStringList stored = m_defaults->value(QString::fromLatin1(key)).toStringList();
    stored.append(version.text());
    m_defaults->setValue(QString::fromLatin1(key), stored);
}

WhatsNewVersion WhatsNewEnvironment::currentApplicationVersion() {
    // A running version that does not parse falls back to a default-constructed version.
    return WhatsNewVersion::parse(Bundle::shortVersion()).value_or(WhatsNewVersion{});
}

WhatsNewEnvironment WhatsNewEnvironment::standard() {
    return {currentApplicationVersion(), UserDefaults::standard(), WhatsNewProvider::whatsNew()};
}

bool WhatsNewEnvironment::isCurrentVersionPresented() const {
    return WhatsNewVersionStore(defaults).hasPresented(currentVersion);
}

void WhatsNewEnvironment::markCurrentVersionPresented() const {
    WhatsNewVersionStore(defaults).save(currentVersion);
}

std::optional<WhatsNew> WhatsNewEnvironment::whatsNewToPresent() const {
    // Nothing is offered once the running version is recorded as presented.
    if (isCurrentVersionPresented()) return std::nullopt;
    std::optional<WhatsNew> best;
    // An entry for the exact running version wins at once. Otherwise the newest entry older than
    // the running version is kept. With a running version of 0.0.7 and entries 0.0.3 and 0.0.5,
    // this gives 0.0.5; an entry of 0.0.9 is never chosen.
    for (const WhatsNew& entry : collection) {
        if (entry.version == currentVersion) return entry;
        if (entry.version < currentVersion && (!best || best->version < entry.version))
            best = entry;
    }
    return best;
}

#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

class UserDefaults;

// A release number major.minor.patch, as the what's-new sheet reads it.
struct WhatsNewVersion {
    int major = 0;
    int minor = 0;
    int patch = 0;

    // "1", "1.2" and "1.2.3" are read; missing parts are 0. Anything else is nullopt.
    static std::optional<WhatsNewVersion> parse(const QString& text);
    QString text() const;
    auto operator<=>(const WhatsNewVersion&) const = default;
};

struct WhatsNewFeature {
    QString symbol; // our symbol icon, drawn in the accent colour
    QString title;
    QString subtitle;
};

struct WhatsNew {
    WhatsNewVersion version;
    QString title;
    QList<WhatsNewFeature> features;
    QString primaryActionTitle;   // dismisses the sheet
    QString secondaryActionTitle; // opens secondaryActionUrl
    QUrl secondaryActionUrl;
};

// The content of the what's-new sheet.
struct WhatsNewProvider {
    static QList<WhatsNew> whatsNew();
};

// The versions whose sheet has been presented, kept in the user defaults.
class WhatsNewVersionStore {
public:
    static constexpr const char* key = "whatsNewPresentedVersions";
    explicit WhatsNewVersionStore(UserDefaults* defaults);

    bool hasPresented(const WhatsNewVersion& version) const;
    void save(const WhatsNewVersion& version);
    QList<WhatsNewVersion> presentedVersions() const;

private:
    UserDefaults* m_defaults;
};

// The sheet's environment: the running version, the store and the collection.
struct WhatsNewEnvironment {
    WhatsNewVersion currentVersion;
    UserDefaults* defaults = nullptr;
    QList<WhatsNew> collection;

    // The running application's environment over the standard user defaults.
    static WhatsNewEnvironment standard();
    static WhatsNewVersion currentApplicationVersion();

    bool isCurrentVersionPresented() const;
    void markCurrentVersionPresented() const;
    // The entry to present for the running version: none once presented; otherwise the
    // entry of exactly this version, else the newest entry not newer than it, so a release
    // without its own entry still greets a new install with the latest notes.
    std::optional<WhatsNew> whatsNewToPresent() const;
};

#pragma once

#include "document/AspectRatio.h"
#include "platform/PersistentModel.h"

#include <QList>
#include <QString>

class ModelContainer;

// A named, saved canvas layout. Two Preset objects are equal only when they are the same
// object: two records with identical fields (id included) are still two presets.
class Preset : public PersistentModel {
    Q_OBJECT
    Q_PROPERTY(QString id READ id WRITE setId NOTIFY idChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(double padding READ padding WRITE setPadding NOTIFY paddingChanged)
    Q_PROPERTY(double inset READ inset WRITE setInset NOTIFY insetChanged)
    Q_PROPERTY(double insetRadius READ insetRadius WRITE setInsetRadius NOTIFY insetRadiusChanged)
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY radiusChanged)
    Q_PROPERTY(
        double shadowRadius READ shadowRadius WRITE setShadowRadius NOTIFY shadowRadiusChanged)
    Q_PROPERTY(
        QString backgroundId READ backgroundId WRITE setBackgroundId NOTIFY backgroundIdChanged)
    Q_PROPERTY(double createdTime READ createdTime WRITE setCreatedTime NOTIFY createdTimeChanged)
public:
    static constexpr const char* modelName = "Preset";

    // A new preset: fresh upper-case UUID, "My Preset", the layout defaults and the current
    // time (with fractions of a second) as createdTime.
    explicit Preset(QObject* parent = nullptr);

    QString id() const { return m_id; }
    QString name() const { return m_name; }
    double padding() const { return m_padding; }
    double inset() const { return m_inset; }
    double insetRadius() const { return m_insetRadius; }
    double radius() const { return m_radius; }
    double shadowRadius() const { return m_shadowRadius; }
    QString backgroundId() const { return m_backgroundId; }
    double createdTime() const { return m_createdTime; }
    AspectRatio aspectRatio() const { return m_aspectRatio; }

    void setId(const QString& value);
    void setName(const QString& value);
    void setPadding(double value);
    void setInset(double value);
    void setInsetRadius(double value);
    void setRadius(double value);
    void setShadowRadius(double value);
    void setBackgroundId(const QString& value);
    void setCreatedTime(double value);
    void setAspectRatio(const AspectRatio& value);

    QVariantMap toRow() const;
    // Builds a preset exactly as stored: createdTime keeps its stored value.
    static Preset* fromRow(const QVariantMap& row, QObject* parent = nullptr);

    // Store operations. insert attaches the preset to a new row; remove deletes the row and
    // detaches the object.
    static bool insert(ModelContainer* container, Preset* preset);
    static bool remove(Preset* preset);
    // All stored presets, newest first. nullopt when the store cannot be read.
    static std::optional<QList<Preset*>> fetchAll(ModelContainer* container,
                                                  QObject* parent = nullptr);

Q_SIGNALS:
    void idChanged();
    void nameChanged();
    void paddingChanged();
    void insetChanged();
    void insetRadiusChanged();
    void radiusChanged();
    void shadowRadiusChanged();
    void backgroundIdChanged();
    void createdTimeChanged();
    void aspectRatioChanged();

private:
    struct Stored {};
    Preset(Stored, QObject* parent);

    QString m_id;
    QString m_name = QStringLiteral("My Preset");
    double m_padding = 0;
    double m_inset = 0;
    double m_insetRadius = 0;
    double m_radius = 10;
    double m_shadowRadius = 10;
    QString m_backgroundId;
    double m_createdTime = 0;
    AspectRatio m_aspectRatio;
};

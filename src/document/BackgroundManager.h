#pragma once

#include <QColor>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

// One colour list of the catalogue: the colours of a gradient (or a single colour), first
// colour at the start point. Every entry is drawn linearly; the style is kept for the record.
struct MyBackground {
    enum class Style { linear, radial, conic, elliptical };

    QString id;
    QList<QColor> colors;
    Style style = Style::linear;
};

// A background that can be selected and drawn behind the device frame. Views decide what to
// draw by the class: BgView (a gradient or colour from the preview of the same id), BgView22
// (the drawn pattern), BgView23 and BgView24 (the pictures "bg23" and "bg24").
class CustomBackground : public QObject {
    Q_OBJECT
public:
    explicit CustomBackground(const QString& id, QObject* parent = nullptr);

    QString id() const { return m_id; }
    void setId(const QString& value);

Q_SIGNALS:
    void idChanged();

private:
    QString m_id;
};

class BgView : public CustomBackground {
    Q_OBJECT
public:
    using CustomBackground::CustomBackground;
};

class BgView22 : public CustomBackground {
    Q_OBJECT
public:
    using CustomBackground::CustomBackground;
};

class BgView23 : public CustomBackground {
    Q_OBJECT
public:
    using CustomBackground::CustomBackground;
};

class BgView24 : public CustomBackground {
    Q_OBJECT
public:
    using CustomBackground::CustomBackground;
};

// The background catalogue of one canvas and its selected background.
class BackgroundManager : public QObject {
    Q_OBJECT
public:
    explicit BackgroundManager(QObject* parent = nullptr);
    ~BackgroundManager() override;

    const QHash<QString, MyBackground>& gradientPreviews() const { return m_gradientPreviews; }
    const QHash<QString, CustomBackground*>& backgrounds() const { return m_backgrounds; }

    CustomBackground* backgroundView() const { return m_backgroundView; }
    // Null selects defaultBackground().
    void setBackgroundView(CustomBackground* value);

    // The preview or background under an id; nothing for an unknown id.
    std::optional<MyBackground> preview(const QString& id) const;
    CustomBackground* background(const QString& id) const { return m_backgrounds.value(id); }

    // Shared by every palette; made on first use.
    static const MyBackground& clearGradientPreview();
    static CustomBackground* defaultBackground();
    static const QHash<QString, QString>& imageNames();

    // Catalogue ids in picker order: "0" to "24", then "101" to "112".
    static QStringList catalogueIds();

Q_SIGNALS:
    void backgroundViewChanged();

private:
    QHash<QString, MyBackground> m_gradientPreviews;
    QHash<QString, CustomBackground*> m_backgrounds;
    CustomBackground* m_backgroundView = nullptr;
};

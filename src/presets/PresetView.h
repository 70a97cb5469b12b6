#pragma once

#include "document/Preset.h"

#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class ImagePaletteContext;
class PresetCtrlState;
class PresetStore;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// What a tile shows behind its miniature: nothing, a gradient of catalogue colours, or a
// picture by name.
struct PresetThumbnailBackground {
    QList<QColor> colors;
    QString imageName;
    bool isEmpty() const { return colors.isEmpty() && imageName.isEmpty(); }

    static PresetThumbnailBackground of(const ImagePaletteContext* ctx, const Preset* preset);
};

// One stored preset in the popover: a miniature of its layout, ringed while it is this
// palette's preset, blurred with an "Update" button while the canvas has moved away from it,
// a close button while hovered, and its name, edited in place. The tile is a button over its
// miniature: a click there, or Space or Return on the focused tile, selects the preset.
class PresetView : public QAbstractButton {
    Q_OBJECT
public:
    PresetView(Preset* preset, ImagePaletteContext* ctx, PresetCtrlState* state, PresetStore* store,
               QWidget* parent = nullptr);

    Preset* preset() const { return m_preset; }
    QString tempName() const { return m_tempName; }
    void setTempName(const QString& value);
    bool isHovering() const { return m_isHovering; }
    void setHovering(bool value);

    bool isCurrent() const;
    bool isDirty() const;
    bool isRenaming() const;

    // The tile's actions.
    void selectPreset();
    void updatePreset();
    void deletePreset();
    void beginRename();
    void commitRename();
    void cancelRename();

    QPushButton* updateButton() const { return m_update; }
    QLabel* nameLabel() const { return m_label; }

    static constexpr int side = 100;
    // The tile's whole size: the card with room round it for the selection ring, and the name.
    static QSize tileSize();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void watchCanvas();
    void renameTargetChanged();
    void currentPresetChanged();
    QRectF thumbnailRect() const;

    QPointer<Preset> m_preset;
    QPointer<ImagePaletteContext> m_ctx;
    QPointer<PresetCtrlState> m_state;
    QPointer<PresetStore> m_store;
    QString m_tempName;
    bool m_isHovering = false;
    bool m_dirty = false;
    QString m_currentId;
    QPushButton* m_update = nullptr;
    QToolButton* m_delete = nullptr;
    QLineEdit* m_field = nullptr;
    QLabel* m_label = nullptr;
    QList<QMetaObject::Connection> m_deviceWatch;
};

#pragma once

#include "shared/PopoverFrame.h"

#include <QAbstractButton>
#include <QFrame>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

class ImagePaletteContext;
class Preset;
class PresetStore;
class PresetView;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QToolButton;

// The state one preset popover shares with its tiles.
class PresetCtrlState : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The id of the preset whose name is being edited; empty when none is.
    QString currentRename() const { return m_currentRename; }
    void setCurrentRename(const QString& value);
    bool isShown() const { return m_isShown; }
    void setIsShown(bool value);

Q_SIGNALS:
    void currentRenameChanged();
    void isShownChanged();

private:
    QString m_currentRename;
    bool m_isShown = false;
};

// The dashed "Save current layout" tile at the head of the popover's row: a button, so a
// click, Space or Return on it saves.
class SavePresetTile : public QAbstractButton {
    Q_OBJECT
public:
    explicit SavePresetTile(QWidget* parent = nullptr);

    static constexpr int tileWidth = 124;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The "Preset" row of the inspector: a button naming the palette's preset ("None" without
// one) that opens a row of every stored preset, newest first, after the save tile.
class PresetCtrl : public QWidget {
    Q_OBJECT
public:
    PresetCtrl(ImagePaletteContext* ctx, PresetStore* store, QWidget* parent = nullptr);
    ~PresetCtrl() override;

    PresetCtrlState* state() const { return m_state; }
    QToolButton* button() const { return m_button; }
    QFrame* popover() const { return m_popover; }
    QScrollArea* scrollArea() const { return m_scroll; }
    // The tiles in their order on screen (the save tile not included).
    QList<PresetView*> tiles() const;

    // The save tile's action: the canvas as a new stored preset, selected in this palette.
    void saveCurrentLayout();

    // The width of the row's scroll area for n stored presets.
    static int scrollWidth(int presetCount);
    // The width the row of the save tile and n preset tiles takes, rings included.
    static int rowWidth(int presetCount);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateTitle();
    void rebuildTiles();

    QPointer<ImagePaletteContext> m_ctx;
    QPointer<PresetStore> m_store;
    PresetCtrlState* m_state = nullptr;
    QToolButton* m_button = nullptr;
    PopoverFrame* m_popover = nullptr;
    QScrollArea* m_scroll = nullptr;
    QHBoxLayout* m_row = nullptr;
    SavePresetTile* m_saveTile = nullptr;
    QHash<Preset*, PresetView*> m_tiles;
    QMetaObject::Connection m_nameWatch;
};

#pragma once

#include "shared/AppServices.h"
#include "settings/SettingState.h"

#include <QPointer>
#include <QWidget>

class Config;
class GlobalShortcuts;
class ImageConfig;
class QLabel;
class QListWidget;
class QVBoxLayout;

// The settings window's content: a sidebar of the five pages and the chosen page beside it,
// 600 points wide, or the few points more whose last column is painted at its screen's factor.
class Setting : public QWidget {
    Q_OBJECT
public:
    static constexpr int contentWidth = 600;
    static constexpr const char* windowIdentifier = "Settings";

    Setting(Config* config, ImageConfig* imageConfig, AppServices services,
            QWidget* parent = nullptr, GlobalShortcuts* shortcuts = nullptr);

    SettingState* state() const { return m_state; }
    QListWidget* sidebar() const { return m_sidebar; }
    QLabel* titleLabel() const { return m_title; }
    // The page now shown.
    QWidget* page() const { return m_page; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showSelection();

    QPointer<Config> m_config;
    QPointer<ImageConfig> m_imageConfig;
    AppServices m_services;
    GlobalShortcuts* m_shortcuts;
    SettingState* m_state;
    QListWidget* m_sidebar;
    QLabel* m_title;
    QVBoxLayout* m_detail;
    QWidget* m_page = nullptr;
};

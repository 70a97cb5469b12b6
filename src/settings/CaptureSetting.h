#pragma once

#include <QPointer>
#include <QWidget>

class Config;
class QCheckBox;
class QComboBox;

// The page "Capture": cursor in display captures, and where code capture reads its text.
class CaptureSetting : public QWidget {
    Q_OBJECT
public:
    explicit CaptureSetting(Config* config, QWidget* parent = nullptr);

    QCheckBox* captureCursorToggle() const { return m_cursor; }
    QComboBox* codeSourcePicker() const { return m_codeSource; }

private:
    QPointer<Config> m_config;
    QCheckBox* m_cursor;
    QComboBox* m_codeSource;
};

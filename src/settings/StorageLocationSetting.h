#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

class Config;
class QPushButton;

// The row "Storage Location": the folder saved images go to, shown on a button that opens
// the folder chooser. Used by the Image page and the first-launch guide.
class StorageLocationSetting : public QWidget {
    Q_OBJECT
public:
    explicit StorageLocationSetting(Config* config, QWidget* parent = nullptr);

    QPushButton* button() const { return m_button; }

    // Asks for one folder and stores its plain path; cancelling changes nothing.
    void chooseFolder();

    // Returns the chosen folder's path or an empty string when cancelled. Replaceable so the
    // flow can be driven without a modal dialog.
    using FolderChooser = std::function<QString(QWidget* parent)>;
    static void setFolderChooser(FolderChooser chooser);

private:
    QPointer<Config> m_config;
    QPushButton* m_button;
};

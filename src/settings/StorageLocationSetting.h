#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

#include <QPushButton>

class Config;

// A flat button showing a folder path: as wide as the path when there is room, else shortened
// in the middle so both the start (the volume) and the end (the folder's name) stay readable.
// The whole path is its tooltip. The text is the path itself, never mnemonics.
class PathButton : public QPushButton {
    Q_OBJECT
public:
    explicit PathButton(QWidget* parent = nullptr);

    QString path() const { return m_path; }
    void setPath(const QString& path);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void updateText();
    int textRoom() const;
    int pathWidth() const;

    QString m_path;
};

// The row "Storage Location": the folder saved images go to, shown on a button that opens
// the folder chooser. Used by the Image page and the first-launch guide.
class StorageLocationSetting : public QWidget {
    Q_OBJECT
public:
    explicit StorageLocationSetting(Config* config, QWidget* parent = nullptr);

    PathButton* button() const { return m_button; }

    // Asks for one folder and stores its plain path; cancelling changes nothing.
    void chooseFolder();

    // Returns the chosen folder's path or an empty string when cancelled. Replaceable so the
    // flow can be driven without a modal dialog.
    using FolderChooser = std::function<QString(QWidget* parent)>;
    static void setFolderChooser(FolderChooser chooser);

private:
    QPointer<Config> m_config;
    PathButton* m_button;
};

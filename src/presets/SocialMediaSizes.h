#pragma once

#include "document/AspectRatio.h"

#include "shared/PopoverFrame.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QToolButton>
#include <functional>

class ImagePaletteContext;
class QFrame;

// One named image size that a social-media platform asks for. The canvas takes its
// proportion, not its pixel size.
struct SocialMediaSize {
    QString platform;
    QString section; // empty: the row stands in the form without a section
    QString name;
    double w;
    double h;

    AspectRatio ratio() const { return AspectRatio::custom(w, h); }
};

// The whole table in display order, platform by platform.
const QList<SocialMediaSize>& socialMediaSizes();
// The platform buttons of the ratio popover's two last rows.
QList<QStringList> socialMediaPlatformRows();

// A button that opens a popover of its own, below it, with the content that `content`
// builds the first time it opens.
class MyPopover : public QToolButton {
    Q_OBJECT
public:
    using ContentFactory = std::function<QWidget*(QWidget* parent)>;
    MyPopover(const QString& text, ContentFactory content, QWidget* parent = nullptr);

    bool isPresent() const;
    void setIsPresent(bool value);
    QFrame* popover() const { return m_popover; }

private:
    ContentFactory m_content;
    PopoverFrame* m_popover = nullptr;
};

// The form of one platform's sizes: plain rows and titled sections, each row a label and a
// button titled "W:H" that selects that ratio on the palette.
QWidget* makeSocialMediaForm(ImagePaletteContext* ctx, const QString& platform, QWidget* parent);

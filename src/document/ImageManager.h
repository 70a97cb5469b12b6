#pragma once

#include <QObject>
#include <QPointer>

#include "document/Source.h"

// Keeps the source a palette was opened with; a crop replaces the shown source but not this.
class ImageManager : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    Source* originalSource() const { return m_originalSource; }
    void setOriginalSource(Source* value);

Q_SIGNALS:
    void originalSourceChanged();

private:
    QPointer<Source> m_originalSource;
};

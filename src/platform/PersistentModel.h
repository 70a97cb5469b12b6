#pragma once

#include <QObject>
#include <QPointer>
#include <QVariant>

#include "platform/ModelContainer.h"

// Base of the stored models. A model made by its constructor belongs to no store; once
// inserted (or loaded) it writes every field change through to its row at once.
class PersistentModel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool isStored() const { return m_container && m_rowId >= 0; }
    qint64 rowId() const { return m_rowId; }
    ModelContainer* container() const { return m_container; }

    // Called by the store functions when the row is created, loaded or deleted.
    void attach(ModelContainer* container, qint64 rowId);
    void detach();

protected:
    void writeThrough(const char* modelName, const char* column, const QVariant& value);

private:
    QPointer<ModelContainer> m_container;
    qint64 m_rowId = -1;
};

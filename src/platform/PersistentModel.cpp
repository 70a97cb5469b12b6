/*
 * Links a model to its store row and passes each field change to that row; unstored models keep
 * changes in memory.
 */
#include "platform/PersistentModel.h"

#include "platform/ModelContainer.h"

void PersistentModel::attach(ModelContainer* container, qint64 rowId)
{
    m_container = container;
    m_rowId = rowId;
}

void PersistentModel::detach()
{
    m_container = nullptr;
    m_rowId = -1;
}

bool PersistentModel::writeThrough(const char* modelName, const char* column,
                                   const QVariant& value) {
    // Without a row, or after the store object is destroyed (the QPointer then reads null), every
    // write counts as taken.
    if (!isStored()) return true;
    return m_container->updateField(QString::fromLatin1(modelName), m_rowId,
                                    QString::fromLatin1(column), value);
}

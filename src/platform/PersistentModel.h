#pragma once

#include <QObject>
#include <QPointer>
#include <QVariant>

#include "platform/ModelContainer.h"

// Base of the stored models. A model made by its constructor belongs to no store; once
// inserted (or loaded) it writes every field change through to its row at once. A change the
// store refuses is not taken: the field keeps its stored value and its change signal fires
// all the same, so a control that already moved shows again what is stored. (The store
// reports the failure itself, see ModelContainer::writesFailed.)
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
    // Writes value to the column of this model's row; true when stored or when the model
    // belongs to no store (the change is then kept in memory only).
    bool writeThrough(const char* modelName, const char* column, const QVariant& value);

    // The setter of every stored field: takes value into member when the column accepts
    // stored (value as the store keeps it), then emits changed; emits changed without
    // taking it when the store refuses. Nothing happens when member already equals value.
    template <class Model, class T>
    void assignStored(T& member, const T& value, const char* modelName, const char* column,
                      const QVariant& stored, void (Model::*changed)()) {
        if (member == value) return;
        if (writeThrough(modelName, column, stored)) member = value;
        Q_EMIT(static_cast<Model*>(this)->*changed)();
    }

private:
    QPointer<ModelContainer> m_container;
    qint64 m_rowId = -1;
};

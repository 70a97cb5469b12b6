/*
 * Stores the original source, emitting `originalSourceChanged` only when it differs.
 */
#include "palette/ImageManager.h"

#include "palette/Source.h"

void ImageManager::setOriginalSource(Source* value) {
    if (m_originalSource == value) return;
    m_originalSource = value;
    Q_EMIT originalSourceChanged();
}

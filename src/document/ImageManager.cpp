/*
 * Stores the palette's original source, signalling only on real change.
 */
#include "document/ImageManager.h"

#include "document/Source.h"

void ImageManager::setOriginalSource(Source* value) {
    if (m_originalSource == value) return;
    m_originalSource = value;
    Q_EMIT originalSourceChanged();
}

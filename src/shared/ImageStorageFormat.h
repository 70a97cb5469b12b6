#pragma once

#include "platform/ImageCodecs.h"
#include "shared/Coding.h"

#include <QJsonObject>
#include <QString>
#include <optional>

// Output format of saved images. The case name is the file extension, and the stored form
// is an object with one member named by the case holding an empty object.
enum class ImageStorageFormat { png = 0, jpg = 1, webp = 2 };

QString extension(ImageStorageFormat format);
// The encoder that writes the format, and so the limits a file of it is drawn within.
ImageCodecs::Format codecFormat(ImageStorageFormat format);
std::optional<ImageStorageFormat> imageStorageFormatCodingKey(const QString& key);
QJsonObject encodeImageStorageFormat(ImageStorageFormat format);
std::optional<ImageStorageFormat> decodeImageStorageFormat(const QJsonValue& value,
                                                           DecodingError* error = nullptr);

inline size_t qHash(ImageStorageFormat format, size_t seed = 0)
{
    return ::qHash(int(format), seed);
}

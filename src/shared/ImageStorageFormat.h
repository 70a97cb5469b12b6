#pragma once

#include "platform/ImageCodecs.h"
#include "shared/Coding.h"

#include <QJsonObject>
#include <QString>
#include <optional>

// Output format of saved images: the encoders' own formats, so a choice read from the settings
// is the format the file is drawn for and written in, with nothing between them to disagree.
// Its case name (ImageCodecs::extension) is the file extension, and the stored form is an
// object with one member named by the case holding an empty object.
using ImageStorageFormat = ImageCodecs::Format;

std::optional<ImageStorageFormat> imageStorageFormatCodingKey(const QString& key);
QJsonObject encodeImageStorageFormat(ImageStorageFormat format);
std::optional<ImageStorageFormat> decodeImageStorageFormat(const QJsonValue& value,
                                                           DecodingError* error = nullptr);

#include "shared/ImageStorageFormat.h"

QString extension(ImageStorageFormat format)
{
    switch (format) {
    case ImageStorageFormat::jpg:
        return QStringLiteral("jpg");
    case ImageStorageFormat::webp:
        return QStringLiteral("webp");
    case ImageStorageFormat::png:
        break;
    }
    return QStringLiteral("png");
}

ImageCodecs::Format codecFormat(ImageStorageFormat format)
{
    switch (format) {
    case ImageStorageFormat::jpg:
        return ImageCodecs::Format::jpeg;
    case ImageStorageFormat::webp:
        return ImageCodecs::Format::webp;
    case ImageStorageFormat::png:
        break;
    }
    return ImageCodecs::Format::png;
}

std::optional<ImageStorageFormat> imageStorageFormatCodingKey(const QString& key)
{
    for (auto format : {ImageStorageFormat::png, ImageStorageFormat::jpg, ImageStorageFormat::webp})
        if (key == extension(format))
            return format;
    return std::nullopt;
}

QJsonObject encodeImageStorageFormat(ImageStorageFormat format)
{
    return QJsonObject{{extension(format), QJsonObject{}}};
}

std::optional<ImageStorageFormat> decodeImageStorageFormat(const QJsonValue& value,
                                                           DecodingError* error)
{
    auto fail = [error](DecodingError::Kind kind, QStringList path, const QString& text) {
        if (error)
            *error = DecodingError{kind, std::move(path), text};
        return std::nullopt;
    };
    if (!value.isObject())
        return fail(DecodingError::TypeMismatch, {},
                    QStringLiteral("Expected to decode a keyed container but found another value."));
    const QJsonObject object = value.toObject();
    std::optional<ImageStorageFormat> found;
    QString foundKey;
    int count = 0;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (auto format = imageStorageFormatCodingKey(it.key())) {
            found = format;
            foundKey = it.key();
            ++count;
        }
    }
    if (count != 1)
        return fail(DecodingError::TypeMismatch, {}, QString::fromLatin1(kInvalidNumberOfKeys));
    if (!object.value(foundKey).isObject())
        return fail(DecodingError::TypeMismatch, {foundKey},
                    QStringLiteral("Expected to decode a keyed container but found another value."));
    return found;
}

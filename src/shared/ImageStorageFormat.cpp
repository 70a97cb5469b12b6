/*
 * Converts image formats to and from their stored JSON form: an object with exactly one member,
 * named by the format's extension, holding an empty object. Decoding checks that shape step by
 * step, and each failure can be reported through an optional DecodingError.
 */
#include "shared/ImageStorageFormat.h"

std::optional<ImageStorageFormat> imageStorageFormatCodingKey(const QString& key)
{
    return ImageCodecs::formatWithExtension(key);
}

QJsonObject encodeImageStorageFormat(ImageStorageFormat format)
{
    return QJsonObject{{extension(format), QJsonObject{}}};
}

std::optional<ImageStorageFormat> decodeImageStorageFormat(const QJsonValue& value,
                                                           DecodingError* error)
{
    // Fills the caller's error only when one was passed, then yields an empty optional, so every
    // failure path returns the same way.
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
    // Keys that name no format are skipped, so extra unknown members are allowed. One recognised
    // key among unknown ones decodes, but two recognised keys give a count of 2 and fail.
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (auto format = imageStorageFormatCodingKey(it.key())) {
            found = format;
            foundKey = it.key();
            ++count;
        }
    }
    if (count != 1)
        return fail(DecodingError::TypeMismatch, {}, QString::fromLatin1(kInvalidNumberOfKeys));
    // The member's value must itself be an object, though its contents are never read. The error
    // path names that key.
    if (!object.value(foundKey).isObject())
        return fail(DecodingError::TypeMismatch, {foundKey},
                    QStringLiteral("Expected to decode a keyed container but found another value."));
    return found;
}

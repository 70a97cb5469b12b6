#pragma once

#include <QString>
#include <QStringList>

// The error a failed decode of a stored or received value reports. Mirrors the three
// failure kinds callers distinguish: a shape that does not fit, a missing key, or a value
// that is absent or of the wrong kind.
struct DecodingError {
    enum Kind { TypeMismatch, KeyNotFound, ValueNotFound, DataCorrupted };
    Kind kind = DataCorrupted;
    QStringList codingPath;
    QString debugDescription;
};

inline constexpr const char* kInvalidNumberOfKeys = "Invalid number of keys found, expected one.";

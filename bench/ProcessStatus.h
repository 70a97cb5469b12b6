#pragma once

#include <QByteArray>
#include <QFile>

// A field of /proc/self/status in megabytes ("VmRSS", "VmHWM"); 0 when it cannot be read.
inline double statusMegabytes(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ')[0].toDouble() / 1024;
    return 0;
}

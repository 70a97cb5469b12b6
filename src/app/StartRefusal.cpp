#include "app/StartRefusal.h"

#include "shared/Alert.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

namespace {
// Whether a window of ours reaches someone's eyes: not without a widget application, and not
// on a platform that draws into memory only, where a modal alert would wait for ever.
bool canShowAlert() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

void writeLine(const QString& linePrefix, const QString& reason) {
    const QByteArray line = (linePrefix + QStringLiteral(": ") + reason).toLocal8Bit() + '\n';
    std::fputs(line.constData(), stderr);
    std::fflush(stderr);
}
} // namespace

void refuseStart(const QString& linePrefix, const QString& message, const QString& reason) {
    writeLine(linePrefix, reason);
    if (canShowAlert()) {
        QString sentence = reason;
        if (!sentence.isEmpty()) sentence[0] = sentence[0].toUpper();
        showAlert(message, sentence + u'.');
    }
    std::exit(EXIT_FAILURE);
}

void refuseStartWithoutWindows(const QString& linePrefix, const QString& reason) {
    writeLine(linePrefix, reason);
    std::exit(EXIT_FAILURE);
}

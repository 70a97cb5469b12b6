// Highlighting speed and detection accuracy. Compare with bench_highlight_node.js, which runs
// the same samples and snippets through highlight.js under node.
#include "platform/SyntaxHighlighter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace {

QString samplesDir() {
    return QFileInfo(QStringLiteral(__FILE__))
        .dir()
        .filePath(QStringLiteral("../tests/code/samples"));
}

QString readSample(const QString& name) {
    QFile file(samplesDir() + u'/' + name + QStringLiteral(".txt"));
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

QString snippet(int lines) {
    QStringList base = readSample(QStringLiteral("python")).split(u'\n');
    base.removeLast();
    QStringList out;
    for (int i = 0; out.size() < lines; ++i)
        out.append(base[i % base.size()]);
    return out.join(u'\n') + u'\n';
}

HighlightResult run(SyntaxHighlighter& highlighter, const QString& code, const HighlightMode& mode,
                    const HighlightColors& colors) {
    auto future = highlighter.request(code, mode, colors);
    future.waitForFinished();
    return future.result();
}

// Mean milliseconds per request, each with a fresh cache so the engine does the work.
double timeUncached(const QString& code, const HighlightMode& mode, const HighlightColors& colors,
                    int runs) {
    double total = 0;
    for (int i = 0; i < runs; ++i) {
        SyntaxHighlighter highlighter(50);
        QElapsedTimer timer;
        timer.start();
        run(highlighter, code, mode, colors);
        total += double(timer.nsecsElapsed()) / 1e6;
    }
    return total / runs;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    SyntaxHighlighter highlighter(50);
    const HighlightTheme theme = *SyntaxHighlighter::themeNamed(QStringLiteral("Atom One"));
    const HighlightColors colors = highlighter.lightColors(theme);

    QElapsedTimer timer;
    timer.start();
    const HighlightResult first =
        run(highlighter, readSample(QStringLiteral("python")), HighlightMode::automatic(), colors);
    std::printf("first request (engine load + auto-detect python sample): %.1f ms [%s]\n",
                double(timer.nsecsElapsed()) / 1e6, qPrintable(first.language));

    timer.restart();
    const int cachedRuns = 1000;
    for (int i = 0; i < cachedRuns; ++i)
        run(highlighter, readSample(QStringLiteral("python")), HighlightMode::automatic(), colors);
    std::printf("cached request: %.3f ms\n", double(timer.nsecsElapsed()) / 1e6 / cachedRuns);

    for (int lines : {100, 500, 1000}) {
        const QString code = snippet(lines);
        run(highlighter, code, HighlightMode::automatic(), colors);
        std::printf("auto-detect + highlight, %d lines: %.1f ms\n", lines,
                    timeUncached(code, HighlightMode::automatic(), colors, 5));
        std::printf(
            "highlight as python, %d lines: %.1f ms\n", lines,
            timeUncached(code, HighlightMode::language(QStringLiteral("python")), colors, 5));
    }

    int correct = 0;
    QStringList misses;
    const QStringList languages = SyntaxHighlighter::languageNames();
    for (const QString& language : languages) {
        const HighlightResult result =
            run(highlighter, readSample(language), HighlightMode::automatic(), colors);
        const QString detected =
            result.language.isEmpty() ? QStringLiteral("plaintext") : result.language;
        if (detected == language)
            ++correct;
        else
            misses.append(language + QStringLiteral("->") + detected);
    }
    std::printf("detection top-1: %d/%d = %.1f %%\n", correct, int(languages.size()),
                100.0 * correct / languages.size());
    std::printf("misses: %s\n", qPrintable(misses.join(u' ')));
    return 0;
}

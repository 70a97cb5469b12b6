// Highlighting speed and memory beside highlight.js under node, on the same inputs in the same
// run: the first request of a fresh process, then warm requests with a language and with
// automatic detection for texts of 100 to 100,000 lines; then deeply nested texts (template
// literals, block comments), from request to styled result beside the engine alone, where
// 10,000 levels should take well under a second. Run from anywhere:
//   QT_QPA_PLATFORM=offscreen build-bench/bench/bench_highlight
#include "highlight/SyntaxHighlighter.h"
#include "highlight/SyntaxHighlighterEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <algorithm>
#include <cstdio>

namespace {

// The sample files and the node script are found from this build-time source path, not from the
// working directory.
const QString sourceDir = QStringLiteral(TESSARIN_SOURCE_DIR);
const QList<int> sizes{100, 1000, 10000, 100000};

// Reads tests/highlight/samples/<name>.txt as UTF-8; an unreadable file yields an empty string.
QString readSample(const QString& name) {
    QFile file(sourceDir + QStringLiteral("/tests/highlight/samples/") + name + QStringLiteral(".txt"));
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

QString snippet(int lines) {
    QStringList base = readSample(QStringLiteral("python")).split(u'\n');
    // Drops the piece after the sample's final newline, so the repeat cycle holds only the
    // sample's lines.
    base.removeLast();
    QStringList out;
    // Cycles through the sample until exactly `lines` lines are collected. For a 40-line sample
    // and 100 lines, that is two full copies plus the first 20 lines.
    for (int i = 0; out.size() < lines; ++i)
        out.append(base[i % base.size()]);
    return out.join(u'\n') + u'\n';
}

// The process's peak resident size so far, in megabytes.
double peakRssMB() {
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n')) {
        // VmHWM is the peak resident size in kB. "VmHWM:   204800 kB" becomes 204800 / 1024 = 200
        // MB; if the line is not found, the result is 0.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    }
    return 0;
}

HighlightResult request(const QString& code, const HighlightMode& mode,
                        const HighlightColors& colors) {
    // A fresh highlighter each time, so its cache never answers.
    SyntaxHighlighter highlighter(50);
    // The future is awaited here, so each timed call covers the whole request through to the
    // finished result.
    auto future = highlighter.request(code, mode, colors);
    future.waitForFinished();
    return future.result();
}

QString nested(const QString& open, const QString& inner, const QString& close, int depth) {
    // Depth 2 with "`a${", "x", "}`" gives "`a${`a${x}`}`", each opener closed in reverse order.
    return open.repeated(depth) + inner + close.repeated(depth);
}

// Median of a few warm runs, in milliseconds.
template <class F> double time(F run) {
    // A single untimed run first, so any first-use cost stays out of the median.
    run();
    QList<double> runs;
    QElapsedTimer budget;
    budget.start();
    do {
        QElapsedTimer timer;
        timer.start();
        run();
        runs.append(double(timer.nsecsElapsed()) / 1e6);
    } while (runs.size() < 3 || (budget.elapsed() < 2000 && runs.size() < 20));
    std::sort(runs.begin(), runs.end());
    // With an even count this takes the upper middle: of 4 sorted runs it picks index 2.
    return runs[runs.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const HighlightTheme theme = *SyntaxHighlighter::themeNamed(QStringLiteral("Atom One"));
    SyntaxHighlighter keeper(50); // holds the grammars between requests, as an open card does
    const HighlightColors colors = keeper.lightColors(theme);

    QElapsedTimer timer;
    timer.start();
    // Timed from a process where no highlighting has run yet, so this figure includes whatever the
    // first request has to load.
    const HighlightResult first =
        request(readSample(QStringLiteral("python")), HighlightMode::automatic(), colors);
    const double firstMs = double(timer.nsecsElapsed()) / 1e6;

    // The script gets the same line counts as arguments. It prints JSON with version, firstMs, and
    // a sizes array whose entries carry highlightMs, autoMs and peakRssMB.
    QStringList arguments{sourceDir + QStringLiteral("/bench/bench_highlight_node.js")};
    for (int lines : sizes)
        arguments << QString::number(lines);
    QProcess node;
    node.start(QStringLiteral("node"), arguments);
    // -1 waits without a time limit.
    node.waitForFinished(-1);
    const QJsonObject reference = QJsonDocument::fromJson(node.readAllStandardOutput()).object();
    const QJsonArray nodeSizes = reference[QStringLiteral("sizes")].toArray();

    std::printf("highlight.js %s under node beside the native engine (medians, warm)\n",
                qPrintable(reference[QStringLiteral("version")].toString()));
    std::printf(
        "first request (load + auto-detect python sample): ours %.1f ms [%s], node %.1f ms\n",
        firstMs, qPrintable(first.language), reference[QStringLiteral("firstMs")].toDouble());
    std::printf("%8s %12s %12s %7s %12s %12s %7s %10s %10s\n", "lines", "python ms", "node ms",
                "ratio", "auto ms", "node ms", "ratio", "peak MB", "node MB");
    // Node's entries are read by the same index, so they line up with `sizes` only if the script
    // reports them in argument order.
    for (qsizetype i = 0; i < sizes.size(); ++i) {
        const QString code = snippet(sizes[i]);
        const double ours =
            time([&] { request(code, HighlightMode::language(QStringLiteral("python")), colors); });
        const double oursAuto = time([&] { request(code, HighlightMode::automatic(), colors); });
        const QJsonObject n = nodeSizes.at(i).toObject();
        const double nodeMs = n[QStringLiteral("highlightMs")].toDouble();
        const double nodeAuto = n[QStringLiteral("autoMs")].toDouble();
        // peakRssMB is a high-water mark for the whole process, so each row shows the peak so far,
        // including earlier sizes and auto-detection, not that size alone.
        std::printf("%8d %12.2f %12.2f %7.2f %12.2f %12.2f %7.2f %10.1f %10.1f\n", sizes[i], ours,
                    nodeMs, ours / nodeMs, oursAuto, nodeAuto, oursAuto / nodeAuto, peakRssMB(),
                    n[QStringLiteral("peakRssMB")].toDouble());
    }

    std::printf("\nnested texts: engine alone and request to styled result (medians, warm)\n");
    std::printf("%-28s %8s %12s %12s\n", "text", "depth", "engine ms", "request ms");
    struct Nesting {
        const char* name;
        const char* language;
        const char* grammar;
        QString open, inner, close;
    };
    const QList<Nesting> nestings{
        {"javaScript template literals", "javaScript", "javascript", QStringLiteral("`a${"),
         QStringLiteral("x"), QStringLiteral("}`")},
        {"haskell block comments", "haskell", "haskell", QStringLiteral("{- a "),
         QStringLiteral("x"), QStringLiteral(" -}")},
    };
    // One shared engine, reused for every engine-only timing below.
    auto engine = HighlightEngine::engine();
    for (const Nesting& nesting : nestings) {
        for (int depth : {1000, 10000, 100000}) {
            const QString code = nested(nesting.open, nesting.inner, nesting.close, depth);
            // The engine is addressed by the lowercase grammar name, while the request uses the
            // mode's language name.
            const QString grammar = QString::fromLatin1(nesting.grammar);
            const double engineMs =
                time([&] { HighlightEngine::highlight(*engine, code, grammar); });
            const double requestMs = time([&] {
                request(code, HighlightMode::language(QString::fromLatin1(nesting.language)),
                        colors);
            });
            std::printf("%-28s %8d %12.2f %12.2f\n", nesting.name, depth, engineMs, requestMs);
        }
    }
    return 0;
}

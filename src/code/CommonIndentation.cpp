#include "code/CommonIndentation.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#include <limits>

QStringList graphemeClusters(QStringView text) {
    QStringList clusters;
    if (text.isEmpty()) return clusters;
    const QString copy = text.toString();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, copy);
    qsizetype start = 0;
    for (qsizetype next = finder.toNextBoundary(); next > 0; next = finder.toNextBoundary()) {
        clusters.append(copy.mid(start, next - start));
        start = next;
    }
    if (start < copy.size()) clusters.append(copy.mid(start));
    return clusters;
}

namespace {
// Calls `visit` with each cluster until it returns false.
template <class Visit> void forEachCluster(QStringView text, Visit visit) {
    if (text.isEmpty()) return;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype start = 0;
    for (qsizetype next = finder.toNextBoundary(); next > 0; next = finder.toNextBoundary()) {
        if (!visit(text.mid(start, next - start))) return;
        start = next;
    }
    if (start < text.size()) visit(text.mid(start));
}
} // namespace

qsizetype graphemeCount(QStringView text) {
    // Below U+0080 every character is a cluster of its own, but for "\r\n".
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; }) &&
        !text.contains(u"\r\n"))
        return text.size();
    qsizetype count = 0;
    forEachCluster(text, [&](QStringView) { return ++count > 0; });
    return count;
}

QStringView leadingWhitespace(QStringView text) {
    qsizetype prefix = 0;
    forEachCluster(text, [&](QStringView cluster) {
        if (!isWhitespaceCharacter(cluster)) return false;
        prefix += cluster.size();
        return true;
    });
    return text.left(prefix);
}

bool isWhitespaceCharacter(QStringView cluster) {
    if (cluster.isEmpty()) return false;
    const QChar first = cluster.front();
    if (first.isHighSurrogate() && cluster.size() > 1 && cluster[1].isLowSurrogate())
        return QChar::isSpace(QChar::surrogateToUcs4(first, cluster[1]));
    return first.isSpace();
}

QString removeCommonIndentation(const QString& text) {
    // Split at clusters equal to a lone line feed, keeping empty lines.
    QList<QStringList> lines{{}};
    for (const QString& cluster : graphemeClusters(text)) {
        if (cluster == u"\n")
            lines.append(QStringList{});
        else
            lines.last().append(cluster);
    }

    qsizetype common = std::numeric_limits<qsizetype>::max();
    for (const QStringList& line : lines) {
        qsizetype count = 0;
        while (count < line.size() && isWhitespaceCharacter(line[count]))
            ++count;
        common = qMin(common, count);
    }

    QStringList out;
    out.reserve(lines.size());
    for (const QStringList& line : lines)
        out.append(line.mid(common).join(QString()));
    return out.join(u'\n');
}

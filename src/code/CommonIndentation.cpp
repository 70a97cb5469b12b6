#include "code/CommonIndentation.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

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

namespace {
// The whitespace characters a line begins with, at most `limit` of them: how many, and how
// many code units they take.
std::pair<qsizetype, qsizetype> indentation(QStringView line, qsizetype limit) {
    qsizetype count = 0, units = 0;
    forEachCluster(line, [&](QStringView cluster) {
        if (count == limit || !isWhitespaceCharacter(cluster)) return false;
        ++count;
        units += cluster.size();
        return true;
    });
    return {count, units};
}
} // namespace

QString removeCommonIndentation(const QString& text) {
    // Split at clusters equal to a lone line feed, keeping empty lines. A line feed always
    // ends a cluster and starts one unless a carriage return precedes it ("\r\n" is one), so
    // the text is split by its characters, without a string for every cluster (a long
    // snippet has millions).
    std::vector<QStringView> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\n' || (i > 0 && text[i - 1] == u'\r')) continue;
        lines.push_back(QStringView(text).mid(start, i - start));
        start = i + 1;
    }
    lines.push_back(QStringView(text).mid(start));

    qsizetype common = std::numeric_limits<qsizetype>::max();
    for (QStringView line : lines)
        common = indentation(line, common).first;

    QString out;
    out.reserve(text.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) out += u'\n';
        out += lines[i].mid(indentation(lines[i], common).second);
    }
    return out;
}

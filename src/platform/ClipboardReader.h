#pragma once

#include <QList>
#include <QStringList>
#include <QUrl>
#include <functional>

class QMimeData;
class QObject;

// Reads the clipboard or the selection without the interface thread ever waiting on the
// program that owns it. On X11 another client holds the data and answers our requests when
// it likes, or never; Qt's own clipboard calls wait for it on the interface thread, for
// seconds per format. Here the request runs on a worker with its own X connection, and an
// owner that does not answer within deadlineMs counts as offering nothing.
//
// What we own ourselves, and every clipboard of a platform without X (which lives in this
// process), is read directly from Qt's clipboard.
namespace ClipboardReader {

enum class Source { Clipboard, Selection };

// How long the owner has to answer each request (the list of formats, then the data). An
// owner still sending a large picture in pieces may take longer, as long as every piece
// follows the last within this time.
inline constexpr int deadlineMs = 1500;

// Given the MIME types on offer, the ones to fetch. Any kind of text is offered as
// "text/plain" and fetched as UTF-8. Called on the worker, so it touches no widget.
using Chooser = std::function<QStringList(const QStringList& offered)>;

// Calls done exactly once on context's thread, after read returns and never inside it, with
// what was offered and fetched in time (a QMimeData that is empty when nothing was, valid
// only during the call). Not called when context is destroyed first.
void read(Source source, const Chooser& choose, QObject* context,
          std::function<void(const QMimeData&)> done);

// The addresses of the "text/uri-list" offer, in order: one per line, with blank lines and
// comment lines (those starting with "#", which the format allows) skipped. Empty when
// nothing of the kind is offered.
QList<QUrl> uriList(const QMimeData& data);

} // namespace ClipboardReader

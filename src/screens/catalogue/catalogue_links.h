#pragma once
// Paths of the route table made from ids the service sends, for the
// catalogue's cards and links. An id becomes one path segment; one that can
// name no page ("", ".", "..") gives no path, and the link leads nowhere.
#include <QString>
#include <QVariantMap>

class QPainter;
class QRectF;

namespace cataloguelinks {
// `prefix` followed by `id` as one segment; empty when the id names nothing.
QString path(const QString &prefix, const QString &id);
// Pushes a path onto the shell's outlet; false for an empty path or without
// a router.
bool open(const QString &path, const QVariantMap &args = {});
// Whether a route parameter can name a page.
bool isUsableId(const QString &id);

// A bundled SVG drawn into a box, rendered once per size.
void drawSvg(QPainter &p, const QRectF &box, const QString &resource);
// Two-line (or n-line) text cut with an ellipsis at the end of its last line.
QString elideLines(const QString &text, const class QFont &font, double width, int lines);
}  // namespace cataloguelinks

#pragma once
// Links of the PDF readers: which addresses may be opened, and the
// confirmation asked before one is.
#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class QWidget;
class OverlayHandle;

namespace pdflinks {
// An http or https address with a host, else nothing ("file:",
// "javascript:", relative or malformed addresses are never opened).
std::optional<QUrl> allowedWebAddress(const QString &address);
// The address as the dialog shows it: bidirectional controls removed, so
// that no part of it can be shown out of order.
QString withoutBidiControls(const QString &text);

// Opens an address in the system browser; tests replace it.
using Opener = std::function<bool(const QUrl &)>;
Opener &opener();

// The modal question "Navigate to URL?"; yes only for "Go". A tap outside
// does not close it; any other close answers no. `handle`, when given,
// receives the dialog so that its owner can close it.
QCoro::Task<bool> shouldOpenUrl(QWidget *context, QString url, OverlayHandle **handle = nullptr);
}  // namespace pdflinks

#pragma once
// The bank's payment page: its address for a reference id the service gave,
// and opening it in the system browser. The page answers nothing back; the
// outcome shows on the next load of the cart, the credit or the user.
//
// A reference id is taken only as a plain token (letters, digits, "-", "_"),
// so a reply can never change where the address leads; the base address is
// a setting and must be https (plain http only on a loopback host).
#include <QString>
#include <QUrl>

namespace PaymentGateway {
inline constexpr const char *pagePath = "/pgwchannel/startpay.mellat";

// True for a non-empty reference id of letters, digits, "-" and "_" only.
bool isPlainToken(const QString &refId);
// The page's address for `refId` below `base`; an invalid QUrl with *why
// set when the id or the base is refused.
QUrl address(const QString &refId, const QString &base, QString *why = nullptr);
// The same below the configured base (LORVENDA_PAYMENT_URL).
QUrl address(const QString &refId, QString *why = nullptr);
// Opens the page; false with "Could not launch <address>" (or why the
// address was refused) in *error.
bool open(const QString &refId, QString *error = nullptr);
}  // namespace PaymentGateway

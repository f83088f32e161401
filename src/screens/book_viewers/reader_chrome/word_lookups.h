#pragma once
// Look-ups of a selected text from the full readers' selection toolbar: the
// dictionary sheet, the thesaurus sheet and the web search in the browser.
// Both readers hand these to their toolbars; nothing of a reply is kept.
#include "core/api_client.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>
#include <functional>

class OverlayHandle;
class QWidget;

namespace word_lookups {

struct DictionaryEntry {
  QString title;
  QString source;
  QString text;
};

struct Term {
  QString title;
  QString domain;
  QString description;
  bool hasDescription = false;
  QString link;
};

// A request's end: the entries, or why it failed (a text for after "Error: ").
template <typename T>
struct Outcome {
  QList<T> items;
  bool failed = false;
  QString error;
};

// The selection as sent: embedded-block placeholders (U+FFFC) and the
// blanks around it left out. Empty when nothing but blanks remains.
QString queryText(const QString &selected);

// The requests, below the dictionary's and the thesaurus's base addresses.
ApiRequest dictionaryRequest(const QString &text);
ApiRequest thesaurusRequest(const QString &text);
ApiClientOptions dictionaryClientOptions();
ApiClientOptions thesaurusClientOptions();
// The web search address for a text; invalid unless the setting is https.
QUrl webSearchUrl(const QString &text);

// The error text of a failed reply (never the address or the token).
QString errorText(const ApiResponse &response);

QCoro::Task<Outcome<DictionaryEntry>> fetchDictionaryData(QString text);
QCoro::Task<Outcome<Term>> fetchEstelahnameData(QString text);

// Opens a sheet over `reader` and starts its request; returns at once. The
// sheet closes with the reader, and a newer look-up sheet replaces it.
OverlayHandle *showDictionaryBottomSheet(QWidget *reader, const QString &text);
OverlayHandle *showEstelahBottomSheet(QWidget *reader, const QString &text);

// Opens an http or https address with a host and no credentials in the
// browser; anything else is logged as "Could not launch <address>".
bool openAddress(const QString &address);
// The web search in the browser.
bool searchOnline(const QString &text);

// What opens addresses in the browser (tests put a recorder in its place;
// empty restores the system's opener).
using UrlOpener = std::function<bool(const QUrl &)>;
void setUrlOpener(UrlOpener opener);

}  // namespace word_lookups

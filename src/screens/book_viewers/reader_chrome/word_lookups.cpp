/*
 * Looks up a selected text in two JSON services and shows the answers in a bottom sheet over a
 * reader, or opens a web search in the browser. A show function opens a LookupPanel through
 * openSheet, which first closes any earlier look-up sheet. It then starts a fill coroutine. The
 * fill awaits a fetch function, which builds the request and client options, sends them through
 * fetchEnvelope and turns the envelope into an Outcome; the fill then turns that Outcome into a
 * message or a list of cards. The fill holds the panel through a QPointer, so a sheet dismissed
 * while the request is out is left alone. Addresses sent to the browser from here go through
 * openAddress, which passes only http or https on, either to the opener set by setUrlOpener or to
 * the system's.
 */
#include "word_lookups.h"

#include "core/localization.h"
#include "core/overlay.h"
#include "core/settings.h"
#include "reader_style.h"
#include "screens/book_details/document_style.h"

#include <QDebug>
#include <QDesktopServices>
#include <QGraphicsDropShadowEffect>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QStackedLayout>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace word_lookups {

namespace {

// Used both as the per-request timeout and as the overall deadline of one look-up.
constexpr int kReplyMs = 15000;
const char *const kSheetName = "wordLookupSheet";

// The opener shared by every openAddress call: a function-local static, empty until setUrlOpener
// fills it, and an empty one means the system's opener.
UrlOpener &opener() {
  static UrlOpener current;
  return current;
}

// A member's text, or an empty string when the member is missing, null or not a string; a number
// in its place gives empty, not its digits.
QString textField(const QJsonObject &o, const char *key) {
  const QJsonValue v = o.value(QLatin1String(key));
  return v.isString() ? v.toString() : QString();
}

// The dictionary and thesaurus clients differ only in the base address passed here.
ApiClientOptions lookupOptions(const QString &base) {
  ApiClientOptions o;
  o.baseUrl = base;
  o.acceptJson = true;
  o.statusRule = StatusRule::Success;
  // A whole reply within 15 s, however slowly it trickles.
  o.timeoutMs = kReplyMs;
  o.deadlineMs = kReplyMs;
  return o;
}

// Sends one look-up; the reply's envelope, or none with why it cannot be read.
QCoro::Task<std::optional<QJsonObject>> fetchEnvelope(ApiClientOptions options, ApiRequest request, QString *error) {
  const ApiClient client(std::move(options));
  auto task = client.send(std::move(request));
  // The error text is written only when no envelope comes back; on success *error is left as the
  // caller had it.
  const ApiResponse r = co_await std::move(task);
  if (!r.ok()) {
    *error = errorText(r);
    co_return std::nullopt;
  }
  // A successful reply whose body is not a JSON object, such as a top-level array, is reported as
  // unreadable.
  if (!r.json || !r.json->isObject()) {
    *error = loc::t("lookup_error_unreadable");
    co_return std::nullopt;
  }
  co_return r.json->toObject();
}

// A line with places to break a word longer than a card (an address): a
// label wraps only between words, and one such word would widen the whole
// list past the sheet.
QString breakable(const QString &line) {
  // Trace for 65 letters without a blank: run reaches 30 at the 30th letter, so a zero-width space
  // (U+200B) follows it and run restarts; another goes after the 60th letter and the last 5
  // letters stay whole. A line of exactly 30 letters gets none, because nothing follows its last
  // letter.
  constexpr int kLongestRun = 30;
  QString out;
  out.reserve(line.size());
  int run = 0;
  for (qsizetype i = 0; i < line.size(); ++i) {
    const QChar c = line.at(i);
    run = c.isSpace() ? 0 : run + 1;
    out += c;
    // The break never goes between the halves of a surrogate pair, because at a high surrogate it
    // waits one character and goes after the low one. It also never goes before a blank, since a
    // blank already allows a break.
    if (run >= kLongestRun && !c.isHighSurrogate() && i + 1 < line.size() && !line.at(i + 1).isSpace()) {
      out += QChar(0x200B);
      run = 0;
    }
  }
  return out;
}

// One card of a sheet: centred plain-text lines in a bordered box.
QWidget *card(const QStringList &lines) {
  auto *box = new QFrame;
  box->setObjectName(QStringLiteral("lookupCard"));
  // Only the frame named lookupCard gets the border and radius; the selector keeps the style off
  // the labels inside it.
  box->setStyleSheet(QStringLiteral("#lookupCard{background:white;border:1px solid %1;border-radius:12px;}")
                         .arg(reader_style::kBrand.name()));
  auto *shadow = new QGraphicsDropShadowEffect(box);
  // A faint shadow: black at an alpha of 26 out of 255, two pixels down.
  shadow->setColor(QColor(0, 0, 0, 26));
  shadow->setOffset(0, 2);
  shadow->setBlurRadius(4);
  box->setGraphicsEffect(shadow);
  auto *col = new QVBoxLayout(box);
  col->setContentsMargins(12, 12, 12, 12);
  col->setSpacing(12);
  for (const QString &line : lines) {
    auto *label = new QLabel;
    // Service texts are never rich text: a guessed one could load local files.
    label->setTextFormat(Qt::PlainText);
    label->setText(breakable(line));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    // Each line in its own direction, whatever the reader around it: an
    // interface label leads its line, a Persian text reads from the right.
    label->setLayoutDirection(line.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    label->setFont(reader_style::sans(14));
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    col->addWidget(label);
  }
  return box;
}

// The sheet's panel: spinner, centred message or the list of cards.
class LookupPanel final : public QWidget {
public:
  // Pages go into the stack as spinner, message, list; the spinner, added first, is what a new
  // sheet shows until its fill replaces it.
  LookupPanel() {
    // openSheet uses this object name to find and close an earlier look-up sheet.
    setObjectName(QString::fromLatin1(kSheetName));
    setMinimumHeight(260);
    stack_ = new QStackedLayout(this);
    auto *waiting = new QWidget;
    auto *wl = new QVBoxLayout(waiting);
    wl->addWidget(new docpage::Spinner(36), 0, Qt::AlignCenter);
    stack_->addWidget(waiting);
    message_ = new QLabel;
    message_->setObjectName(QStringLiteral("lookupMessage"));
    message_->setTextFormat(Qt::PlainText);
    message_->setWordWrap(true);
    message_->setAlignment(Qt::AlignCenter);
    message_->setFont(reader_style::sans(14));
    message_->setContentsMargins(16, 16, 16, 16);
    stack_->addWidget(message_);
    scroll_ = new QScrollArea;
    scroll_->setObjectName(QStringLiteral("lookupList"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    // No sideways scrolling: long words are split by breakable instead, so the cards wrap to the
    // sheet's width.
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    stack_->addWidget(scroll_);
  }

  void showMessage(const QString &text) {
    message_->setText(text);
    stack_->setCurrentWidget(message_);
  }

  // Each call puts a new body into the scroll area in place of the one before. The closing stretch
  // keeps a few cards at the top instead of spreading them over the height.
  void showCards(const QList<QWidget *> &cards) {
    auto *body = new QWidget;
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(8, 8, 8, 8);
    col->setSpacing(16);
    for (QWidget *c : cards) col->addWidget(c);
    col->addStretch(1);
    scroll_->setWidget(body);
    stack_->setCurrentWidget(scroll_);
  }

private:
  QStackedLayout *stack_ = nullptr;
  QLabel *message_ = nullptr;
  QScrollArea *scroll_ = nullptr;
};

// A card that opens its term's link on a click.
class TermCard final : public QWidget {
public:
  TermCard(QWidget *content, QString link) : link_(std::move(link)) {
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(content);
    setCursor(Qt::PointingHandCursor);
    setObjectName(QStringLiteral("termCard"));
  }

protected:
  // Accepting the press makes the release come to this card. The link opens only if the release is
  // still inside it, so dragging off the card cancels the click.
  void mousePressEvent(QMouseEvent *event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent *event) override {
    if (rect().contains(event->position().toPoint())) openAddress(link_);
  }

private:
  QString link_;
};

// Returns null only for a null reader; otherwise the new panel, already shown in a bottom sheet
// with 12-pixel corners.
LookupPanel *openSheet(QWidget *reader) {
  if (!reader) return nullptr;
  Overlay *overlay = Overlay::of(reader);
  // One look-up sheet at a time: a newer one replaces the one before.
  for (OverlayHandle *h : overlay->openDialogs())
    if (h->panel() && h->panel()->objectName() == QLatin1String(kSheetName)) h->close();
  auto *panel = new LookupPanel;
  SheetOptions options;
  options.radius = 12;
  OverlayHandle *handle = overlay->showBottomSheet(panel, options);
  // The sheet belongs to its reader and goes with it.
  QObject::connect(reader, &QObject::destroyed, handle, [h = QPointer(handle)] {
    if (h) h->close();
  });
  return panel;
}

// Each entry becomes a three-line card: its title and its source, each after a localized label,
// then its text. A failure shows the error after the localized "error" word. No entries shows the
// no-data message, which is also what an empty query gets, since it never sends a request.
QCoro::Task<> fillDictionary(QPointer<LookupPanel> panel, QString text) {
  auto task = fetchDictionaryData(std::move(text));
  const Outcome<DictionaryEntry> outcome = co_await std::move(task);
  if (!panel) co_return;  // dismissed before the reply
  if (outcome.failed) co_return panel->showMessage(loc::t("error") + QStringLiteral(": ") + outcome.error);
  if (outcome.items.isEmpty()) co_return panel->showMessage(loc::t("no_data_available"));
  QList<QWidget *> cards;
  for (const DictionaryEntry &e : outcome.items)
    cards << card({loc::t("lookup_title") + QStringLiteral(": ") + e.title,
                   loc::t("domain") + QStringLiteral(": ") + e.source, e.text});
  panel->showCards(cards);
}

// Works like fillDictionary, but each card opens its term's link when clicked. The description is
// added as a third line only when the reply had one; a description that is present but not a
// string gives an empty third line.
QCoro::Task<> fillTerms(QPointer<LookupPanel> panel, QString text) {
  auto task = fetchEstelahnameData(std::move(text));
  const Outcome<Term> outcome = co_await std::move(task);
  if (!panel) co_return;
  if (outcome.failed) co_return panel->showMessage(loc::t("error") + QStringLiteral(": ") + outcome.error);
  if (outcome.items.isEmpty()) co_return panel->showMessage(loc::t("no_data_available"));
  QList<QWidget *> cards;
  for (const Term &t : outcome.items) {
    QStringList lines{loc::t("lookup_title") + QStringLiteral(": ") + t.title,
                      loc::t("domain") + QStringLiteral(": ") + t.domain};
    if (t.hasDescription) lines << t.description;
    cards << new TermCard(card(lines), t.link);
  }
  panel->showCards(cards);
}

}  // namespace

// Example: " word" + U+FFFC + " " gives "word". The placeholder is removed first so that the
// blanks beside it are trimmed too.
QString queryText(const QString &selected) {
  QString text = selected;
  text.remove(QChar(0xFFFC));
  // A drag takes the blank after a word along; an exact look-up of it finds nothing.
  return text.trimmed();
}

// A GET below the dictionary's base address carrying the token, the cleaned query, an exact match
// type and the filter from the settings.
ApiRequest dictionaryRequest(const QString &text) {
  return ApiRequest::get(QStringLiteral("/v3/search"), {{QStringLiteral("token"), settings::dictionaryToken()},
                                                        {QStringLiteral("q"), queryText(text)},
                                                        {QStringLiteral("type"), QStringLiteral("exact")},
                                                        {QStringLiteral("filter"), settings::dictionaryFilter()}});
}

// Always asks for the first page of terms; later pages are never requested.
ApiRequest thesaurusRequest(const QString &text) {
  return ApiRequest::get(QStringLiteral("/v1/terms"),
                         {{QStringLiteral("word"), queryText(text)}, {QStringLiteral("page"), QStringLiteral("1")}});
}

ApiClientOptions dictionaryClientOptions() { return lookupOptions(settings::dictionaryUrl()); }
ApiClientOptions thesaurusClientOptions() { return lookupOptions(settings::thesaurusUrl()); }

QUrl webSearchUrl(const QString &text) {
  // Parsed strictly, so a malformed setting yields an invalid URL, and the check below then
  // returns an empty one.
  QUrl url(settings::webSearchUrl(), QUrl::StrictMode);
  if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty() || !url.userInfo().isEmpty())
    return {};
  // Replaces any query the setting's address carried with q set to the cleaned text.
  url.setQuery(ApiClient::encodeQuery({{QStringLiteral("q"), queryText(text)}}), QUrl::StrictMode);
  return url;
}

// The cases are checked in this order, so a reply that timed out is reported as a timeout even if
// it also has no reply. A status error fills in the number, so 404 goes into the status text. An
// ok response that reaches the end gets the unreadable text.
QString errorText(const ApiResponse &r) {
  if (r.timedOut) return loc::t("lookup_error_timeout");
  if (r.refused) return loc::t("lookup_error_refused");
  if (!r.hasReply()) return loc::t("lookup_error_connection");
  if (!r.ok()) return loc::t("lookup_error_status").arg(r.status);
  return loc::t("lookup_error_unreadable");
}

QCoro::Task<Outcome<DictionaryEntry>> fetchDictionaryData(QString text) {
  Outcome<DictionaryEntry> out;
  // An empty query returns no items and no failure without sending anything, so the sheet shows
  // the no-data message.
  if (queryText(text).isEmpty()) co_return out;
  auto task = fetchEnvelope(dictionaryClientOptions(), dictionaryRequest(text), &out.error);
  const std::optional<QJsonObject> envelope = co_await std::move(task);
  if (!envelope) {
    out.failed = true;
    co_return out;
  }
  // The expected shape is {"data": {"results": [...]}}. A missing or null results member is read
  // as no entries; data that is not an object, or results of another type, fails as unreadable.
  const QJsonValue data = envelope->value(QLatin1String("data"));
  const QJsonValue results = data.toObject().value(QLatin1String("results"));
  if (!data.isObject() || !(results.isArray() || results.isUndefined() || results.isNull())) {
    out.failed = true;
    out.error = loc::t("lookup_error_unreadable");
    co_return out;
  }
  // Elements that are not objects are skipped, and fields missing from an object become empty
  // strings.
  for (const QJsonValue &v : results.toArray()) {
    if (!v.isObject()) continue;
    const QJsonObject o = v.toObject();
    out.items.append({textField(o, "title"), textField(o, "source"), textField(o, "text")});
  }
  co_return out;
}

QCoro::Task<Outcome<Term>> fetchEstelahnameData(QString text) {
  Outcome<Term> out;
  if (queryText(text).isEmpty()) co_return out;
  auto task = fetchEnvelope(thesaurusClientOptions(), thesaurusRequest(text), &out.error);
  const std::optional<QJsonObject> envelope = co_await std::move(task);
  if (!envelope) {
    out.failed = true;
    co_return out;
  }
  // Here data itself is the list of terms: missing or null means none, and anything else that is
  // not an array is unreadable.
  const QJsonValue data = envelope->value(QLatin1String("data"));
  if (!(data.isArray() || data.isUndefined() || data.isNull())) {
    out.failed = true;
    out.error = loc::t("lookup_error_unreadable");
    co_return out;
  }
  for (const QJsonValue &v : data.toArray()) {
    if (!v.isObject()) continue;
    const QJsonObject o = v.toObject();
    Term t;
    t.title = textField(o, "title");
    t.domain = textField(o, "domain");
    const QJsonValue d = o.value(QLatin1String("description"));
    // hasDescription is true whenever the member is present and not null, even when it is not a
    // string and description stays empty.
    t.hasDescription = !d.isUndefined() && !d.isNull();
    t.description = d.isString() ? d.toString() : QString();
    t.link = textField(o, "link");
    out.items.append(t);
  }
  co_return out;
}

// The fill keeps running after this returns; the handle found from the panel is that of the sheet
// just shown.
OverlayHandle *showDictionaryBottomSheet(QWidget *reader, const QString &text) {
  LookupPanel *panel = openSheet(reader);
  if (!panel) return nullptr;
  fillDictionary(QPointer(panel), text);
  return OverlayHandle::containing(panel);
}

OverlayHandle *showEstelahBottomSheet(QWidget *reader, const QString &text) {
  LookupPanel *panel = openSheet(reader);
  if (!panel) return nullptr;
  fillTerms(QPointer(panel), text);
  return OverlayHandle::containing(panel);
}

bool openAddress(const QString &address) {
  const QUrl url(address.trimmed(), QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  const bool web = url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
                   !url.host().isEmpty() && url.userInfo().isEmpty();
  const UrlOpener &open = opener();
  // A rejected address and an opener that reports failure end the same way: a warning naming the
  // address, and false.
  if (web && (open ? open(url) : QDesktopServices::openUrl(url))) return true;
  qWarning().noquote() << QStringLiteral("Could not launch ") + address;
  return false;
}

bool searchOnline(const QString &text) {
  // A query that cleans to nothing returns false without logging anything.
  if (queryText(text).isEmpty()) return false;
  const QUrl url = webSearchUrl(text);
  if (!url.isValid()) {
    qWarning().noquote() << "Could not launch the web search: its address is not https";
    return false;
  }
  // The built URL goes back through openAddress as text, so it meets the same checks and the same
  // opener.
  return openAddress(url.toString(QUrl::FullyEncoded));
}

// An empty function makes opener() falsy again, which sends addresses back to QDesktopServices.
void setUrlOpener(UrlOpener o) { opener() = std::move(o); }

}  // namespace word_lookups

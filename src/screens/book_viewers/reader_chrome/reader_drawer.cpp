/*
 * Builds the reader's start-side drawer and runs its three actions: the about-the-book sheet, a
 * share card and a favourite toggle. The option factories pick each reader's look. A ReaderDrawer
 * holds the document map, the last chosen sheet tab and an opening counter. buildDrawer makes
 * fresh content on each call, and its entries close the enclosing SideDrawer before acting.
 * showAboutDialog puts a sheet on the host's overlay and starts fetch, which fills the sheet only
 * if that same opening is still showing. The event filter on the host suspends and resumes the
 * sheet as the reader hides and shows.
 */
#include "screens/book_viewers/reader_chrome/reader_drawer.h"

#include "core/json.h"
#include "core/localization.h"
#include "core/overlay.h"
#include "screens/book_details/cubit/document_detail_cubit.h"
#include "screens/book_viewers/reader_chrome/reader_style.h"
#include "screens/book_viewers/reader_chrome/side_drawer.h"
#include "screens/book_viewers/reader_icons.h"
#include "services/favorite_service.h"
#include "services/message_service.h"
#include "widgets/dynamic_image_generator.h"
#include "widgets/key_activation.h"
#include "widgets/tappable.h"

#include <QDebug>
#include <QEvent>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QVBoxLayout>

using reader_style::kBrand;
using reader_style::sans;

namespace {
// Sample ids end in this suffix; aboutIdFor strips it, so with sampleKey set "81234000000" becomes
// "81234".
const QString kSampleSuffix = QStringLiteral("000000");
// The toolkit's light drawer colour, for the readers that take the theme's.
const QColor kThemeDrawer(0xFFFAFAFA);

// Awaits the generator's share task inside a coroutine of its own, so shareBook, which is not a
// coroutine, can start it and keep nothing.
QCoro::Task<> startShare(QWidget *context, QString image, QString title, QString producer, QString publisher,
                         QString webId) {
  auto task = DynamicImageGenerator().generateAndShareImage(context, image, title, producer, publisher, webId);
  co_await std::move(task);
}
}  // namespace

// ---------------------------------------------------------------- option sets

ReaderDrawerOptions ReaderDrawerOptions::textReader() { return {}; }

// Differs from textReader only in a start-aligned title and the theme's drawer colour; icons stay
// on.
ReaderDrawerOptions ReaderDrawerOptions::epubReader() {
  ReaderDrawerOptions o;
  o.centredTitle = false;
  o.background = kThemeDrawer;
  return o;
}

// Builds on epubReader, so it keeps the start-aligned title and theme colour, and adds sampleKey
// so the sheet asks for the book key, not the sample id.
ReaderDrawerOptions ReaderDrawerOptions::sampleText() {
  ReaderDrawerOptions o = epubReader();
  o.icons = false;
  o.sampleKey = true;
  o.sheet.about = AboutSheetLook::AboutTab::PlainText;
  return o;
}

// Everything from sampleText, plus a taller sheet top, a narrower tab header and bold roster and
// about text.
ReaderDrawerOptions ReaderDrawerOptions::sampleEpub() {
  ReaderDrawerOptions o = sampleText();
  o.sheet.topHeight = 200;
  o.sheet.tabHeaderWidth = 0.4;
  o.sheet.about = AboutSheetLook::AboutTab::PlainBold;
  o.sheet.rosterBold = true;
  return o;
}

// Starts from the defaults, unlike epubReader, so the header title stays centred and icons stay
// on; only the panel colour changes.
ReaderDrawerOptions ReaderDrawerOptions::pagedPdf() {
  ReaderDrawerOptions o;
  o.background = kThemeDrawer;
  return o;
}

// The only sample set that keeps entry icons, since it builds on pagedPdf rather than sampleText.
ReaderDrawerOptions ReaderDrawerOptions::samplePdf() {
  ReaderDrawerOptions o = pagedPdf();
  o.sampleKey = true;
  return o;
}

// ---------------------------------------------------------------- drawer

ReaderDrawer::ReaderDrawer(QWidget *host, QString bookId, ReaderDrawerOptions options)
    : QObject(host), host_(host), bookId_(std::move(bookId)), options_(std::move(options)) {
  // The host is the QObject parent, so Qt deletes the drawer with the reader, and the destructor
  // below closes any open sheet.
  setObjectName(QStringLiteral("readerDrawer"));
  // The sheet lives on the window's overlay: it follows the reader's visibility.
  if (host) host->installEventFilter(this);
}

ReaderDrawer::~ReaderDrawer() {
  // The reader is being torn down: focus must not go back into it.
  if (sheet_) sheet_->closeForGoneOwner();
}

// Only stores the map; content already built keeps the old title, and the next buildDrawer or
// action reads the new one.
void ReaderDrawer::setDocument(const QVariantMap &document) { document_ = document; }

// The suffix is removed only when both hold: "12000000" with sample true gives "12", while with
// sample false, or for "12", the id is returned unchanged. A bare "000000" gives an empty id, for
// which fetch asks nothing and shows an error.
QString ReaderDrawer::aboutIdFor(const QString &bookId, bool sample) {
  if (sample && bookId.endsWith(kSampleSuffix)) return bookId.chopped(kSampleSuffix.size());
  return bookId;
}

std::function<QWidget *()> ReaderDrawer::builder() {
  QPointer<ReaderDrawer> self(this);
  // The hook can outlive this drawer; then it still hands back a widget, an empty one, so the
  // caller never gets null.
  return [self]() -> QWidget * { return self ? self->buildDrawer() : new QWidget; };
}

// A null drawer is ignored; otherwise each call replaces the drawer's content with a newly built
// panel.
void ReaderDrawer::openIn(SideDrawer *drawer) {
  if (!drawer) return;
  drawer->setContent(buildDrawer());
  drawer->open();
}

QWidget *ReaderDrawer::buildDrawer() {
  auto *content = new QWidget;
  content->setObjectName(QStringLiteral("readerDrawerContent"));
  content->setAutoFillBackground(true);
  QPalette pal = content->palette();
  pal.setColor(QPalette::Window, options_.background);
  content->setPalette(pal);
  auto *column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // Without a document map, the panel is only the background colour, with no header and no
  // entries.
  if (!document_) {
    column->addStretch(1);
    return content;
  }

  auto *header = new QWidget(content);
  header->setObjectName(QStringLiteral("readerDrawerHeader"));
  header->setFixedHeight(160);
  header->setAutoFillBackground(true);
  QPalette hp = header->palette();
  hp.setColor(QPalette::Window, kBrand);
  header->setPalette(hp);
  auto *hbox = new QVBoxLayout(header);
  hbox->setContentsMargins(16, 16, 16, 16);
  auto *title = new QLabel(header);
  title->setObjectName(QStringLiteral("readerDrawerTitle"));
  title->setTextFormat(Qt::PlainText);
  // Plain-text format shows any markup in the title literally instead of rendering it.
  title->setText(json::text(QJsonObject::fromVariantMap(*document_), QStringLiteral("title")));
  title->setWordWrap(true);
  title->setFont(sans(18, true));
  title->setAlignment(options_.centredTitle ? Qt::AlignCenter : (Qt::AlignVCenter | Qt::AlignLeading));
  QPalette tp = title->palette();
  tp.setColor(QPalette::WindowText, Qt::white);
  title->setPalette(tp);
  hbox->addWidget(title);
  column->addWidget(header);

  // Each entry closes the drawer first, then acts.
  QPointer<ReaderDrawer> self(this);
  // The lambdas hold a QPointer, so an entry tapped after the drawer object is gone does nothing.
  column->addWidget(entry("about_book", "info", [self] {
    if (self) self->showAboutDialog();
  }));
  column->addWidget(entry("share_book", "share", [self] {
    if (self) self->shareBook();
  }));
  column->addWidget(entry("add_to_favorites", "bookmark", [self] {
    if (self) self->toggleFavorite();
  }));
  column->addStretch(1);
  return content;
}

QWidget *ReaderDrawer::entry(const char *key, const char *icon, std::function<void()> action) {
  auto *row = new QWidget;
  row->setObjectName(QStringLiteral("readerDrawerEntry_") + QLatin1String(key));
  row->setFixedHeight(56);
  auto *h = new QHBoxLayout(row);
  h->setContentsMargins(16, 0, 16, 0);
  h->setSpacing(24);
  if (options_.icons) {
    auto *mark = new QLabel(row);
    mark->setObjectName(QStringLiteral("readerDrawerIcon"));
    mark->setPixmap(reader_icons::icon(icon, kBrand, 24).pixmap(24, 24));
    h->addWidget(mark);
  }
  auto *text = new QLabel(row);
  text->setTextFormat(Qt::PlainText);
  text->setText(loc::t(key));
  text->setFont(sans(16));
  QPalette pal = text->palette();
  pal.setColor(QPalette::WindowText, Qt::black);
  text->setPalette(pal);
  h->addWidget(text, 1);
  // Walks up from the row to the nearest SideDrawer ancestor and closes it before running the
  // action. A row placed outside any SideDrawer still runs its action.
  const auto act = [row, action = std::move(action)] {
    for (QWidget *w = row->parentWidget(); w; w = w->parentWidget()) {
      if (auto *drawer = qobject_cast<SideDrawer *>(w)) {
        drawer->close();
        break;
      }
    }
    action();
  };
  // The same act serves touch and mouse here and the keyboard below, so all three inputs close the
  // drawer first.
  Tappable::attach(row, act);
  // Tab and the arrows reach the entry; Enter and Space press it.
  keys::makeActivatable(row, act, 4, kBrand, 2);
  return row;
}

// ---------------------------------------------------------------- actions

void ReaderDrawer::shareBook() {
  QWidget *host = host_;
  // Either a reader already deleted or a drawer with no document map leaves sharing silently.
  if (!host || !document_) return;
  const QJsonObject doc = QJsonObject::fromVariantMap(*document_);
  const QString title = json::text(doc, QStringLiteral("title"));
  const QString webId = json::text(doc, QStringLiteral("web_id"));
  // Without a title or a link there is no card worth sharing.
  if (title.trimmed().isEmpty() || webId.trimmed().isEmpty()) {
    qWarning() << "share: the document has no title or web id";
    MessageService::errorMsg(host, loc::t("an_error_occurred"));
    return;
  }
  // A missing producer or publisher (library maps carry none) only leaves its line out.
  auto task = startShare(host, json::text(doc, QStringLiteral("image")), title,
                         json::text(json::object(doc, QStringLiteral("producer")), QStringLiteral("title")),
                         json::text(json::object(doc, QStringLiteral("publisher")), QStringLiteral("title")), webId);
  // The returned task is dropped on purpose; the share runs on from inside startShare.
  Q_UNUSED(task);
}

QCoro::Task<> ReaderDrawer::toggleFavorite() {
  QPointer<QWidget> host = host_;
  // The host is held as a QPointer because it is used again after the co_await, when the reader
  // may be gone.
  if (!host || !document_) co_return;
  const QString id = json::text(QJsonObject::fromVariantMap(*document_), QStringLiteral("id"));
  if (id.trimmed().isEmpty()) {
    MessageService::errorMsg(host, QString::fromUtf8(FavoriteService::errorText));
    co_return;
  }
  // The service is a local of the coroutine frame, so it stays alive while addToFavorite is
  // awaited.
  FavoriteService service;
  auto toggle = service.addToFavorite(id, host);
  co_await std::move(toggle);
}

// ---------------------------------------------------------------- sheet

void ReaderDrawer::showAboutDialog() {
  QWidget *host = host_;
  // One sheet at a time, and only over a reader that is on screen.
  if (!host || !host->isVisible() || (sheet_ && sheet_->isOpen())) return;
  Overlay *overlay = Overlay::of(host);
  if (!overlay) return;
  // The sheet opens on tab_, and tabChosen writes back into tab_, so reopening during this reader
  // shows the tab last picked.
  auto *sheet = new AboutBookSheet(options_.sheet, tab_);
  connect(sheet, &AboutBookSheet::tabChosen, this, [this](int index) { tab_ = index; });
  SheetOptions o;
  o.maxHeightFraction = 0.7;
  sheet_ = overlay->showBottomSheet(sheet, o);
  // Each opening gets a new number. If the sheet is opened as 1, closed and opened as 2, a late
  // reply for 1 finds opening_ at 2 and is dropped.
  const quint64 opening = ++opening_;
  auto task = fetch(this, sheet, aboutId(), opening);
  Q_UNUSED(task);
}

QCoro::Task<> ReaderDrawer::fetch(QPointer<ReaderDrawer> self, QPointer<AboutBookSheet> sheet, QString id,
                                  quint64 opening) {
  // This runs before the first suspension, straight from showAboutDialog, while the newly shown
  // sheet still exists.
  sheet->showLoading();
  QJsonValue reply;
  // An empty id names no document: nothing is asked.
  if (!id.isEmpty()) {
    DocumentDetailCubit cubit;
    auto request = cubit.getDocDataFuture(id);
    reply = co_await std::move(request);
  }
  // A reply for a closed sheet or an earlier opening changes nothing.
  if (!self || !sheet || self->opening_ != opening || !self->sheet_ || !self->sheet_->isOpen()) co_return;
  // A reply that is not an object becomes an empty object here, so a failed or empty request falls
  // through to showError.
  const QJsonValue data = reply.toObject().value(QStringLiteral("data"));
  if (!data.isObject()) {
    sheet->showError();
    co_return;
  }
  sheet->showDetail(data.toObject());
}

AboutDetailTabs *ReaderDrawer::detailTabs(const QJsonObject &detail) const {
  // A new block on each call, opening on the tab last chosen and styled by this reader's sheet
  // look.
  return new AboutDetailTabs(detail, options_.sheet, tab_);
}

bool ReaderDrawer::eventFilter(QObject *watched, QEvent *event) {
  // Only the host's events matter, and only while a sheet handle exists.
  if (watched == host_ && sheet_) {
    // Hidden under another page (a contributor page opened from the sheet),
    // shown again when the reader is back.
    if (event->type() == QEvent::Hide) sheet_->setSuspended(true);
    if (event->type() == QEvent::Show) sheet_->setSuspended(false);
  }
  // The event is passed on, never consumed, so the reader still handles its own Hide and Show.
  return QObject::eventFilter(watched, event);
}

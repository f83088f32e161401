/*
 * Builds a book's information sheet as a stack that switches between a loading indicator, a fixed
 * "Error" label and a scrolling detail view made from one JSON record. The detail view puts the
 * cover beside the title and contributor lines, then a grid of facts, then AboutDetailTabs, whose
 * two pages hold the description and the contents. Contributor names become links only when
 * contributorPath accepts their web id, and tapping one routes through openContributor. Every text
 * from the service reaches the screen as plain text or through the inert HTML view. The sheet
 * stores the chosen tab, so a detail view rebuilt by showDetail opens on the same tab, and it
 * reports each change through tabChosen.
 */
#include "screens/book_viewers/reader_chrome/about_book_sheet.h"

#include "core/api_client.h"
#include "core/justify.h"
#include "core/json.h"
#include "core/localization.h"
#include "core/router.h"
#include "core/url_policy.h"
#include "screens/book_viewers/reader_chrome/reader_style.h"
#include "widgets/fitted_label.h"
#include "widgets/hover_text.h"
#include "widgets/inert_html_view.h"
#include "widgets/loading_widget.h"
#include "widgets/picture_box.h"
#include "widgets/tappable.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QVBoxLayout>

using reader_style::kBrand;

namespace {
const QColor kLinkHover(0xFF015247);
const QColor kBorder(0xFFBDBDBD);
const QColor kInk(0, 0, 0, 222);  // black at 87 %
// These two heights give AboutDetailTabs its fixed height, and both placeHeader and paintEvent use
// them to place the header strip and the box below it.
constexpr int kHeaderHeight = 44;
constexpr int kBoxHeight = 270;
// Every line of the details sits at the right edge, whatever the language.
constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter;

// Takes the named family at the given pixel size and sets the weight to bold or normal, so every
// call sets the weight explicitly.
QFont yekan(int px, bool bold = false) {
  QFont f = reader_style::family(QStringLiteral("yekan"), px);
  f.setWeight(bold ? QFont::Bold : QFont::Normal);
  return f;
}

// Service texts are never read as rich text (a guessing label loads files).
QLabel *plainLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent = nullptr) {
  // With no parent the label has no owner until a layout or another widget takes it, and every
  // caller here adds it to one.
  auto *l = new QLabel(parent);
  l->setTextFormat(Qt::PlainText);
  l->setText(text);
  l->setFont(font);
  l->setAlignment(kRight);
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, color);
  l->setPalette(pal);
  return l;
}

// The localised text of the key followed by ": ", used as the start of a detail line or a fact.
QLabel *labelText(const char *key) { return plainLabel(loc::t(key) + QStringLiteral(": "), yekan(16), Qt::black); }

// A thin scroll bar in the brand colour, no arrows.
void thinScrollBar(QAbstractScrollArea *area) {
  // The zero-height add-line and sub-line rules remove the arrow buttons, and the handle's 32 px
  // minimum keeps it big enough to grab on long texts.
  area->verticalScrollBar()->setStyleSheet(QStringLiteral(
      "QScrollBar:vertical { background: transparent; width: 8px; margin: 2px; }"
      "QScrollBar::handle:vertical { background: #009883; border-radius: 2px; min-height: 32px; }"
      "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
      "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
}

// The line is painted only because autoFillBackground is on; without it the palette's Window
// colour would never be drawn.
QFrame *divider() {
  auto *line = new QFrame;
  line->setObjectName(QStringLiteral("aboutDivider"));
  line->setFixedHeight(1);
  line->setAutoFillBackground(true);
  QPalette pal = line->palette();
  pal.setColor(QPalette::Window, QColor(0xFF9E9E9E));
  line->setPalette(pal);
  return line;
}

// A contributor's name: a link to its page when its web id makes one,
// else plain text.
QWidget *contributor(const QString &title, const QString &prefix, const QString &webId, bool elide = false) {
  // The path decides three things at once: underline, link colour and whether a tap handler and
  // hover wrapper are added. A linked name returns the HoverText wrapper, and an unlinked one
  // returns the bare label.
  const std::optional<QString> path = about_book::contributorPath(prefix, webId);
  QFont f = yekan(16);
  f.setUnderline(path.has_value());
  QLabel *face = nullptr;
  if (elide) {
    auto *fitted = new FittedLabel;
    fitted->setTextFormat(Qt::PlainText);
    fitted->setText(title);
    fitted->setFont(f);
    fitted->setAlignment(kRight);
    face = fitted;
  } else {
    face = plainLabel(title, f, Qt::black);
  }
  QPalette pal = face->palette();
  pal.setColor(QPalette::WindowText, path ? kBrand : QColor(Qt::black));
  face->setPalette(pal);
  if (!path) {
    face->setObjectName(QStringLiteral("aboutPlainName"));
    return face;
  }
  face->setObjectName(QStringLiteral("aboutLink"));
  face->setProperty("path", *path);
  face->setCursor(Qt::PointingHandCursor);
  // The sheet stays open under the contributor page.
  const QString p = prefix;
  const QString id = webId;
  Tappable::attach(face, [p, id] { about_book::openContributor(p, id); });
  auto *hover = new HoverText(face, kLinkHover);
  hover->setObjectName(QStringLiteral("aboutLinkHover"));
  if (elide) hover->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  return hover;
}

// A line of the details: the label, then the value, pushed to the right
// edge in either direction.
QWidget *line(QLabel *label, QWidget *value) {
  // A mirrored layout reverses the item order. In left-to-right the stretch goes first, and in
  // right-to-left it goes last, so the label and value end up at the right edge either way. With a
  // null value the row holds only the label.
  auto *row = new QWidget;
  auto *h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(0);
  const bool rtl = QGuiApplication::isRightToLeft();
  if (!rtl) h->addStretch(1);
  h->addWidget(label);
  if (value) h->addWidget(value);
  if (rtl) h->addStretch(1);
  return row;
}

// One row of names in reading order from the start side, each at its own
// width; what does not fit is cut off at the far side (it never scrolls).
class ClippedRow final : public QWidget {
public:
  using QWidget::QWidget;
  // There is no layout, so an item gets its position only in resizeEvent. An item added after the
  // last resize stays unplaced until the row is resized again.
  void add(QWidget *w) {
    w->setParent(this);
    items_.append(w);
  }
  // Widths add up and the height is the tallest item. For example, items 40×20 and 60×24 give a
  // hint of 100×24.
  [[nodiscard]] QSize sizeHint() const override {
    int w = 0, h = 0;
    for (QWidget *item : items_) {
      w += item->sizeHint().width();
      h = std::max(h, item->sizeHint().height());
    }
    return {w, h};
  }
  // A minimum width of zero lets the parent layout squeeze the row below its content. The items
  // then run past the row's edge and are clipped there.
  [[nodiscard]] QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
  // Each item keeps its hint size and is centred vertically. In right-to-left, x is counted from
  // the right edge: in a row 100 wide, items 40 and 60 wide land at x 60 and x 0.
  void resizeEvent(QResizeEvent *) override {
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    int x = 0;
    for (QWidget *item : items_) {
      const QSize s = item->sizeHint();
      const int y = (height() - s.height()) / 2;
      item->setGeometry(rtl ? width() - x - s.width() : x, y, s.width(), s.height());
      x += s.width();
    }
  }

private:
  QList<QWidget *> items_;
};

// The trailing stretch keeps the label and value together at the start side of the cell. The
// value's object name ends with the fact's key.
QWidget *fact(const char *key, const QString &value) {
  auto *cell = new QWidget;
  auto *h = new QHBoxLayout(cell);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(0);
  h->addWidget(labelText(key));
  QLabel *v = plainLabel(value, reader_style::sans(16), Qt::black);
  v->setObjectName(QStringLiteral("aboutFact_") + QLatin1String(key));
  h->addWidget(v);
  h->addStretch(1);
  return cell;
}

// The description as written, drawn inertly.
QWidget *htmlTab(const QString &html) {
  // The viewport does not fill its background, so the white box painted by AboutDetailTabs shows
  // behind the text.
  auto *view = new InertHtmlView;
  view->setObjectName(QStringLiteral("aboutDescription"));
  InertHtmlView::Style s;
  s.font = yekan(14);
  s.color = kInk;
  s.alignment = Qt::AlignJustify;
  s.preserveWhiteSpace = true;
  view->setFrameShape(QFrame::NoFrame);
  view->viewport()->setAutoFillBackground(false);
  view->setContent(html, s);
  thinScrollBar(view);
  return view;
}

// Plain text, justified, scrolling inside the box.
QWidget *plainTab(const QString &text, bool bold, const char *name) {
  // Links are neither followed nor opened outside. The alignment comes from justify::alignmentFor
  // on the text itself. Breaking anywhere lets long unbroken words wrap, which matters because the
  // horizontal bar is off.
  auto *view = new QTextBrowser;
  view->setObjectName(QLatin1String(name));
  view->setOpenLinks(false);
  view->setOpenExternalLinks(false);
  view->setFrameShape(QFrame::NoFrame);
  view->viewport()->setAutoFillBackground(false);
  view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view->document()->setDefaultFont(yekan(16, bold));
  QTextOption option = view->document()->defaultTextOption();
  option.setAlignment(justify::alignmentFor(text));
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  view->document()->setDefaultTextOption(option);
  view->setPlainText(text);
  thinScrollBar(view);
  return view;
}

// A text value of the record, or nothing when it is missing, null or blank.
std::optional<QString> textOf(const QJsonObject &o, const QString &key) {
  // Numbers, null, missing keys and whitespace-only strings all give nullopt. Any other string is
  // returned untrimmed.
  const QJsonValue v = o.value(key);
  if (!v.isString() || v.toString().trimmed().isEmpty()) return std::nullopt;
  return v.toString();
}
}  // namespace

// ---------------------------------------------------------------- links

namespace about_book {
// An empty id, "." or ".." is refused before it is joined to the prefix, because as a path segment
// they would name the same or the parent level. The joined path must then pass
// UrlPolicy::allowsInternalPath, or no link is made.
std::optional<QString> contributorPath(const QString &prefix, const QString &webId) {
  if (webId.isEmpty() || webId == QLatin1String(".") || webId == QLatin1String("..")) return std::nullopt;
  const QString path = prefix + ApiClient::segment(webId);
  if (!UrlPolicy::allowsInternalPath(path)) return std::nullopt;
  return path;
}

// Returns false when no path can be made or no router exists. Otherwise it pushes the path with
// the web id as "arguments", ignores the push result and returns true.
bool openContributor(const QString &prefix, const QString &webId) {
  const std::optional<QString> path = contributorPath(prefix, webId);
  Router *router = Router::instance();
  if (!path || !router) return false;
  auto push = router->push(*path, {{QStringLiteral("arguments"), webId}});
  Q_UNUSED(push);
  return true;
}
}  // namespace about_book

// ---------------------------------------------------------------- tabs

AboutDetailTabs::AboutDetailTabs(const QJsonObject &detail, const AboutSheetLook &look, int chosen, QWidget *parent)
    : QWidget(parent), look_(look), index_(chosen == 1 ? 1 : 0) {
  setObjectName(QStringLiteral("aboutDetailTabs"));
  setFixedHeight(kHeaderHeight + kBoxHeight);
  header_ = new QWidget(this);
  header_->setObjectName(QStringLiteral("aboutTabHeader"));
  auto *h = new QHBoxLayout(header_);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(0);
  // Each key is used both for the localised tab title and for the tab's object name, which texts()
  // relies on to leave tab titles out.
  const char *keys[2] = {"about", "roster"};
  for (int i = 0; i < 2; ++i) {
    auto *tab = new QLabel(header_);
    tab->setObjectName(QStringLiteral("aboutTab_") + QLatin1String(keys[i]));
    tab->setTextFormat(Qt::PlainText);
    tab->setText(loc::t(keys[i]));
    tab->setAlignment(Qt::AlignCenter);
    tab->setFont(yekan(18));
    tab->setCursor(Qt::PointingHandCursor);
    Tappable::attach(tab, [this, i] { setCurrentIndex(i); });
    h->addWidget(tab, 1);
    tabs_[i] = tab;
    tabLabels_[i] = tab;
  }

  stack_ = new QStackedWidget(this);
  stack_->setObjectName(QStringLiteral("aboutTabBox"));
  // With no description, the HTML look shows the localised notice escaped, since it is placed into
  // HTML. The plain looks show an empty page instead.
  const std::optional<QString> description = textOf(detail, QStringLiteral("description"));
  switch (look_.about) {
    case AboutSheetLook::AboutTab::Html:
      stack_->addWidget(htmlTab(description ? *description : loc::t("information_not_registered").toHtmlEscaped()));
      break;
    case AboutSheetLook::AboutTab::PlainText:
    case AboutSheetLook::AboutTab::PlainBold:
      stack_->addWidget(plainTab(description.value_or(QString()), look_.about == AboutSheetLook::AboutTab::PlainBold,
                                 "aboutDescription"));
      break;
  }
  const std::optional<QString> contents = textOf(detail, QStringLiteral("contents"));
  stack_->addWidget(plainTab(contents ? *contents : loc::t("information_not_registered"), look_.rosterBold,
                             "aboutContents"));
  stack_->setCurrentIndex(index_);
  // Colours the starting tab. setCurrentIndex would skip this because the index is already set.
  restyle();
}

void AboutDetailTabs::setCurrentIndex(int index) {
  // An index out of range or the current one does nothing, so currentChanged fires only on a real
  // change.
  if (index < 0 || index > 1 || index == index_) return;
  index_ = index;
  stack_->setCurrentIndex(index);
  restyle();
  Q_EMIT currentChanged(index);
}

// Gives nullptr for any index other than 0 or 1. page() passes the index to the stack, which also
// gives nullptr out of range, and pageText then returns an empty text.
QWidget *AboutDetailTabs::tabButton(int index) const { return index == 0 || index == 1 ? tabs_[index] : nullptr; }
QWidget *AboutDetailTabs::page(int index) const { return stack_->widget(index); }

QString AboutDetailTabs::pageText(int index) const {
  if (auto *inert = qobject_cast<InertHtmlView *>(page(index))) return inert->plainText();
  if (auto *plain = qobject_cast<QTextBrowser *>(page(index))) return plain->toPlainText();
  return {};
}

void AboutDetailTabs::restyle() {
  for (int i = 0; i < 2; ++i) {
    QPalette pal = tabLabels_[i]->palette();
    // The selected tab takes the brand colour and the other takes grey; the header has no other
    // mark of selection.
    pal.setColor(QPalette::WindowText, i == index_ ? kBrand : QColor(0xFF9E9E9E));
    tabLabels_[i]->setPalette(pal);
  }
}

void AboutDetailTabs::placeHeader() {
  // The header covers the tabHeaderWidth fraction of the width at the right edge. For example,
  // width 400 and fraction 0.5 give a header 200 wide at x 200. The page sits 12 px inside the box
  // on every side.
  const int w = static_cast<int>(width() * look_.tabHeaderWidth);
  header_->setGeometry(width() - w, 0, w, kHeaderHeight);
  stack_->setGeometry(QRect(0, kHeaderHeight, width(), kBoxHeight).adjusted(12, 12, -12, -12));
}

void AboutDetailTabs::resizeEvent(QResizeEvent *) { placeHeader(); }

void AboutDetailTabs::paintEvent(QPaintEvent *) {
  // One outline around the header and the box: the header stands on the
  // box like a folder tab, the box's top-right corner square under it.
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Half-pixel insets put the 1 px pen on pixel centres. The header's bottom is not inset, and the
  // tab path runs one pixel below it, so the tab overlaps the box and the union joins them without
  // a gap.
  const QRectF head = QRectF(header_->geometry()).adjusted(0.5, 0.5, -0.5, 0);
  const QRectF box = QRectF(0, kHeaderHeight, width(), kBoxHeight).adjusted(0.5, 0, -0.5, -0.5);
  constexpr qreal r = 8;
  QPainterPath tab;
  tab.moveTo(head.left(), head.bottom() + 1);
  tab.lineTo(head.left(), head.top() + r);
  tab.quadTo(head.topLeft(), QPointF(head.left() + r, head.top()));
  tab.lineTo(head.right() - r, head.top());
  tab.quadTo(head.topRight(), QPointF(head.right(), head.top() + r));
  tab.lineTo(head.right(), head.bottom() + 1);
  tab.closeSubpath();
  QPainterPath body;
  body.moveTo(box.right(), box.top());
  body.lineTo(box.right(), box.bottom() - r);
  body.quadTo(box.bottomRight(), QPointF(box.right() - r, box.bottom()));
  body.lineTo(box.left() + r, box.bottom());
  body.quadTo(box.bottomLeft(), QPointF(box.left(), box.bottom() - r));
  body.lineTo(box.left(), box.top() + r);
  body.quadTo(box.topLeft(), QPointF(box.left() + r, box.top()));
  body.closeSubpath();
  // Uniting and simplifying leaves one outer outline. Without this, the stroke would also draw the
  // line where the tab meets the box.
  const QPainterPath shape = tab.united(body).simplified();
  p.fillPath(shape, Qt::white);
  p.setPen(QPen(kBorder, 1));
  p.drawPath(shape);
}

// ---------------------------------------------------------------- sheet

AboutBookSheet::AboutBookSheet(AboutSheetLook look, int chosenTab, QWidget *parent)
    : QWidget(parent), look_(look), chosenTab_(chosenTab) {
  // The loading page is index 0 and the error label index 1; showLoading and showError depend on
  // this order. The detail view is added after both.
  setObjectName(QStringLiteral("aboutBookSheet"));
  auto *box = new QVBoxLayout(this);
  box->setContentsMargins(16, 16, 16, 16);
  stack_ = new QStackedWidget(this);
  box->addWidget(stack_);
  auto *loading = new LoadingWidget;
  loading->setObjectName(QStringLiteral("aboutLoading"));
  stack_->addWidget(loading);
  // Shown as it stands, in no language of its own.
  auto *error = new QLabel(QStringLiteral("Error"));
  error->setObjectName(QStringLiteral("aboutError"));
  error->setTextFormat(Qt::PlainText);
  error->setAlignment(Qt::AlignCenter);
  stack_->addWidget(error);
}

QSize AboutBookSheet::sizeHint() const {
  // The overlay holds the sheet to 70 % of the window.
  const int h = window() ? window()->height() : 600;
  return {QWidget::sizeHint().width(), h};
}

void AboutBookSheet::showLoading() {
  shown_ = Shown::Loading;
  stack_->setCurrentIndex(0);
}

void AboutBookSheet::showError() {
  shown_ = Shown::Error;
  stack_->setCurrentIndex(1);
}

void AboutBookSheet::showDetail(const QJsonObject &detail) {
  // The old view is taken out of the stack and deleted only once control returns to the event
  // loop, so it stays valid until then. Pages 0 and 1 keep their indices.
  if (detail_) {
    stack_->removeWidget(detail_);
    detail_->deleteLater();
  }
  detail_ = buildDetail(detail);
  stack_->addWidget(detail_);
  stack_->setCurrentWidget(detail_);
  shown_ = Shown::Detail;
}

QWidget *AboutBookSheet::buildDetail(const QJsonObject &detail) {
  auto *scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("aboutDetail"));
  // A resizable widget makes the column follow the viewport's width, so rows wrap and elide
  // instead of scrolling sideways.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  thinScrollBar(scroll);
  auto *column = new QWidget;
  column->setObjectName(QStringLiteral("aboutDetailColumn"));
  auto *v = new QVBoxLayout(column);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(8);

  // Cover at the start side, a third of the width; the details beside it.
  auto *top = new QWidget;
  top->setFixedHeight(look_.topHeight);
  auto *row = new QHBoxLayout(top);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  auto *cover = new PictureBox;
  cover->setObjectName(QStringLiteral("aboutCover"));
  cover->setRadius(12);
  cover->setFallbackColor(QColor(0xFFEEEEEE));
  cover->setSource(json::text(detail, QStringLiteral("image")), PictureBox::Fit::Contain);
  // Both sides ignore their own hints, so the stretches 1 and 2 split the width one to two. For
  // example, 300 px minus the 12 px spacing gives about 96 and 192.
  cover->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
  row->addWidget(cover, 1);

  auto *details = new QWidget;
  details->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
  auto *d = new QVBoxLayout(details);
  d->setContentsMargins(0, 0, 0, 0);
  d->setSpacing(4);
  QLabel *title = plainLabel(json::text(detail, QStringLiteral("title")), yekan(22, true), Qt::black);
  title->setObjectName(QStringLiteral("aboutTitle"));
  title->setWordWrap(true);
  // Ignored width makes a long title wrap instead of widening the details column.
  title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  d->addWidget(title);

  // The authors in one row that does not scroll: what does not fit is cut.
  auto *names = new ClippedRow;
  names->setObjectName(QStringLiteral("aboutAuthors"));
  // Authors come from the "data" array inside "authors". Non-object entries are skipped before the
  // flag changes, so a separator goes only between real names.
  const QJsonArray authors = json::array(json::object(detail, QStringLiteral("authors")), QStringLiteral("data"));
  bool first = true;
  for (const QJsonValue &entry : authors) {
    if (!entry.isObject()) continue;
    const QJsonObject author = entry.toObject();
    if (!first) names->add(plainLabel(QStringLiteral(" \u060C"), yekan(16), Qt::black));
    first = false;
    names->add(contributor(json::text(author, QStringLiteral("title")), QStringLiteral("/authors/"),
                           json::text(author, QStringLiteral("web_id"))));
  }
  QWidget *authorsLine = line(labelText("author"), names);
  // The fixed height keeps the row one line tall, since ClippedRow cuts rather than wraps.
  authorsLine->setFixedHeight(50);
  d->addWidget(authorsLine);

  const QJsonObject producer = json::object(detail, QStringLiteral("producer"));
  const QJsonObject publisher = json::object(detail, QStringLiteral("publisher"));
  // An empty producer or publisher object leaves the label alone on its line. Only the publisher's
  // name is elided to fit.
  d->addWidget(line(labelText("producer"),
                    producer.isEmpty() ? nullptr
                                       : contributor(json::text(producer, QStringLiteral("title")),
                                                     QStringLiteral("/producers/"),
                                                     json::text(producer, QStringLiteral("web_id")))));
  d->addWidget(line(labelText("publisher"),
                    publisher.isEmpty() ? nullptr
                                        : contributor(json::text(publisher, QStringLiteral("title")),
                                                      QStringLiteral("/publishers/"),
                                                      json::text(publisher, QStringLiteral("web_id")), true)));
  d->addStretch(1);
  row->addWidget(details, 2);
  v->addWidget(top);

  v->addWidget(divider());
  // Each row holds two facts with equal stretch and is added straight to the column through the
  // captured layout.
  auto factRow = [&](const char *k1, const QString &v1, const char *k2, const QString &v2) {
    auto *r = new QWidget;
    auto *h = new QHBoxLayout(r);
    h->setContentsMargins(0, 4, 0, 4);
    h->setSpacing(8);
    h->addWidget(fact(k1, v1), 1);
    h->addWidget(fact(k2, v2), 1);
    v->addWidget(r);
  };
  // Null facts show nothing (json::text gives an empty text for them).
  factRow("page_count", json::text(detail, QStringLiteral("page")), "release_year",
          json::text(detail, QStringLiteral("publish_date")));
  factRow("language", json::text(json::object(detail, QStringLiteral("language")), QStringLiteral("title")), "size",
          json::text(detail, QStringLiteral("size")));
  v->addWidget(divider());

  // The tabs start on the tab last chosen on this sheet. Each change is stored before it is passed
  // on, so a later showDetail opens the same tab.
  tabs_ = new AboutDetailTabs(detail, look_, chosenTab_);
  connect(tabs_, &AboutDetailTabs::currentChanged, this, [this](int index) {
    chosenTab_ = index;
    Q_EMIT tabChosen(index);
  });
  v->addWidget(tabs_);
  v->addStretch(1);
  scroll->setWidget(column);
  // Both the viewport and the column are transparent, so the sheet's own background shows behind
  // the details.
  scroll->viewport()->setAutoFillBackground(false);
  column->setAutoFillBackground(false);
  return scroll;
}

// Gathers the text of every label in the detail view, in findChildren order, leaving out tab
// titles. The list is empty until a detail view exists.
QStringList AboutBookSheet::texts() const {
  QStringList out;
  if (!detail_) return out;
  for (QLabel *l : detail_->findChildren<QLabel *>())
    if (!l->objectName().startsWith(QLatin1String("aboutTab_"))) out << l->text();
  return out;
}

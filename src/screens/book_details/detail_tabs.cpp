/*
 * Builds the document page's tab box. `TabStrip` paints the titles itself and reports a click or
 * an arrow key through its callback. The callback calls `DetailTabs::select`, which switches the
 * stack, the strip and the index kept in the page state. Each page starts as an empty placeholder
 * in a `QStackedWidget`, beside a builder in `builders_`. `make` swaps the real page in the first
 * time that tab is needed and then clears the builder. `htmlPage` and `detailTabWidget` build the
 * page contents and are also used outside the tabs.
 */
#include "screens/book_details/detail_tabs.h"

#include "core/json.h"
#include "core/localization.h"
#include "screens/book_details/comments_widget.h"
#include "screens/book_details/document_page_state.h"
#include "screens/book_details/document_style.h"
#include "widgets/fitted_label.h"
#include "widgets/inert_html_view.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <utility>

using namespace docpage;

namespace {
// The strip of titles; the chosen one in the brand colour over an underline
// 3 thick, the others at 40 %.
class TabStrip final : public QWidget {
public:
  TabStrip(QStringList titles, int fontSize, bool scrollable, std::function<void(int)> onTap, QWidget *parent)
      : QWidget(parent), titles_(std::move(titles)), scrollable_(scrollable), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("tabStrip"));
    setFont(docpage::font("yekan", fontSize));
    // The strip is 30 taller than the font: 48 at size 18 and 44 at size 14.
    setFixedHeight(fontSize + 30);
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the strip; the arrow keys then choose a title.
    setFocusPolicy(Qt::TabFocus);
  }
  void setCurrent(int index) {
    current_ = index;
    update();
  }
  // Tab rectangles in reading order.
  QRect tabRect(int index) const {
    // A scrollable strip gives each tab its text width plus 32 and places it after the widths of
    // the earlier tabs. A fixed strip splits the width equally. In right-to-left the x is counted
    // from the right edge: width 300 with three tabs puts tab 0 at 200..300.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    int x = 0;
    int w = 0;
    if (scrollable_) {
      for (int i = 0; i <= index; ++i) {
        w = titleWidth(i);
        if (i < index) x += w;
      }
    } else {
      // Guards the division when there are no titles.
      w = titles_.isEmpty() ? 0 : width() / int(titles_.size());
      x = index * w;
    }
    return {rtl ? width() - x - w : x, 0, w, height()};
  }
  QSize sizeHint() const override {
    int w = 0;
    for (int i = 0; i < titles_.size(); ++i) w += titleWidth(i);
    return {w, height()};
  }
  // A scrollable strip never shrinks below its titles; a fixed one may shrink to nothing.
  QSize minimumSizeHint() const override { return {scrollable_ ? sizeHint().width() : 0, height()}; }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(font());
    for (int i = 0; i < titles_.size(); ++i) {
      const QRect r = tabRect(i);
      QColor c = brand;
      if (i != current_) c.setAlphaF(0.4);
      p.setPen(c);
      // A long translation is drawn smaller, never with its ends cut.
      const QRect box = r.adjusted(4, 0, -4, -3);
      // The font is copied again for each title, so one title that is shrunk does not shrink the
      // next.
      QFont f = font();
      const QString title = fitText(f, titles_.at(i), box.width());
      p.setFont(f);
      p.drawText(box, Qt::AlignCenter, title);
      // The underline fills the bottom three rows of the tab, from `bottom() - 2` to `bottom()`.
      if (i == current_) p.fillRect(QRect(r.left(), r.bottom() - 2, r.width(), 3), brand);
      // The focus ring is drawn only around the chosen tab, and only while the strip has focus.
      if (i == current_ && hasFocus()) {
        p.setPen(QPen(brand, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(r).adjusted(2, 2, -2, -5), 6, 6);
      }
    }
  }
  // The arrows move along the titles as they are drawn: in a right-to-left
  // page the left arrow goes to the next one.
  void keyPressEvent(QKeyEvent *event) override {
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    int step = 0;
    if (event->key() == Qt::Key_Right) step = rtl ? -1 : 1;
    else if (event->key() == Qt::Key_Left) step = rtl ? 1 : -1;
    const int next = current_ + step;
    // Other keys, and arrows past either end, go to the base class. The current title changes only
    // when the callback reaches `setCurrent` through `select`.
    if (step == 0 || next < 0 || next >= titles_.size()) return QWidget::keyPressEvent(event);
    if (onTap_) onTap_(next);
  }
  void focusInEvent(QFocusEvent *event) override {
    QWidget::focusInEvent(event);
    update();
  }
  void focusOutEvent(QFocusEvent *event) override {
    QWidget::focusOutEvent(event);
    update();
  }
  void mouseReleaseEvent(QMouseEvent *event) override {
    if (event->button() != Qt::LeftButton) return;
    // The first tab whose rectangle holds the release point gets the tap; a release outside every
    // tab does nothing.
    for (int i = 0; i < titles_.size(); ++i)
      if (tabRect(i).contains(event->position().toPoint())) {
        if (onTap_) onTap_(i);
        return;
      }
  }

private:
  // The 32 is the padding around each title that `tabRect` and `sizeHint` both count.
  int titleWidth(int i) const { return QFontMetrics(font()).horizontalAdvance(titles_.at(i)) + 32; }
  QStringList titles_;
  bool scrollable_;
  std::function<void(int)> onTap_;
  int current_ = 0;
};

InertHtmlView::Style bodyStyle() {
  InertHtmlView::Style s;
  s.font = docpage::font("yekan", 16);
  s.font.setWeight(QFont::Normal);
  s.color = ink;
  s.alignment = Qt::AlignJustify;
  s.preserveWhiteSpace = true;
  return s;
}

// A missing or non-string value reads as empty. With `fallback` set, blank or whitespace-only text
// becomes the localised notice, escaped so it shows as plain text; without it, the text is
// returned as it is, even when empty.
QString htmlOf(const QJsonObject &doc, const QString &key, bool fallback) {
  const QJsonValue v = doc.value(key);
  const QString text = v.isString() ? v.toString() : QString();
  if (fallback && text.trimmed().isEmpty()) return loc::t("information_not_registered").toHtmlEscaped();
  return text;
}
}  // namespace

QWidget *DetailTabs::htmlPage(const QJsonObject &doc, const QString &key, bool fallback, bool fitToContent,
                              int maxHeight, QWidget *parent) {
  auto *view = new InertHtmlView(parent);
  view->setObjectName(key + QStringLiteral("Html"));
  view->setFitToContent(fitToContent, maxHeight);
  view->setContent(htmlOf(doc, key, fallback), bodyStyle());
  plainScrolling(view);
  // Tab reaches the text to scroll it and to go through its links.
  keyRing(view);
  return view;
}

QWidget *DetailTabs::detailTabWidget(const QJsonObject &doc, bool rtl, QWidget *parent) {
  auto *list = new QWidget(parent);
  list->setObjectName(QStringLiteral("specifications"));
  auto *v = new QVBoxLayout(list);
  v->setContentsMargins(12, 12, 12, 12);
  v->setSpacing(10);
  // Wrap breaks the value over lines, Scroll keeps it on one line that scrolls sideways, and Line
  // keeps one line with no scroller.
  enum class Fit { Wrap, Scroll, Line };
  auto row = [&](const char *key, const QString &value, const char *valueFamily, Fit fit) {
    auto *r = new QWidget(list);
    r->setObjectName(QStringLiteral("spec_") + QString::fromLatin1(key));
    auto *h = new QHBoxLayout(r);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    h->addWidget(label(loc::t(key) + QStringLiteral(":  "), docpage::font("yekan", 16), ink, r), 0, Qt::AlignTop);
    auto valueLabel = [&](QWidget *in) {
      // The value is in the brand colour and can be selected with the mouse for copying.
      QLabel *val = label(value, docpage::font(valueFamily, 16), brand, in);
      val->setObjectName(QStringLiteral("value"));
      val->setWordWrap(fit == Fit::Wrap);
      val->setTextInteractionFlags(Qt::TextSelectableByMouse);
      return val;
    };
    if (fit == Fit::Scroll) {
      // One line that scrolls sideways when it is too long.
      h->addWidget(sideways(0, [&](Row *line) { line->add(valueLabel(line)); }, r), 1, Qt::AlignTop);
    } else {
      h->addWidget(valueLabel(r), 1, Qt::AlignTop);
    }
    v->addWidget(r);
  };
  QStringList authors;
  for (const QJsonValue &a : json::array(json::object(doc, QStringLiteral("authors")), QStringLiteral("data")))
    authors << json::text(json::object(a), QStringLiteral("title"));
  // Only the date, the identifiers and the page count follow the direction's font family; the
  // names always use yekan.
  const char *valueFamily = family(rtl);
  row("author", authors.join(QStringLiteral(", ")), "yekan", Fit::Wrap);
  row("producer", json::text(json::object(doc, QStringLiteral("producer")), QStringLiteral("title")), "yekan", Fit::Scroll);
  row("publisher", json::text(json::object(doc, QStringLiteral("publisher")), QStringLiteral("title")), "yekan", Fit::Scroll);
  row("release_date", json::text(doc, QStringLiteral("publish_date")), valueFamily, Fit::Line);
  // An identifier row appears only when its key exists and is not null; every other row is always
  // added, even when it is empty.
  for (const char *key : {"isbn", "nbn", "lcc", "ddc"}) {
    const QString k = QString::fromLatin1(key);
    if (doc.contains(k) && !doc.value(k).isNull()) row(key, json::text(doc, k), valueFamily, Fit::Line);
  }
  row("page_count", json::text(doc, QStringLiteral("page")), valueFamily, Fit::Line);
  v->addStretch(1);
  return list;
}

DetailTabs::DetailTabs(DocumentDetailScreenState *page, const QJsonObject &doc, bool mobile, QWidget *parent)
    : QWidget(parent), page_(page), mobile_(mobile) {
  setObjectName(mobile ? QStringLiteral("detailTabsMobile") : QStringLiteral("detailTabs"));
  // With no page state the tabs fall back to right-to-left.
  const bool rtl = page ? page->isRTL : true;
  setFixedHeight(mobile ? 550 : 350);
  auto *v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);

  QStringList titles{loc::t("introduction"), loc::t("Specifications"), loc::t("comments")};
  if (mobile) titles << loc::t("roster") << loc::t("summery");
  // The callback may outlive the tabs, so it checks the guard before calling `select`.
  QPointer<DetailTabs> self(this);
  auto newStrip = [&](QWidget *in) {
    auto *strip = new TabStrip(titles, mobile ? 14 : 18, mobile, [self](int i) {
      if (self) self->select(i);
    }, in);
    // `newStrip` runs once on either path, so `bar_` always ends up holding a `TabStrip`.
    bar_ = strip;
    return strip;
  };

  // Every part is made in its place: under the style sheet a moved part
  // would be styled again.
  Panel *content = nullptr;
  if (mobile) {
    // The whole width; the titles scroll sideways when they do not fit.
    QScrollArea *area = sideways(14 + 30, [&](Row *row) { row->add(newStrip(row)); }, this);
    area->setObjectName(QStringLiteral("tabStripArea"));
    v->addWidget(area);
    content = new Panel(0, 0, QColor(), this);
    auto *c = new QVBoxLayout(content);
    c->setContentsMargins(4, 8, 4, 4);
    content->setFixedHeight(500);
  } else {
    // 45 % of the width, at the reading start, over a framed white area.
    auto *head = new Panel(14, 0, divider, this);
    head->setCorners(true, false);
    auto *hh = new QHBoxLayout(head);
    hh->setContentsMargins(8, 4, 8, 0);
    // The strip takes 45 parts of the head and the empty stretch 55.
    hh->addWidget(newStrip(head), 45);
    hh->addStretch(55);
    v->addWidget(head);
    content = new Panel(14, 0, divider, this);
    content->setCorners(false, true);
    auto *c = new QVBoxLayout(content);
    c->setContentsMargins(10, 10, 10, 10);
    content->setFixedHeight(280);
  }
  v->addWidget(content);
  v->addStretch(1);

  stack_ = new QStackedWidget(content);
  stack_->setObjectName(QStringLiteral("tabPages"));
  content->layout()->addWidget(stack_);
  // Only the chosen page is made with the tabs; a stand-in holds each
  // other place until its tab is first chosen.
  builders_ << [doc](QWidget *in) { return htmlPage(doc, QStringLiteral("description"), false, false, 0, in); };
  builders_ << [doc, rtl](QWidget *in) {
    auto *area = new QScrollArea(in);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidget(detailTabWidget(doc, rtl, area->viewport()));
    plainScrolling(area);
    keyRing(area);
    return area;
  };
  builders_ << [doc](QWidget *in) {
    return new CommentsWidget(json::object(doc, QStringLiteral("comments")), doc, in);
  };
  if (mobile) {
    builders_ << [doc](QWidget *in) { return htmlPage(doc, QStringLiteral("contents"), true, false, 0, in); };
    builders_ << [doc](QWidget *in) { return htmlPage(doc, QStringLiteral("summary"), true, false, 0, in); };
  }
  // One placeholder for each builder, so indexes in the stack and in `builders_` line up.
  for (qsizetype i = 0; i < builders_.size(); ++i) stack_->addWidget(new QWidget(stack_));
  // The mobile and the wider layouts keep separate saved indexes. The clamp keeps a saved index
  // inside the tabs that exist.
  const int index = page ? (mobile ? page->tabIndexMobile : page->tabIndex) : 0;
  select(qBound(0, index, count() - 1));
}

int DetailTabs::count() const { return stack_->count(); }

int DetailTabs::currentIndex() const { return stack_->currentIndex(); }

QWidget *DetailTabs::page(int index) {
  if (index < 0 || index >= count()) return nullptr;
  make(index);
  return stack_->widget(index);
}

void DetailTabs::make(int index) {
  // `std::exchange` empties the builder, so a page is never built twice and a later call does
  // nothing.
  if (index >= 0 && index < builders_.size() && builders_[index]) {
    const PageBuilder build = std::exchange(builders_[index], PageBuilder());
    QWidget *standIn = stack_->widget(index);
    const bool current = stack_->currentIndex() == index;
    QWidget *made = build(stack_);
    // Inserting at `index` pushes the placeholder to `index + 1`. The new page is made current
    // before the placeholder is removed, so the stack never shows another page in between.
    stack_->insertWidget(index, made);
    if (current) stack_->setCurrentIndex(index);
    stack_->removeWidget(standIn);
    standIn->deleteLater();
  }
}

void DetailTabs::select(int index) {
  if (index < 0 || index >= count()) return;
  make(index);
  stack_->setCurrentIndex(index);
  // The cast holds because `bar_` is only ever set to the `TabStrip` made in the constructor.
  static_cast<TabStrip *>(bar_)->setCurrent(index);
  // Writes the choice back into the page state, so a rebuilt page opens on the same tab.
  if (page_) (mobile_ ? page_->tabIndexMobile : page_->tabIndex) = index;
}

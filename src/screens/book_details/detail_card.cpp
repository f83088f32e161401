/*
 * Builds the document page's bibliographic card, its breadcrumb and its chip strips from one
 * document JSON object. `card` puts a `Cover` beside a column of rows. `names` fills the author
 * and translator rows, the local `linkRow` fills the producer, publisher and language rows, and
 * `categoriesWidget` fills the last row. The breadcrumb pairs a `CrumbLink` with the title inside
 * a `CrumbLine`, which caps the link at half the line's width on every resize. `Cover` takes its
 * image from the memo cache at once when it is there; otherwise it fetches the image and lays
 * itself out again when it arrives.
 */
#include "screens/book_details/detail_card.h"

#include "core/json.h"
#include "core/localization.h"
#include "screens/book_details/document_style.h"
#include "screens/dashboard/widgets/home_style.h"
#include "utils/utils.h"
#include "widgets/fitted_label.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

using namespace docpage;

namespace detailcard {
namespace {
// Tag chips take this grey; category chips take `brand` instead.
const QColor kChipGrey = QColor(0xFFBDBDBD);

// The cover: the network image in a box with corners 6, kept at its own
// proportions and aligned to the top; a grey box while it is missing.
class Cover final : public QWidget {
public:
  explicit Cover(const QString &address, QWidget *parent = nullptr) : QWidget(parent), address_(address) {
    setObjectName(QStringLiteral("documentCover"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // A cached image is used at once, so no grey box is painted first; an empty address never
    // starts a load and the box stays grey.
    if (const QImage *hit = home::memoImage(address_)) {
      image_ = *hit;
      setProperty("loaded", true);
    } else if (!address_.isEmpty()) {
      load();
    }
  }
  bool hasHeightForWidth() const override { return true; }
  // Without an image the box is 3:2 tall (w 160 gives 240); with one it follows the image's
  // proportions but is capped at twice the width (a 400×1000 image at w 160 gives 400, cut to
  // 320).
  int heightForWidth(int w) const override {
    if (image_.isNull() || image_.width() == 0) return w * 3 / 2;
    return qMin(w * 2, w * image_.height() / image_.width());
  }
  QSize sizeHint() const override { return {160, heightForWidth(160)}; }
  QSize minimumSizeHint() const override { return {40, 60}; }
  [[nodiscard]] bool shown() const { return !image_.isNull(); }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Uses the smaller of the given height and the proportional one, so extra height from the
    // layout stays empty below a top-aligned box.
    const int h = qMin(height(), heightForWidth(width()));
    const QRectF box(0, 0, width(), h);
    QPainterPath clip;
    clip.addRoundedRect(box, 6, 6);
    if (image_.isNull()) {
      p.fillPath(clip, QColor(0xFFE0E0E0));
      return;
    }
    p.setClipPath(clip);
    p.drawImage(box, image_);
  }

private:
  QCoro::Task<void> load() {
    // The widget can be destroyed while the load is awaited; the guard stops the code touching its
    // members after that.
    QPointer<Cover> self(this);
    QCoro::Task<QImage> task = home::loadMemoImage(address_, 640);
    const QImage image = co_await task;
    // A failed or empty load leaves the grey box in place.
    if (!self || image.isNull()) co_return;
    image_ = image;
    setProperty("loaded", true);
    // The proportional height changes once an image exists, so the layout must ask for it again.
    updateGeometry();
    update();
  }
  QString address_;
  QImage image_;
};

// The breadcrumb's category: a plain link with the toolkit's pressed look,
// cut with an ellipsis where it is longer than the line.
class CrumbLink final : public FittedLabel {
public:
  CrumbLink(const QString &text, QString webId, QWidget *parent) : FittedLabel(text, parent), webId_(std::move(webId)) {
    setObjectName(QStringLiteral("breadcrumbCategory"));
    setCursor(Qt::PointingHandCursor);
  }

protected:
  void mousePressEvent(QMouseEvent *event) override {
    // Only the left button gives the pressed look; any other button clears it.
    pressed_ = event->button() == Qt::LeftButton;
    setStyleSheet(pressed_ ? QStringLiteral("background: rgba(0,0,0,20); border-radius: 4px;") : QString());
    event->accept();
  }
  void mouseReleaseEvent(QMouseEvent *event) override {
    // A press that was dragged off the link and released outside its rectangle opens nothing.
    const bool was = pressed_;
    pressed_ = false;
    setStyleSheet(QString());
    if (was && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
      open(QStringLiteral("/categories/"), webId_);
  }

private:
  QString webId_;
  bool pressed_ = false;
};

// One row of the card: the label, then the value that `value` builds in it.
QWidget *field(const QString &key, const std::function<QWidget *(QWidget *)> &value, const QFont &labelFont,
               QWidget *parent, int height = 0) {
  // Lays the label and the value side by side with no margins; the value takes all the width the
  // label leaves.
  auto *row = new QWidget(parent);
  auto *h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(4);
  QLabel *l = label(key + QStringLiteral(": "), labelFont, ink, row);
  l->setAlignment(Qt::AlignVCenter);
  // In a row with a fixed height the label sits on the bottom edge; otherwise it is centred.
  h->addWidget(l, 0, height ? Qt::AlignBottom : Qt::AlignVCenter);
  h->addWidget(value(row), 1);
  if (height) row->setFixedHeight(height);
  return row;
}

// Author or translator names in reading order, " ،" between them.
void names(Row *row, const QJsonArray &people, const QFont &f) {
  row->setObjectName(QStringLiteral("nameRow"));
  // A separator goes after every name but the last: three people give name, sep, name, sep, name.
  for (qsizetype i = 0; i < people.size(); ++i) {
    const QJsonObject person = json::object(people.at(i));
    row->add(link(json::text(person, QStringLiteral("title")), QStringLiteral("/authors/"),
                  json::text(person, QStringLiteral("web_id")), f, false, false, row));
    if (i + 1 < people.size()) row->add(label(QStringLiteral(" ،"), f, ink, row));
  }
}
}  // namespace

QWidget *card(const QJsonObject &doc, bool mobile, bool rtl, QWidget *parent) {
  Panel *panel = mobile ? new Panel(0, 0, QColor(), parent) : new Panel(16, 3, QColor(), parent);
  panel->setObjectName(mobile ? QStringLiteral("detailCardMobile") : QStringLiteral("detailCard"));
  auto *h = new QHBoxLayout(panel);
  // The layout's margins add to the panel's own: 16 more on each side on the desktop, nothing on
  // the mobile.
  const QMargins m = panel->contentsMargins();
  const int pad = mobile ? 0 : 16;
  h->setContentsMargins(m.left() + pad, m.top() + pad, m.right() + pad, m.bottom() + pad);
  h->setSpacing(mobile ? 12 : 20);

  auto *cover = new Cover(json::text(doc, QStringLiteral("image")), panel);
  // The cover's stretch of 1 against the fields' 3 (desktop) or 2 (mobile) gives it about a
  // quarter or a third of the width.
  h->addWidget(cover, 1, Qt::AlignTop);

  auto *fields = new QWidget(panel);
  auto *v = new QVBoxLayout(fields);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  const QFont labelFont = docpage::font("yekan", mobile ? 14 : 20);
  const QFont nameFont = docpage::font("yekan", mobile ? 14 : 18);
  const QFont valueFont = docpage::font("yekan", mobile ? 14 : 20);
  const int gap = mobile ? 8 : 10;

  QLabel *title = label(json::text(doc, QStringLiteral("title")), docpage::font("yekan", mobile ? 18 : 24, true), ink, fields);
  title->setObjectName(QStringLiteral("documentTitle"));
  title->setWordWrap(true);
  // `AlignAbsolute` makes Right mean the physical right whatever the layout direction; the mobile
  // card always sets the title to the right.
  title->setAlignment(Qt::AlignAbsolute | Qt::AlignVCenter | ((mobile || rtl) ? Qt::AlignRight : Qt::AlignLeft));
  v->addWidget(title);
  v->addSpacing(mobile ? 8 : 15);

  // On the mobile the names go into a strip 30 high that scrolls sideways; the row is fixed at 30
  // high on the mobile and 50 on the desktop.
  auto peopleRow = [&](const char *key, const QJsonArray &people, const char *object) {
    auto value = [&](QWidget *in) -> QWidget * {
      if (mobile) return sideways(30, [&](Row *row) { names(row, people, nameFont); }, in, 0, Qt::AlignVCenter);
      auto *row = new Row(0, Qt::AlignVCenter, in);
      names(row, people, nameFont);
      return row;
    };
    QWidget *f = field(loc::t(key), value, labelFont, fields, mobile ? 30 : 50);
    f->setObjectName(QString::fromLatin1(object));
    v->addWidget(f);
  };
  // The author row is always built, even with no authors; the translator row appears only when
  // there is at least one translator.
  peopleRow("author", json::array(json::object(doc, QStringLiteral("authors")), QStringLiteral("data")), "authorRow");
  const QJsonArray translators = json::array(json::object(doc, QStringLiteral("translaters")), QStringLiteral("data"));
  if (!translators.isEmpty()) peopleRow("translator", translators, "translatorRow");

  const QJsonObject producer = json::object(doc, QStringLiteral("producer"));
  const QJsonObject publisher = json::object(doc, QStringLiteral("publisher"));
  const QJsonObject language = json::object(doc, QStringLiteral("language"));
  // Each link row gets its own pixel size, and the `wrap` and `elide` flags are passed straight to
  // `link`.
  auto linkRow = [&](const char *key, const QJsonObject &who, const char *titleKey, const char *prefix, int size,
                     bool wrap, bool elide, const char *object) {
    v->addSpacing(gap);
    QFont f = valueFont;
    f.setPixelSize(size);
    auto value = [&](QWidget *in) -> QWidget * {
      auto face = [&](QWidget *at) {
        return link(json::text(who, QString::fromLatin1(titleKey)), QString::fromLatin1(prefix),
                    json::text(who, QStringLiteral("web_id")), f, wrap, elide, at);
      };
      // On the mobile a link that is not elided goes into a strip 26 high that scrolls sideways,
      // so a long name scrolls instead of widening the card.
      if (mobile && !elide) return sideways(26, [&](Row *row) { row->add(face(row)); }, in);
      return face(in);
    };
    QWidget *r = field(loc::t(key), value, labelFont, fields);
    r->setObjectName(QString::fromLatin1(object));
    v->addWidget(r);
  };
  // Most documents have no producer: the service sends one with an empty title.
  if (!json::text(producer, QStringLiteral("title")).isEmpty())
    linkRow("producer", producer, "title", "/producers/", mobile ? 14 : 18, !mobile, false, "producerRow");
  // The publisher is elided only on the desktop; the language is always elided, and the producer
  // wraps only on the desktop.
  linkRow("publisher", publisher, "title", "/publishers/", mobile ? 14 : 20, false, !mobile, "publisherRow");
  linkRow("language", language, "lang_title", "/languages/", mobile ? 14 : 20, false, true, "languageRow");

  v->addSpacing(gap);
  const QJsonArray cats = json::array(json::object(doc, QStringLiteral("categories")), QStringLiteral("data"));
  auto *catRow = new QWidget(fields);
  catRow->setObjectName(QStringLiteral("categoryRow"));
  auto *c = new QHBoxLayout(catRow);
  c->setContentsMargins(0, 0, 0, 0);
  c->setSpacing(4);
  // On the mobile the label and the chips split the row 2:3; on the desktop the label keeps its
  // natural width and the chips take the rest.
  c->addWidget(label(loc::t("category") + QStringLiteral(": "), labelFont, ink, catRow), mobile ? 2 : 0);
  c->addWidget(categoriesWidget(cats, mobile, catRow), mobile ? 3 : 1);
  v->addWidget(catRow);
  if (mobile) v->addSpacing(8);
  // The stretch keeps the rows at the top when the cover makes the card taller than they are.
  v->addStretch(1);
  h->addWidget(fields, mobile ? 2 : 3);
  return panel;
}

// Both forms fill the strip the same way, with one chip per category in list order, each leading
// to its category.
QWidget *categoriesWidget(const QJsonArray &list, bool mobile, QWidget *parent) {
  auto fill = [&list](Row *row) {
    row->setObjectName(QStringLiteral("categoryChips"));
    for (const QJsonValue &v : list) {
      const QJsonObject c = json::object(v);
      row->add(chip(json::text(c, QStringLiteral("title")), QStringLiteral("/categories/"),
                    json::text(c, QStringLiteral("web_id")), brand, row));
    }
  };
  // Mobile form: the chips go into a strip 26 high that scrolls sideways.
  if (mobile) return sideways(26, fill, parent, 2);
  auto *row = new Row(2, Qt::AlignVCenter, parent);
  fill(row);
  // Desktop form: a plain row held at 40 high.
  row->setFixedHeight(40);
  return row;
}

QWidget *tagWidget(const QJsonArray &list, QWidget *parent) {
  return sideways(
      30,
      [&list](Row *row) {
        row->setObjectName(QStringLiteral("tagChips"));
        for (const QJsonValue &v : list) {
          const QJsonObject t = json::object(v);
          row->add(chip(json::text(t, QStringLiteral("title")), QStringLiteral("/tags/"),
                        json::text(t, QStringLiteral("web_id")), kChipGrey, row));
        }
      },
      parent, 2);
}

namespace {
// The breadcrumb's line: a category longer than half of it is cut there, so
// the document's title keeps the rest.
class CrumbLine final : public QWidget {
public:
  using QWidget::QWidget;
  // Guarded so that a resize after the link is deleted does nothing.
  QPointer<QWidget> category;

protected:
  void resizeEvent(QResizeEvent *event) override {
    if (category) category->setMaximumWidth(std::max(0, event->size().width() / 2));
    QWidget::resizeEvent(event);
  }
};
}  // namespace

QWidget *breadcrumbWidget(const QJsonObject &doc, QWidget *parent) {
  auto *line = new CrumbLine(parent);
  line->setObjectName(QStringLiteral("breadcrumb"));
  auto *h = new QHBoxLayout(line);
  h->setContentsMargins(0, 5, 0, 20);
  h->setSpacing(0);
  const QFont f = docpage::font("yekan", 14);
  const QJsonArray cats = json::array(json::object(doc, QStringLiteral("categories")), QStringLiteral("data"));
  // A document with no categories gets a breadcrumb that holds only its title.
  if (!cats.isEmpty()) {
    const QJsonObject first = json::object(cats.first());
    // The separator stands apart so that each text keeps its own direction.
    auto *crumb = new CrumbLink(json::text(first, QStringLiteral("title")), json::text(first, QStringLiteral("web_id")), line);
    crumb->setFont(f);
    line->category = crumb;
    QPalette pal = crumb->palette();
    // `WindowText` is the label's text colour, so the link is drawn in `faint` like the rest of
    // the line.
    pal.setColor(QPalette::WindowText, faint);
    crumb->setPalette(pal);
    h->addWidget(crumb);
    h->addWidget(label(QStringLiteral(" / "), f, faint, line));
  }
  QLabel *title = label(json::text(doc, QStringLiteral("title")), f, faint, line);
  title->setObjectName(QStringLiteral("breadcrumbTitle"));
  title->setAlignment(Qt::AlignVCenter | start(Utils::isAppDirectionRTL()));
  // A zero minimum with the `Ignored` policy lets the title shrink to whatever the category
  // leaves, instead of widening the line.
  title->setMinimumWidth(0);
  title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  h->addWidget(title, 1);
  return line;
}
}  // namespace detailcard

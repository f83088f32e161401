/*
 * A vertical list of sections, each a frame holding a painted SectionHeader and a body that wraps
 * the caller's content. A header's tap or key activation calls toggle with the index it was built
 * with. setOpenIndex is the only place that shows bodies and turns arrows, keeping at most one
 * section open and signalling only when the open index changes.
 */
#include "widgets/accordion.h"

#include "widgets/key_activation.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {
class SectionHeader final : public QWidget {
public:
  SectionHeader(QString title, Accordion::IconPainter icon, const Accordion::Style &style, std::function<void()> onTap,
                QWidget *parent)
      : QWidget(parent), title_(std::move(title)), icon_(std::move(icon)), style_(style), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("accordionHeader"));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(style_.headerHeight);
    setFont(style_.font);
    setAccessibleName(title_);
    // Tab reaches the header; Enter or Space does what a tap does.
    keys::makeActivatable(this, [this] {
      if (onTap_) onTap_();
    }, style_.radius);
  }
  void setOpen(bool open) {
    open_ = open;
    update();
  }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    QPainterPath card;
    // Inset by half a pixel so the 1 px outline lies on whole pixels inside the widget instead of
    // being cut at its edges.
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), style_.radius, style_.radius);
    p.fillPath(card, style_.headerBackground);
    p.setPen(QPen(QColor(0, 0, 0, 20), 1));
    p.drawPath(card);

    const int pad = 14;
    const int iconSide = 20;
    const QRectF iconBox(rtl ? width() - pad - iconSide : pad, (height() - iconSide) / 2.0, iconSide, iconSide);
    if (icon_) icon_(p, iconBox, style_.accent);

    // The forward arrow at the end; it turns down while the section is open.
    const double arrow = 7;
    const QPointF c(rtl ? pad + arrow : width() - pad - arrow, height() / 2.0);
    p.save();
    p.translate(c);
    // Zero points the chevron right and 180 mirrors it to point left in right-to-left; an open
    // section overrides both with 90, pointing down.
    double angle = rtl ? 180 : 0;
    if (open_) angle = 90;
    p.rotate(angle);
    p.setPen(QPen(style_.accent, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(-arrow / 2, -arrow), QPointF(arrow / 2, 0));
    p.drawLine(QPointF(arrow / 2, 0), QPointF(-arrow / 2, arrow));
    p.restore();

    p.setPen(style_.accent);
    p.setFont(font());
    // The title sits between the icon side (14 + 20 + 10 = 44 px) and the arrow side (14 + 14 + 10
    // = 38 px), with the two swapped in right-to-left.
    const int textStart = pad + iconSide + 10;
    const int textEnd = pad + 2 * int(arrow) + 10;
    const QRect text = rtl ? QRect(textEnd, 0, width() - textStart - textEnd, height())
                           : QRect(textStart, 0, width() - textStart - textEnd, height());
    // AlignAbsolute keeps AlignRight and AlignLeft from being mirrored a second time by the layout
    // direction.
    p.drawText(text, Qt::AlignVCenter | Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft),
               p.fontMetrics().elidedText(title_, Qt::ElideRight, text.width()));
  }
  void mousePressEvent(QMouseEvent *event) override {
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
  }
  void mouseReleaseEvent(QMouseEvent *event) override {
    const bool was = pressed_;
    pressed_ = false;
    // A tap needs a left press on this header and a left release still inside it; dragging out
    // before releasing cancels it.
    if (was && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) onTap_();
  }

private:
  QString title_;
  Accordion::IconPainter icon_;
  Accordion::Style style_;
  std::function<void()> onTap_;
  bool open_ = false;
  bool pressed_ = false;
};
}  // namespace

Accordion::Accordion(Style style, QWidget *parent) : QWidget(parent), style_(std::move(style)) {
  setObjectName(QStringLiteral("accordion"));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(style_.spacing);
}

int Accordion::addSection(const QString &title, IconPainter icon, QWidget *content) {
  // The index is the count before appending and is captured by the header's callback; no member
  // removes sections, so it stays valid.
  const int index = count();
  Section s;
  auto *frame = new QWidget(this);
  auto *box = new QVBoxLayout(frame);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(0);
  s.header = new SectionHeader(title, std::move(icon), style_, [this, index] { toggle(index); }, frame);
  box->addWidget(s.header);
  s.body = new QWidget(frame);
  s.body->setObjectName(QStringLiteral("accordionBody"));
  s.body->setAutoFillBackground(true);
  QPalette pal = s.body->palette();
  pal.setColor(QPalette::Window, style_.contentBackground);
  s.body->setPalette(pal);
  auto *inner = new QVBoxLayout(s.body);
  inner->setContentsMargins(12, 8, 12, 12);
  s.content = content;
  inner->addWidget(content);
  // New sections start closed; only setOpenIndex shows a body later.
  s.body->setVisible(false);
  box->addWidget(s.body);
  column_->addWidget(frame);
  sections_.append(s);
  return index;
}

void Accordion::setOpenIndex(int index) {
  // An index out of range falls back to -1: with three sections, setOpenIndex(5) closes all.
  if (index < -1 || index >= count()) index = -1;
  // Returning early keeps repeated calls from emitting openIndexChanged again.
  if (index == open_) return;
  open_ = index;
  for (int i = 0; i < count(); ++i) {
    sections_[i].body->setVisible(i == open_);
    // Every header comes from addSection as a SectionHeader, which this cast relies on.
    static_cast<SectionHeader *>(sections_[i].header)->setOpen(i == open_);
  }
  Q_EMIT openIndexChanged(open_);
}

// Tapping the open section passes -1 and closes it; any other index opens that section.
void Accordion::toggle(int index) { setOpenIndex(index == open_ ? -1 : index); }

// An index out of range gives nullptr rather than asserting.
QWidget *Accordion::header(int index) const { return index >= 0 && index < count() ? sections_[index].header : nullptr; }

QWidget *Accordion::content(int index) const { return index >= 0 && index < count() ? sections_[index].content : nullptr; }

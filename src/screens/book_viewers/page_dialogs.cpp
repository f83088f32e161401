/*
 * Builds the reader's dialogs as plain widgets handed to the window's Overlay, which owns their
 * showing and closing. A shared layout puts the title on top, a content area that takes the spare
 * height, and a right-aligned row of action buttons. The footnote and zoom panels are private and
 * reached only through the page_dialogs functions, which return null when the context has no
 * overlay. HighlightDialog only re-emits its buttons as signals for its owner to act on.
 * ImageZoomView keeps a scale and a pan offset from the centre and clamps the pan after every
 * change.
 */
#include "screens/book_viewers/page_dialogs.h"

#include "core/fonts.h"
#include "core/localization.h"
#include "core/overlay.h"
#include "screens/book_viewers/reader_chrome/reader_style.h"
#include "screens/book_viewers/reader_icons.h"
#include "widgets/fit_scroll_area.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {
// Width asked for by the footnote and highlight dialogs; their height comes from their layout.
constexpr int kDialogWidth = 520;
const QColor kDeleteRed(0xFFF44336);

// Plain text format, so a note or footnote holding markup shows its characters literally.
QLabel *selectableText(const QString &text, const QFont &font, QWidget *parent) {
  auto *label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  label->setFont(font);
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, QColor::fromRgba(page_dialogs::kDialogText));
  label->setPalette(pal);
  return label;
}

QPushButton *textButton(const QString &text, QWidget *parent) {
  auto *b = new QPushButton(text, parent);
  b->setFont(reader_style::sans(14, true));
  b->setCursor(Qt::PointingHandCursor);
  b->setFlat(true);
  b->setStyleSheet(QStringLiteral("QPushButton { color: #009883; border: none; padding: 8px 12px; background: transparent; }"
                                  "QPushButton:hover { background: rgba(0, 152, 131, 20); border-radius: 4px; }"));
  return b;
}

// Title, content, then the actions at the end of a row, as a dialog lays
// them out.
QVBoxLayout *dialogLayout(QWidget *panel, QWidget *title, QWidget *content, const QList<QWidget *> &actions) {
  // The content has stretch 1, so it takes whatever height the title and the button row leave.
  auto *box = new QVBoxLayout(panel);
  box->setContentsMargins(24, 24, 24, 8);
  box->setSpacing(0);
  box->addWidget(title);
  box->addSpacing(16);
  box->addWidget(content, 1);
  box->addSpacing(16);
  auto *row = new QHBoxLayout;
  row->setSpacing(8);
  row->addStretch(1);
  for (QWidget *a : actions) row->addWidget(a);
  box->addLayout(row);
  return box;
}

class FootnotePanel final : public QWidget {
public:
  // An empty footnote text shows the localized "not found" message instead.
  FootnotePanel(const QString &number, const QString &text) {
    setObjectName(QStringLiteral("footnoteDialog"));
    auto *title = new QLabel(loc::t("footnote") + QLatin1Char(' ') + loc::t("number") + QLatin1Char(' ') + number, this);
    title->setObjectName(QStringLiteral("footnoteTitle"));
    title->setFont(reader_style::sans(14, true));
    QPalette pal = title->palette();
    pal.setColor(QPalette::WindowText, QColor::fromRgba(page_dialogs::kDialogText));
    title->setPalette(pal);
    auto *body = selectableText(text.isEmpty() ? loc::t("footnotes_not_found") : text, reader_style::sans(14), nullptr);
    body->setObjectName(QStringLiteral("footnoteText"));
    auto *close = textButton(loc::t("close"), this);
    close->setObjectName(QStringLiteral("footnoteClose"));
    // Closes through the overlay handle found around this panel; nothing happens when there is
    // none.
    connect(close, &QPushButton::clicked, this, [this] {
      if (auto *h = OverlayHandle::containing(this)) h->close();
    });
    dialogLayout(this, title, new FitScrollArea(body, this), {close});
  }
  [[nodiscard]] QSize sizeHint() const override { return {kDialogWidth, QWidget::sizeHint().height()}; }
};

class ZoomPanel final : public QWidget {
public:
  ZoomPanel(const QImage &image, QSizeF box) {
    setObjectName(QStringLiteral("imageZoomDialog"));
    auto *box_ = new QVBoxLayout(this);
    box_->setContentsMargins(0, 0, 0, 0);
    box_->addWidget(new ImageZoomView(image, box, this));
  }
  // Asks for far more room than a window has, so the panel fills the space it is given.
  [[nodiscard]] QSize sizeHint() const override { return {10000, 10000}; }
};
}  // namespace

namespace page_dialogs {

OverlayHandle *showFootnote(QWidget *context, const QString &number, const QString &text) {
  Overlay *overlay = Overlay::of(context);
  return overlay ? overlay->showDialog(new FootnotePanel(number, text)) : nullptr;
}

OverlayHandle *showImageZoom(QWidget *context, const QImage &image, QSizeF box) {
  Overlay *overlay = Overlay::of(context);
  if (!overlay) return nullptr;
  DialogOptions o;
  // The 16-pixel insets keep the zoom view off the window's edges.
  o.insets = QMargins(16, 16, 16, 16);
  return overlay->showDialog(new ZoomPanel(image, box), o);
}

void plainNotice(QWidget *context, const QString &text) {
  Overlay *overlay = Overlay::of(context);
  if (!overlay) return;
  NoticeOptions o;  // the toolkit's dark bar
  o.fontFamily = fonts::family(QStringLiteral("sans"));
  // The notice stays for four seconds.
  o.durationMs = 4000;
  overlay->showNotice(text, o);
}

}  // namespace page_dialogs

// ---------------------------------------------------------- HighlightDialog

HighlightDialog::HighlightDialog(const QString &segment, const QString &note, QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("highlightDialog"));
  // An empty note shows the localized "no note" text as the title.
  auto *title = selectableText(note.isEmpty() ? loc::t("no_note") : note, reader_style::sans(18), nullptr);
  title->setObjectName(QStringLiteral("highlightNote"));
  auto *body = selectableText(segment, reader_style::sans(14), nullptr);
  body->setObjectName(QStringLiteral("highlightSegment"));

  delete_ = new QToolButton(this);
  delete_->setObjectName(QStringLiteral("highlightDelete"));
  delete_->setIcon(reader_icons::icon("delete", kDeleteRed, 20));
  delete_->setIconSize(QSize(20, 20));
  delete_->setAutoRaise(true);
  delete_->setCursor(Qt::PointingHandCursor);
  delete_->setToolTip(loc::t("delete"));
  copy_ = textButton(loc::t("copy"), this);
  copy_->setObjectName(QStringLiteral("highlightCopy"));
  close_ = textButton(loc::t("close"), this);
  close_->setObjectName(QStringLiteral("highlightClose"));
  // The buttons only emit signals; deleting, copying and closing are left to whoever listens.
  connect(delete_, &QToolButton::clicked, this, &HighlightDialog::deleteClicked);
  connect(copy_, &QPushButton::clicked, this, &HighlightDialog::copyClicked);
  connect(close_, &QPushButton::clicked, this, &HighlightDialog::closeClicked);
  // A note may be longer than the window: it scrolls as the piece does,
  // and the two share the height the window leaves.
  dialogLayout(this, new FitScrollArea(title, this), new FitScrollArea(body, this), {delete_, copy_, close_});
}

QSize HighlightDialog::sizeHint() const { return {kDialogWidth, QWidget::sizeHint().height()}; }

// ------------------------------------------------------------ ImageZoomView

ImageZoomView::ImageZoomView(const QImage &image, QSizeF box, QWidget *parent)
    : QWidget(parent), image_(image), box_(box) {
  setObjectName(QStringLiteral("imageZoom"));
  setCursor(Qt::OpenHandCursor);
}

// The picture's own size, or `box` when there is no image, scaled to fit inside the margins and
// centred. For example, a 440×340 view with an 800×400 image gives a 400×200 rectangle at (20,
// 70). An empty size or area gives an empty rectangle.
QRectF ImageZoomView::fitted() const {
  const QRectF area = QRectF(rect()).adjusted(kMargin, kMargin, -kMargin, -kMargin);
  const QSizeF natural = image_.isNull() ? box_ : QSizeF(image_.size());
  if (natural.isEmpty() || area.isEmpty()) return {};
  const QSizeF size = natural.scaled(area.size(), Qt::KeepAspectRatio);
  return {area.center().x() - size.width() / 2, area.center().y() - size.height() / 2, size.width(), size.height()};
}

// At a limit the clamp leaves the scale unchanged, and the call returns without moving anything.
void ImageZoomView::zoomBy(double factor, QPointF around) {
  const double next = std::clamp(scale_ * factor, kMinScale, kMaxScale);
  if (next == scale_) return;
  // Keep the point under the pointer in place.
  const QPointF c = QRectF(rect()).center();
  // The point's offset from the picture's centre grows by next/scale. With the centre at (200,
  // 150), zero pan and the pointer at (300, 150), going from 1× to 2× gives a pan of −100, which
  // keeps that picture point under the pointer.
  pan_ = around - c - (around - c - pan_) * (next / scale_);
  scale_ = next;
  clampPan();
  update();
}

void ImageZoomView::clampPan() {
  const QRectF f = fitted();
  // Pan room on each side is half the overflow plus the margin, but never below zero. At 1×, the
  // fitted picture leaves exactly the margin, so the pan stays 0.
  const double halfW = std::max(0.0, (f.width() * scale_ - width()) / 2 + kMargin);
  const double halfH = std::max(0.0, (f.height() * scale_ - height()) / 2 + kMargin);
  pan_.setX(std::clamp(pan_.x(), -halfW, halfW));
  pan_.setY(std::clamp(pan_.y(), -halfH, halfH));
}

void ImageZoomView::paintEvent(QPaintEvent *) {
  const QRectF f = fitted();
  // A missing image draws nothing; the view is simply empty.
  if (f.isEmpty() || image_.isNull()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QPointF c = QRectF(rect()).center() + pan_;
  const QSizeF s = f.size() * scale_;
  p.drawImage(QRectF(c.x() - s.width() / 2, c.y() - s.height() / 2, s.width(), s.height()), image_);
}

void ImageZoomView::wheelEvent(QWheelEvent *e) {
  e->accept();
  // One wheel notch is 120 units and zooms by 1.2, so two notches give 1.44.
  const double steps = e->angleDelta().y() / 120.0;
  if (steps != 0) zoomBy(std::pow(1.2, steps), e->position());
}

void ImageZoomView::mousePressEvent(QMouseEvent *e) {
  e->accept();
  // Remembers where the drag began; each move adds only the distance since the last event.
  dragFrom_ = e->position();
}

void ImageZoomView::mouseMoveEvent(QMouseEvent *e) {
  e->accept();
  if (!(e->buttons() & Qt::LeftButton)) return;
  pan_ += e->position() - dragFrom_;
  dragFrom_ = e->position();
  clampPan();
  update();
}

// A new size changes the fitted rectangle, so the pan limits must be worked out again.
void ImageZoomView::resizeEvent(QResizeEvent *) { clampPan(); }

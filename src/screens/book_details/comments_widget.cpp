/*
 * The comments tab's widget. The constructor builds a form (rating stars, a text field, a send
 * button), a divider, and a CommentCarouselWidget from the "data" array of the comments block.
 * None of the three is in a layout, so arrange places them on every resize. The stars keep rating_
 * current, and send posts the text with that rating through a throwaway DocumentDetailCubit.
 */
#include "screens/book_details/comments_widget.h"

#include "core/json.h"
#include "core/localization.h"
#include "screens/book_details/comment_carousel_widget.h"
#include "screens/book_details/cubit/document_detail_cubit.h"
#include "screens/book_details/document_style.h"
#include "widgets/star_rating.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

using namespace docpage;

CommentsWidget::CommentsWidget(const QJsonObject &comments, const QJsonObject &data, QWidget *parent)
    : QWidget(parent), data_(data) {
  setObjectName(QStringLiteral("commentsWidget"));

  form_ = new QWidget(this);
  form_->setObjectName(QStringLiteral("commentForm"));
  form_->setFixedWidth(formWidth);
  auto *f = new QVBoxLayout(form_);
  f->setContentsMargins(4, 4, 4, 4);
  f->setSpacing(6);
  f->addWidget(label(loc::t("your_rate_to_book"), docpage::font("yekan", 14, true), ink, form_));
  StarRating::Options o;  // 20 px, 2 apart, brand over light grey, filling over a second
  stars_ = new StarRating(rating_, o, form_);
  // rating_ starts at 3.0 and follows each change of the stars; send reads it.
  connect(stars_, &StarRating::ratingChanged, this, [this](double r) { rating_ = r; });
  f->addWidget(stars_);
  f->addWidget(label(loc::t("your_comment"), docpage::font("yekan", 14, true), ink, form_));
  commentController_ = new QPlainTextEdit(form_);
  commentController_->setObjectName(QStringLiteral("commentField"));
  // Tab goes on to the send button rather than into the comment.
  commentController_->setTabChangesFocus(true);
  commentController_->setFixedHeight(120);
  commentController_->setFont(docpage::font("sans", 16));
  commentController_->setPlaceholderText(loc::t("my_opinion_is"));
  commentController_->setStyleSheet(QStringLiteral(
      "QPlainTextEdit { border: 0.75px solid #009883; border-radius: 10px; background: white; padding: 4px; }"));
  // The text stands at the right, whatever the interface direction.
  QTextOption option = commentController_->document()->defaultTextOption();
  option.setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
  commentController_->document()->setDefaultTextOption(option);
  f->addWidget(commentController_);
  auto *sendButton = new FilledButton(loc::t("submit_comment"), docpage::font("yekan", 14, true), form_);
  sendButton->setObjectName(QStringLiteral("sendCommentButton"));
  sendButton->setFixedHeight(32);
  // The bool that send returns is dropped here.
  connect(sendButton, &FilledButton::clicked, this, [this] { send(); });
  f->addWidget(sendButton);
  f->addStretch(1);

  rule_ = new QWidget(this);
  rule_->setAutoFillBackground(true);
  QPalette pal = rule_->palette();
  pal.setColor(QPalette::Window, divider);
  rule_->setPalette(pal);

  // The list is not added to any layout; arrange positions it.
  list_ = new CommentCarouselWidget(json::array(comments, QStringLiteral("data")), this);
}

// One decimal place: 3 gives "3.0" and 4.5 gives "4.5".
QString CommentsWidget::rateText(double rating) { return QString::number(rating, 'f', 1); }

bool CommentsWidget::send() {
  const QString text = commentController_->toPlainText();
  // Two characters or fewer are not sent: "ok" returns false, while "yes" goes on.
  if (text.size() <= 2) return false;
  // A holder of its own for this one send; the page's holder is not touched.
  auto *sender = new DocumentDetailCubit(this);
  // The guard lets the finishing coroutine skip deleteLater if the holder is already gone, for
  // example along with this widget.
  QPointer<DocumentDetailCubit> guard(sender);
  QCoro::Task<QJsonValue> task =
      sender->sendComment(text, json::text(data_, QStringLiteral("id")), rateText(rating_), this);
  // A detached coroutine waits for the send and then disposes of the holder, so send itself
  // returns at once.
  [](QCoro::Task<QJsonValue> t, QPointer<DocumentDetailCubit> owner) -> QCoro::Task<void> {
    co_await t;
    if (owner) owner->deleteLater();
  }(std::move(task), guard);
  return true;
}

void CommentsWidget::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  arrange();
}

void CommentsWidget::arrange() {
  // The form at the reading start, a rule, the list in the rest. Where the
  // rest could not hold one card, the list goes under the form.
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const int w = width();
  const int h = height();
  // The layout stacks when the width cannot take the form, the rule and half a card, that is below
  // 320 + 1 + 160 = 481.
  stacked_ = w < formWidth + 1 + CommentCarouselWidget::cardWidth / 2;
  if (stacked_) {
    const int formHeight = qMin(h, form_->sizeHint().height());
    // Stacked, the form is centred at the top (x 80 for width 480). The rule runs under it with 4
    // pixels above, and the list takes the rest below, never with a negative height.
    form_->setGeometry((w - formWidth) / 2, 0, formWidth, formHeight);
    rule_->setGeometry(0, formHeight + 4, w, 1);
    list_->setGeometry(0, formHeight + 9, w, qMax(0, h - formHeight - 9));
    return;
  }
  // Side by side, the form takes the full height at the reading start. Left to right at width 800,
  // the rule is at x 328 and the list at x 338, 462 wide. Right to left, the form is at 480, the
  // rule at 471 and the list at 0.
  const int x = rtl ? w - formWidth : 0;
  form_->setGeometry(x, 0, formWidth, h);
  rule_->setGeometry(rtl ? x - 9 : formWidth + 8, 8, 1, qMax(0, h - 16));
  const int listX = rtl ? 0 : formWidth + 18;
  list_->setGeometry(listX, 0, qMax(0, w - formWidth - 18), h);
}

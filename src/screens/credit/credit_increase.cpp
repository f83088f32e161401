/*
 * A fixed-size dialog for charging the wallet. It owns a CreditCubit, and onState turns each state
 * into a new widget on its stacked layout, deleting the previous body later. The success view
 * shows the user's current credit and a wrapping row of package chips. A click calls select, which
 * records the index and checks only that chip. pay reads the selected package's id, starts
 * CreditCubit::onChargeSubmit with it and closes the dialog's overlay. show places the dialog in
 * an Overlay.
 */
#include "screens/credit/credit_increase.h"

#include "core/json.h"
#include "core/localization.h"
#include "core/overlay.h"
#include "screens/book_details/document_style.h"
#include "utils/utils.h"
#include "widgets/loading_widget.h"
#include "widgets/rounded_panel.h"
#include "widgets/state_body.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {
const QColor kChipSelected = QColor(0xFFE9D0B7);

// Children in rows that wrap, `gap` apart both ways, in reading order.
class Wrap final : public QWidget {
public:
  // Lays out its children itself through heightForWidth, so a layout can ask how tall the rows
  // become at a given width.
  Wrap(int gap, QWidget *parent) : QWidget(parent), gap_(gap) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }
  void add(QWidget *child) {
    child->setParent(this);
    children_.append(child);
    // The new child changes the height needed, so the parent layout is told to ask again.
    updateGeometry();
  }
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override { return place(width, false); }
  [[nodiscard]] QSize sizeHint() const override { return {300, heightForWidth(300)}; }

protected:
  void resizeEvent(QResizeEvent *) override { place(width(), true); }

private:
  // Measures the rows at width, and places the children only when move is set. For width 100, gap
  // 10 and three 40 by 20 children: the first two sit at x 0 and 50, the third wraps to y 30, and
  // the height is 50.
  int place(int width, bool move) const {
    int x = 0, y = 0, rowHeight = 0;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    for (QWidget *child : children_) {
      const QSize s = child->sizeHint();
      // The x > 0 test keeps a child wider than the row on its own row instead of leaving an empty
      // one.
      if (x > 0 && x + s.width() > width) {
        x = 0;
        y += rowHeight + gap_;
        rowHeight = 0;
      }
      // Right to left mirrors each x, so the first child sits at the right edge.
      if (move) child->setGeometry(rtl ? width - x - s.width() : x, y, s.width(), s.height());
      x += s.width() + gap_;
      rowHeight = std::max(rowHeight, s.height());
    }
    return y + rowHeight;
  }
  int gap_;
  QList<QWidget *> children_;
};

// A package chip: white with a brand border, filled when chosen.
class Chip final : public QAbstractButton {
public:
  Chip(const QString &text, QWidget *parent) : QAbstractButton(parent) {
    setText(text);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFont(docpage::font("sans", 14));
  }
  [[nodiscard]] QSize sizeHint() const override {
    // Text width plus 14 on each side, text height plus 8 above and below.
    return {fontMetrics().horizontalAdvance(text()) + 28, fontMetrics().height() + 16};
  }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(docpage::brand, 1));
    p.setBrush(isChecked() ? kChipSelected : QColor(Qt::white));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    p.drawText(rect(), Qt::AlignCenter, text());
  }
};


// A close mark drawn in code: the failure view.
class CloseMark final : public QWidget {
public:
  explicit CloseMark(QWidget *parent) : QWidget(parent) { setFixedSize(48, 48); }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(12, 12), QPointF(36, 36));
    p.drawLine(QPointF(36, 12), QPointF(12, 36));
  }
};
}  // namespace

CreditIncreaseModal::CreditIncreaseModal(QJsonObject user, QWidget *parent)
    : QWidget(parent), user_(std::move(user)), cubit_(new CreditCubit(this)) {
  setObjectName(QStringLiteral("creditIncreaseModal"));
  setFixedSize(480, 320);
  auto *stack = new QStackedLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  cubit_->listen([this](const CreditState &state) { onState(state); }, this);
  // Renders the state held now; later changes arrive through listen.
  onState(cubit_->state());
}

CreditIncreaseModal *CreditIncreaseModal::show(QWidget *context, const QJsonObject &user) {
  Overlay *overlay = Overlay::of(context);
  // Without an Overlay for the context, no dialog is shown and null is returned.
  if (!overlay) return nullptr;
  auto *modal = new CreditIncreaseModal(user);
  DialogOptions options;
  options.transparentBackground = true;
  options.radius = 20;
  overlay->showDialog(modal, options);
  return modal;
}

QString CreditIncreaseModal::chipLabel(const QJsonObject &package) {
  // Price, unit and a trailing space: {"price":"100","unit":"X"} gives "100 X ".
  return json::text(package, QStringLiteral("price")) + QLatin1Char(' ') + json::text(package, QStringLiteral("unit")) +
         QLatin1Char(' ');
}

QString CreditIncreaseModal::creditLine(const QJsonObject &user) {
  // The formatted "credit", a space, then the "unit" of "credit_details".
  return Utils::formatMoneyNumber(json::text(user, QStringLiteral("credit"))) + QLatin1Char(' ') +
         json::text(json::object(user, QStringLiteral("credit_details")), QStringLiteral("unit"));
}

void CreditIncreaseModal::onState(const CreditState &state) {
  QWidget *next = nullptr;
  const char *name = "";
  if (std::holds_alternative<CreditInitial>(state)) {
    next = statebody::initialView(this);
    name = "initial";
  } else if (std::holds_alternative<CreditLoadingState>(state)) {
    next = new LoadingWidget(this);
    name = "loading";
  } else if (std::holds_alternative<CreditErrorState>(state)) {
    next = new QWidget(this);
    auto *l = new QVBoxLayout(next);
    l->addWidget(new CloseMark(next), 0, Qt::AlignCenter);
    name = "error";
  } else if (const auto *success = std::get_if<CreditSuccessState>(&state)) {
    // Kept for select and pay, which index into it.
    packages_ = success->packages;
    next = panel(packages_);
    name = "success";
  }
  // The "state" property names the view shown.
  next->setProperty("state", QString::fromLatin1(name));
  auto *stack = static_cast<QStackedLayout *>(layout());
  stack->addWidget(next);
  stack->setCurrentWidget(next);
  // The old body is deleted later, once the event loop runs, after the new one is current.
  if (body_) body_->deleteLater();
  body_ = next;
}

QWidget *CreditIncreaseModal::panel(const QJsonArray &packages) {
  // The white panel behind the success view.
  auto *panel = new RoundedPanel(Qt::white, 16, this);
  auto *col = new QVBoxLayout(panel);
  col->setContentsMargins(12, 12, 12, 12);
  col->setSpacing(10);
  auto *title = new QLabel(loc::t("charge_wallet"), panel);
  title->setFont(docpage::font("sans", 18, true));
  col->addWidget(title);
  auto *label = new QLabel(loc::t("current_credit"), panel);
  label->setFont(docpage::font("sans", 14));
  col->addWidget(label);
  auto *credit = new QLabel(creditLine(user_), panel);
  credit->setObjectName(QStringLiteral("currentCredit"));
  credit->setTextFormat(Qt::PlainText);
  credit->setFont(docpage::font("sans", 16, true));
  col->addWidget(credit);

  auto *wrap = new Wrap(10, panel);
  // A new success view drops the old chips, so the indices match the new packages.
  chips_.clear();
  for (int i = 0; i < packages.size(); ++i) {
    auto *chip = new Chip(chipLabel(packages.at(i).toObject()), wrap);
    chip->setObjectName(QStringLiteral("package_%1").arg(i));
    // Each chip captures its index, its position in packages_.
    connect(chip, &QAbstractButton::clicked, this, [this, i] { select(i); });
    wrap->add(chip);
    chips_.append(chip);
  }
  col->addWidget(wrap);
  col->addStretch(1);

  auto *pay = new docpage::FilledButton(loc::t("pay"), docpage::font("sans", 15, true), panel);
  pay->setObjectName(QStringLiteral("creditPay"));
  pay->setFixedSize(300, 45);
  connect(pay, &QAbstractButton::clicked, this, &CreditIncreaseModal::pay);
  col->addWidget(pay, 0, Qt::AlignHCenter);
  return panel;
}

void CreditIncreaseModal::select(int index) {
  // An index outside packages_ is ignored, and the choice stays as it was.
  if (index < 0 || index >= packages_.size()) return;
  selected_ = index;
  // Checks the chosen chip and unchecks every other one, so clicking the chosen chip again leaves
  // it checked.
  for (int i = 0; i < chips_.size(); ++i)
    if (chips_.at(i)) chips_.at(i)->setChecked(i == index);
}

void CreditIncreaseModal::pay() {
  // Nothing happens without a chosen package still inside packages_, or when its "id" is empty.
  if (!selected_ || *selected_ >= packages_.size()) return;
  const QString id = json::text(packages_.at(*selected_).toObject(), QStringLiteral("id"));
  if (id.isEmpty()) return;
  // Started, not awaited: it needs nothing of this dialog.
  CreditCubit::onChargeSubmit(id, window());
  // Closes the overlay entry holding this dialog, if any.
  if (OverlayHandle *handle = OverlayHandle::containing(this)) handle->close();
}

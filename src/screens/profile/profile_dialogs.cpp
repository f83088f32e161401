// The profile's dialogs: sessions, transactions, credit details, the narrow
// layouts' edit form, and the language sheet.
#include "core/json.h"
#include "core/localization.h"
#include "core/network_image.h"
#include "core/overlay.h"
#include "screens/credit/credit_increase.h"
#include "screens/gift_card/gift_card_screen.h"
#include "screens/main_view/shell_widgets.h"
#include "screens/profile/profile_screen.h"
#include "screens/profile/profile_widgets.h"
#include "utils/utils.h"
#include "widgets/fit_scroll_area.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

using namespace profile;

namespace {

// The frame the list dialogs share: the title, a 30 px gap, the content and
// the close button.
QWidget *dialogFrame(const char *name, const QString &title, QWidget *content) {
  // When content is null only the title, the gap and the close button remain, which is how empty
  // lists appear.
  auto *panel = new QWidget;
  panel->setObjectName(QString::fromLatin1(name));
  auto *l = new QVBoxLayout(panel);
  l->setContentsMargins(24, 20, 24, 8);
  l->setSpacing(0);
  auto *t = text(title, shell::font("sans", 20, true), brand);
  t->setObjectName(QStringLiteral("dialogTitle"));
  t->setAlignment(Qt::AlignCenter);
  l->addWidget(t);
  l->addSpacing(30);
  if (content) l->addWidget(content);
  auto *close = new QPushButton(loc::t("close"));
  close->setObjectName(QStringLiteral("closeButton"));
  close->setFlat(true);
  close->setCursor(Qt::PointingHandCursor);
  close->setFont(shell::font("sans", 16));
  close->setStyleSheet(QStringLiteral("QPushButton { color: #009883; border: none; padding: 8px 12px; }"));
  auto *actions = new QHBoxLayout;
  actions->addStretch();
  actions->addWidget(close);
  l->addSpacing(12);
  l->addLayout(actions);
  // The enclosing overlay handle is looked up at click time, because the panel is placed in an
  // overlay only after this frame is built; outside any overlay the click does nothing.
  QObject::connect(close, &QPushButton::clicked, panel, [panel] {
    if (OverlayHandle *h = OverlayHandle::containing(panel)) h->close();
  });
  return panel;
}

// A box of the given size at most, holding rows that take only the height
// they need.
QWidget *rowBox(const char *name, const QList<QWidget *> &rows, QSize box) {
  // The rows are laid out first so that their size hint can set the scroll area's height below.
  auto *list = new QWidget;
  list->setObjectName(QString::fromLatin1(name));
  auto *l = new QVBoxLayout(list);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  for (QWidget *r : rows) l->addWidget(r);
  auto *scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidget(list);
  list->setAutoFillBackground(false);  // setWidget turns it on
  scroll->viewport()->setAutoFillBackground(false);
  scroll->setFixedWidth(box.width());
  // The height is the rows' height plus 2, capped by the box: rows of 120 px in a 450 box give
  // 122, and rows of 900 give 450 and scroll.
  scroll->setFixedHeight(qMin(box.height(), list->sizeHint().height() + 2));
  return scroll;
}

// Word-wrapped by default; the family follows the same direction rule as the credit figures.
QLabel *rowText(const QString &content, bool rtl, int size = 14) {
  auto *l = text(content, shell::font(rtl ? "sans" : "yekan", size));
  l->setWordWrap(true);
  l->setObjectName(QStringLiteral("rowText"));
  return l;
}

// Every dialog here uses the default options with a corner radius of 12.
DialogOptions whiteDialog() {
  DialogOptions o;
  o.radius = 12;
  return o;
}

}  // namespace

// Returns null when the screen is not inside an overlay; otherwise it returns the handle of the
// shown dialog.
OverlayHandle *ProfileScreen::sessionsModal_() {
  Overlay *overlay = Overlay::of(this);
  if (!overlay) return nullptr;
  QWidget *content = nullptr;
  if (!sessionList.isEmpty()) {
    QList<QWidget *> rows;
    for (qsizetype i = 0; i < sessionList.size(); ++i) {
      const QJsonObject s = sessionList.at(i).toObject();
      auto *row = new QWidget;
      auto *l = new QVBoxLayout(row);
      l->setContentsMargins(0, 0, 0, 0);
      l->setSpacing(0);
      // Each session becomes a numbered line counting from 1, with ip, agent and date separated by
      // spaces; a missing field leaves its place empty.
      l->addWidget(rowText(QStringLiteral("%1. %2 %3 %4")
                               .arg(i + 1)
                               .arg(json::text(s, QStringLiteral("ip")), json::text(s, QStringLiteral("agent")),
                                    json::text(s, QStringLiteral("date"))),
                           isRTL));
      l->addWidget(divider(QColor(0xFFBDBDBD), 0.5, 4, 4));
      rows << row;
    }
    content = rowBox("sessionRows", rows, QSize(300, 450));
  }
  return overlay->showDialog(dialogFrame("sessionsDialog", loc::t("sessions"), content), whiteDialog());
}

OverlayHandle *ProfileScreen::transactionsModal_() {
  Overlay *overlay = Overlay::of(this);
  if (!overlay) return nullptr;
  QWidget *content = nullptr;
  if (!transactionList.isEmpty()) {
    QList<QWidget *> rows;
    // Each transaction becomes one row: the payment type and the price stay unwrapped at the two
    // ends, while the date takes the remaining width and may wrap.
    for (const QJsonValue &v : std::as_const(transactionList)) {
      const QJsonObject t = v.toObject();
      auto *row = new QWidget;
      auto *l = new QVBoxLayout(row);
      l->setContentsMargins(0, 0, 0, 0);
      l->setSpacing(0);
      auto *line = new QHBoxLayout;
      line->setContentsMargins(8, 6, 8, 6);
      line->setSpacing(12);
      auto *type = rowText(json::text(t, QStringLiteral("payed_type")), isRTL);
      type->setObjectName(QStringLiteral("payedType"));
      type->setWordWrap(false);
      line->addWidget(type);
      auto *date = rowText(json::text(t, QStringLiteral("date")), isRTL);
      date->setObjectName(QStringLiteral("date"));
      line->addWidget(date, 1);
      // The price as the service wrote it, digits without grouping.
      auto *price = rowText(json::text(t, QStringLiteral("payed_price")), isRTL);
      price->setObjectName(QStringLiteral("payedPrice"));
      price->setWordWrap(false);
      line->addWidget(price);
      l->addLayout(line);
      l->addWidget(divider(QColor(0xFFBDBDBD), 0.5, 4, 4));
      rows << row;
    }
    content = rowBox("transactionRows", rows, QSize(350, 450));
  }
  return overlay->showDialog(dialogFrame("transactionsDialog", loc::t("transactions"), content), whiteDialog());
}

OverlayHandle *ProfileScreen::creditDetailModal_() {
  Overlay *overlay = Overlay::of(this);
  if (!overlay) return nullptr;
  auto *content = new QWidget;
  auto *l = new QVBoxLayout(content);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  // A creditInfo that is not an object adds nothing, so the dialog opens with no content.
  if (creditInfo.isObject()) {
    const QJsonObject info = creditInfo.toObject();
    // Without a total the line has nothing to say and is left out.
    const QString total = json::text(info, QStringLiteral("all_credit"));
    // A boolean "all_credit" counts as no total, whatever text it would give.
    if (!total.isEmpty() && !info.value(QStringLiteral("all_credit")).isBool()) {
      // Joins the label, the formatted amount and, when present, the unit with single spaces.
      QStringList parts{loc::t("all_credit"), Utils::formatMoneyNumber(total)};
      const QString unit = json::text(info, QStringLiteral("unit"));
      if (!unit.isEmpty()) parts << unit;
      QFont f = shell::font(isRTL ? "sans" : "yekan", 16);
      f.setWeight(QFont::DemiBold);
      auto *line = text(parts.join(QLatin1Char(' ')), f);
      line->setObjectName(QStringLiteral("allCredit"));
      l->addWidget(line);
      l->addWidget(divider(QColor(0xFFBDBDBD), 0.5, 4, 4));
    }
    const QJsonArray publishers = json::array(info, QStringLiteral("publisher_credits"));
    if (!publishers.isEmpty()) {
      QList<QWidget *> rows;
      for (qsizetype i = 0; i < publishers.size(); ++i) {
        const QJsonObject p = publishers.at(i).toObject();
        const QString credit = json::text(p, QStringLiteral("credit"));
        // Rows read "n. title amount"; a publisher without a credit shows only its number and
        // title.
        QString row = QStringLiteral("%1. %2").arg(i + 1).arg(json::text(p, QStringLiteral("title")));
        if (!credit.isEmpty()) row += QLatin1Char(' ') + Utils::formatMoneyNumber(credit);
        // A Persian title must not turn the row around in a left-to-right interface.
        auto *label = rowText(Utils::inInterfaceDirection(row), isRTL);
        label->setContentsMargins(0, 4, 0, 4);
        rows << label;
      }
      l->addWidget(rowBox("creditRows", rows, QSize(300, 400)));
    }
  }
  // When no line was added, the empty widget is deleted and the frame receives null, just as the
  // list dialogs do with empty lists.
  if (l->count() == 0) {
    delete content;
    content = nullptr;
  }
  return overlay->showDialog(dialogFrame("creditsDialog", loc::t("credits"), content), whiteDialog());
}

OverlayHandle *ProfileScreen::editModal_() {
  Overlay *overlay = Overlay::of(this);
  if (!overlay) return nullptr;
  auto *panel = new QWidget;
  panel->setObjectName(QStringLiteral("editDialog"));
  auto *l = new QVBoxLayout(panel);
  l->setContentsMargins(16, 16, 16, 16);
  auto *title = text(loc::t("edit_information"), shell::font("yekan", 20, true));
  title->setAlignment(Qt::AlignAbsolute | (isRTL ? Qt::AlignRight : Qt::AlignLeft));
  l->addWidget(title);
  l->addWidget(divider(QColor(0, 0, 0, 30), 1, 6, 8));
  // A window too short for the whole form scrolls it, down to its button.
  l->addWidget(new FitScrollArea(profileForm(cities_, degrees_, jobs_, true)), 1);
  // Within the dialog layer's side insets of 40 each.
  panel->setMinimumWidth(qBound(240, width() - 96, 480));
  return overlay->showDialog(panel, whiteDialog());
}

OverlayHandle *ProfileScreen::languageBottomSheetModal_(const QList<LanguageModel> &languages) {
  Overlay *overlay = Overlay::of(this);
  if (!overlay) return nullptr;
  auto *panel = new QWidget;
  panel->setObjectName(QStringLiteral("languageSheet"));
  auto *l = new QVBoxLayout(panel);
  l->setContentsMargins(8, 8, 8, 8);
  l->setSpacing(0);
  auto *title = text(loc::t("app_language"), shell::font("sans", 16, true));
  title->setContentsMargins(18, 0, 18, 8);
  // Pinned to the right edge whatever the interface direction.
  title->setAlignment(Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter);
  l->addWidget(title);

  auto *list = new QWidget;
  auto *ll = new QVBoxLayout(list);
  ll->setContentsMargins(0, 0, 0, 0);
  ll->setSpacing(0);
  const qreal dpr = devicePixelRatioF();
  QPointer<ProfileScreen> self(this);
  for (qsizetype i = 0; i < languages.size(); ++i) {
    const LanguageModel &language = languages.at(i);
    auto *row = new TapRow;
    // Rows are named by their position, starting with languageRow0.
    row->setObjectName(QStringLiteral("languageRow%1").arg(i));
    row->setFixedHeight(40);
    auto *rl = new QHBoxLayout(row);
    rl->setContentsMargins(8, 0, 8, 0);
    rl->setSpacing(4);
    auto *flag = new NetworkImageLabel;
    flag->setFixedSize(24, 24);
    flag->setScaledContents(true);
    const QString image = language.image.value_or(QString());
    if (!image.isEmpty() && NetworkImage::isAllowed(QUrl(image))) flag->setSource(image);
    rl->addWidget(flag);
    rl->addSpacing(4);
    rl->addWidget(text(language.shownTitle(), shell::font("sans", 14)), 1);
    // A row is checked only when both its id and its title match the screen's choice; with no
    // choice, no row is checked.
    const bool chosen = chosenLanguage && chosenLanguage->id == language.id && chosenLanguage->title == language.title;
    if (chosen) {
      auto *check = new QLabel;
      check->setObjectName(QStringLiteral("checkMark"));
      check->setPixmap(shell::checkMark(brand, 20, dpr));
      rl->addWidget(check);
    }
    connect(row, &TapRow::clicked, this, [self, language] {
      if (self) self->setLanguage(language);
    });
    ll->addWidget(row);
    ll->addWidget(divider(QColor(0xFFBDBDBD), 0.75, 0, 0, 8));
  }
  ll->addStretch();
  auto *scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setWidget(list);
  list->setAutoFillBackground(false);  // setWidget turns it on
  scroll->viewport()->setAutoFillBackground(false);
  l->addWidget(scroll, 1);

  SheetOptions o;
  o.radius = 12;
  o.maxHeightFraction = 0.5;
  // The panel asks for half the window's height less 8, at least 120, while the sheet is capped at
  // half the window; an 800 px window gives 392. Without a window the request is 300.
  panel->setMinimumHeight(qMax(120, window() ? window()->height() / 2 - 8 : 300));
  OverlayHandle *handle = overlay->showBottomSheet(panel, o);
  // The handle is kept in languageSheet_, replacing any earlier one.
  languageSheet_ = handle;
  return handle;
}

OverlayHandle *ProfileScreen::creditModal_(const QJsonObject &user) {
  // The credit and gift dialogs show themselves; the handle is found from their panel, and it is
  // null when no panel was shown.
  CreditIncreaseModal *panel = CreditIncreaseModal::show(this, user);
  return panel ? OverlayHandle::containing(panel) : nullptr;
}

OverlayHandle *ProfileScreen::giftModal_() {
  GiftCardScreen *panel = GiftCardScreen::show(this);
  return panel ? OverlayHandle::containing(panel) : nullptr;
}

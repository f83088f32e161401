/*
 * Shows the news page as a stack whose single body follows NewsCubit's state. Success builds a
 * Responsive whose builders make the mobile or desktop page from the same post array, the desktop
 * page adding a newsletter box. Each build makes new widgets and points email_, submitButton_ and
 * spinner_ at the newest ones. The typed address and the submitting flag live on the screen, so
 * they survive a rebuild. Tapping a post opens its web page in the system browser, and submitting
 * the box posts the address to "/v1/blogmail".
 */
#include "screens/news/news_screen.h"

#include "core/api_client.h"
#include "core/json.h"
#include "core/localization.h"
#include "core/settings.h"
#include "core/url_policy.h"
#include "screens/competitions/community_style.h"
#include "services/message_service.h"
#include "services/pref_service.h"
#include "utils/utils.h"
#include "widgets/clamped_text.h"
#include "widgets/picture_box.h"
#include "widgets/progress_circle.h"
#include "widgets/responsive.h"
#include "widgets/rounded_panel.h"
#include "widgets/state_body.h"
#include "widgets/tappable.h"
#include "widgets/loading_widget.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {
const QString kAppIcon = QStringLiteral(":/assets/icons/main_icon.png");
const QString kHeader = QStringLiteral(":/assets/images/news_header.png");
constexpr int kPostHeight = 175;
constexpr int kHeaderHeight = 300;
// This is the longest address isPlausibleEmail accepts.
constexpr int kMaxEmailLength = 254;

}  // namespace

NewsScreen::NewsScreen(QWidget *parent) : QWidget(parent), cubit_(new NewsCubit(this)) {
  setObjectName(QStringLiteral("newsScreen"));
  setAutoFillBackground(false);
  stack_ = new QStackedLayout(this);
  stack_->setContentsMargins(0, 0, 0, 0);
  // Later states redraw the body; passing this ties the listener to the screen's lifetime.
  cubit_->listen([this](const NewsState &state) { render(state); }, this);
  // Draws the state the cubit already holds when the screen is built.
  render(cubit_->state());
}

// Null unless the current body is the success page's Responsive and still exists.
Responsive *NewsScreen::responsive() const { return qobject_cast<Responsive *>(body_.data()); }

void NewsScreen::render(const NewsState &state) {
  QWidget *next = nullptr;
  QString name;
  if (std::holds_alternative<NewsInitial>(state)) {
    next = statebody::initialView();
    name = QStringLiteral("initial");
  } else if (std::holds_alternative<NewsLoadingState>(state)) {
    next = statebody::centred(new LoadingWidget);
    name = QStringLiteral("loading");
  } else if (std::holds_alternative<NewsErrorState>(state)) {
    next = community::closeIconView();
    name = QStringLiteral("error");
  } else if (const auto *success = std::get_if<NewsSuccessState>(&state)) {
    // Each builder keeps its own copy of the array, so the page can be rebuilt at another size
    // from the same posts.
    const QJsonArray list = success->data;
    // The second and third builders are identical, so only the first size class gets the mobile
    // page.
    next = new Responsive([this, list] { return mobileWidget_(list); }, [this, list] { return desktopWidget_(list); },
                          [this, list] { return desktopWidget_(list); });
    name = QStringLiteral("success");
  }
  if (!next) return;
  statebody::replace(stack_, body_, next, QStringLiteral("newsBody"), name);
}

QWidget *NewsScreen::desktopWidget_(const QJsonArray &list) {
  auto *page = new QWidget;
  auto *row = new QHBoxLayout(page);
  row->setContentsMargins(16, 16, 16, 16);
  row->setSpacing(16);
  // The list and the side column share the width 5 to 2; the stretch below keeps the newsletter
  // box at the top.
  row->addWidget(listWidget(list), 5);
  auto *side = new QVBoxLayout;
  side->setContentsMargins(0, 0, 0, 0);
  side->addWidget(sideWidget());
  side->addStretch(1);
  row->addLayout(side, 2);
  return page;
}

QWidget *NewsScreen::mobileWidget_(const QJsonArray &list) {
  auto *page = new QWidget;
  auto *box = new QVBoxLayout(page);
  box->setContentsMargins(8, 8, 8, 8);
  // The mobile page has the list only, with no newsletter box.
  box->addWidget(listWidget(list));
  return page;
}

QWidget *NewsScreen::listWidget(const QJsonArray &list) {
  auto *card = new community::Card(12);
  card->setObjectName(QStringLiteral("newsList"));
  auto *outer = new QVBoxLayout(card);
  outer->setContentsMargins(0, 0, 0, 0);
  auto *content = new QWidget;
  auto *column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 12);
  column->setSpacing(12);
  auto *header = new PictureBox;
  header->setObjectName(QStringLiteral("newsHeader"));
  header->setFixedHeight(kHeaderHeight);
  header->setRadius(12, 0);
  header->setAsset(kHeader, PictureBox::Fit::Cover);
  column->addWidget(header);
  // Each entry becomes one card. An entry that is not an object gives an empty card, and its tap
  // reaches openPost with an empty id, which only logs.
  for (const QJsonValue &item : list) {
    QWidget *post = listItems(item.toObject());
    auto *padded = new QHBoxLayout;
    padded->setContentsMargins(12, 0, 12, 0);
    padded->addWidget(post);
    column->addLayout(padded);
  }
  // The stretch keeps a short list at the top of the scroll area.
  column->addStretch(1);
  QScrollArea *area = community::scrolling(content);
  area->setObjectName(QStringLiteral("newsScroll"));
  outer->addWidget(area);
  return card;
}

QWidget *NewsScreen::listItems(const QJsonObject &item) {
  const QString webId = json::text(item, QStringLiteral("web_id"));
  auto *card = new community::Card(10, 3);
  card->setObjectName(QStringLiteral("postCard"));
  card->setProperty("webId", webId);
  card->setFixedHeight(kPostHeight);
  auto *row = new QHBoxLayout(card);
  row->setContentsMargins(4, 3, 4, 6);
  row->setSpacing(12);
  auto *picture = new PictureBox(card);
  picture->setObjectName(QStringLiteral("postPicture"));
  picture->setCornerRadii(10, 0, 10, 0);
  // The fallback icon is set before the post's own thumbnail source.
  picture->setFallbackAsset(kAppIcon, PictureBox::Fit::Contain);
  picture->setSource(json::text(item, QStringLiteral("thumb")), PictureBox::Fit::Cover);
  // The picture and the text column share the card's width 3 to 5.
  row->addWidget(picture, 3);

  auto *texts = new QVBoxLayout;
  texts->setContentsMargins(0, 10, 10, 10);
  texts->setSpacing(6);
  auto *title = new ClampedText(json::text(item, QStringLiteral("title")), community::font("sans", 16, QFont::Bold),
                                community::dark, 3, Qt::AlignLeading, card);
  title->setObjectName(QStringLiteral("postTitle"));
  texts->addWidget(title);
  auto *summary = new ClampedText(json::text(item, QStringLiteral("summary")), community::font("sans", 13),
                                  community::grey, 2, Qt::AlignJustify, card);
  summary->setObjectName(QStringLiteral("postSummary"));
  texts->addWidget(summary);
  auto *readMore =
      community::plainLabel(loc::t("read_more"), community::font("sans", 13, QFont::DemiBold), community::brand, card);
  readMore->setObjectName(QStringLiteral("readMore"));
  texts->addWidget(readMore, 0, Qt::AlignLeading);
  texts->addStretch(1);
  auto *date = community::plainLabel(json::text(item, QStringLiteral("date")), community::font("sans", 12),
                                     community::grey, card);
  date->setObjectName(QStringLiteral("postDate"));
  // AlignAbsolute stops the mirroring, so the date sits on the physical left in either reading
  // direction.
  texts->addWidget(date, 0, Qt::AlignLeft | Qt::AlignAbsolute);
  row->addLayout(texts, 5);
  // The link and the rest of the card open the same address.
  Tappable::attach(card, [webId] { openPost(webId); });
  return card;
}

QWidget *NewsScreen::sideWidget() {
  // The newsletter box: brand colour, rounded corners.
  auto *box = new RoundedPanel(community::brand, 16);
  box->setObjectName(QStringLiteral("newsletterBox"));
  box->setFixedHeight(200);
  auto *column = new QVBoxLayout(box);
  column->setContentsMargins(16, 14, 16, 14);
  column->setSpacing(8);
  auto *join = community::plainLabel(loc::t("join_blog"), community::font("sans", 18, QFont::DemiBold), Qt::white);
  join->setAlignment(Qt::AlignHCenter);
  column->addWidget(join);
  auto *joinTitle = community::plainLabel(loc::t("join_blog_title"), community::font("sans", 14), Qt::white);
  joinTitle->setAlignment(Qt::AlignHCenter);
  joinTitle->setWordWrap(true);
  column->addWidget(joinTitle);

  auto *field = new QLineEdit(box);
  field->setObjectName(QStringLiteral("emailField"));
  // A rebuilt box starts with the text typed into an earlier one.
  field->setText(emailText_);
  field->setPlaceholderText(loc::t("email"));
  // Right in either direction (a right-to-left field would mirror a plain AlignRight).
  field->setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
  field->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
  field->setFont(community::font("sans", 14, QFont::Bold));
  field->setMinimumHeight(36);
  field->setStyleSheet(QStringLiteral("QLineEdit { color: white; background: transparent; border: 1px solid white;"
                                      " border-radius: 6px; padding: 0 8px; }"));
  QPalette pal = field->palette();
  pal.setColor(QPalette::PlaceholderText, QColor(255, 255, 255, 190));
  field->setPalette(pal);
  // Submissions read emailText_, not the field, so Enter and the button send the same value.
  connect(field, &QLineEdit::textChanged, this, [this](const QString &text) { emailText_ = text; });
  connect(field, &QLineEdit::returnPressed, this, [this] { onBlogSubmit(emailText_); });
  email_ = field;
  column->addWidget(field);

  auto *actions = new QHBoxLayout;
  actions->setContentsMargins(0, 0, 0, 0);
  auto *button = new QPushButton(loc::t("submit"), box);
  button->setObjectName(QStringLiteral("submitButton"));
  button->setFixedSize(160, 32);
  button->setCursor(Qt::PointingHandCursor);
  button->setFont(community::font("sans", 14, QFont::DemiBold));
  button->setStyleSheet(QStringLiteral("QPushButton { background: white; color: #009883; border: none;"
                                       " border-radius: 6px; }"));
  connect(button, &QPushButton::clicked, this, [this] { onBlogSubmit(emailText_); });
  auto *spinner = new ProgressCircle(Qt::white, 28, box);
  spinner->setObjectName(QStringLiteral("submitSpinner"));
  actions->addStretch(1);
  actions->addWidget(button);
  actions->addWidget(spinner);
  actions->addStretch(1);
  column->addLayout(actions);
  submitButton_ = button;
  spinner_ = spinner;
  // A box rebuilt during a submission starts with the spinner showing instead of the button.
  refreshSubmit();
  return box;
}

void NewsScreen::refreshSubmit() {
  // At most one of the button and the spinner is visible; either pointer may be null before any
  // box is built.
  if (submitButton_) submitButton_->setVisible(!isSubmitting_);
  if (spinner_) spinner_->setVisible(isSubmitting_);
}

bool NewsScreen::isPlausibleEmail(const QString &text) {
  if (text.isEmpty() || text.size() > kMaxEmailLength) return false;
  for (const QChar c : text)
    if (c.isSpace() || c.category() == QChar::Other_Control) return false;
  if (text.count(QLatin1Char('@')) != 1) return false;
  const QString local = text.section(QLatin1Char('@'), 0, 0);
  const QString domain = text.section(QLatin1Char('@'), 1);
  if (local.isEmpty() || domain.isEmpty()) return false;
  // Only the first dot's position is tested here; the end and doubled dots are tested on the next
  // line.
  const qsizetype dot = domain.indexOf(QLatin1Char('.'));
  // A dot inside the domain, with a label on each side of every dot.
  return dot > 0 && !domain.endsWith(QLatin1Char('.')) && !domain.contains(QLatin1String(".."));
}

// The address is taken by value so it stays valid across the awaits.
QCoro::Task<void> NewsScreen::onBlogSubmit(QString email) {
  // One subscription at a time, from the button, Enter or a double click.
  if (isSubmitting_) co_return;
  // Leading and trailing blanks are dropped before both the check and the request.
  const QString address = email.trimmed();
  if (!isPlausibleEmail(address)) {
    MessageService::errorMsg(this, loc::t("invalid_email"));
    co_return;
  }
  QPointer<NewsScreen> self(this);
  // The flag is set before the first await, so a second call during the token read returns at the
  // guard.
  isSubmitting_ = true;
  refreshSubmit();
  PrefService prefs;
  const std::optional<QString> token = co_await prefs.getToken();
  // A page closed during the token read sends nothing.
  if (!self) co_return;
  ApiRequest request = ApiRequest::post(QStringLiteral("/v1/blogmail"), QJsonObject{{QStringLiteral("email"), address}});
  request.withToken(token.value_or(QString()));
  const ApiClient client;
  QCoro::Task<ApiResponse> task = client.send(std::move(request));
  const ApiResponse reply = co_await task;
  // A page closed meanwhile shows nothing and changes nothing.
  if (!self) co_return;
  // The flag is cleared on either outcome, so refreshSubmit at the end brings the button back.
  isSubmitting_ = false;
  if (reply.isSuccess()) {
    // A fixed success message.
    MessageService::successMsg(this, QStringLiteral("با موفقیت در بلاگ عضو شدید."));
    // The reader may have typed another address meanwhile: keep that one.
    if (emailText_.trimmed() == address) {
      emailText_.clear();
      if (email_) email_->clear();
    }
  } else {
    MessageService::errorMsg(this, QStringLiteral("مشکل در عضویت!"));
    // A console line is written only when reply.ok() is false, and it carries the reply's error
    // text; other failures show only the message.
    if (!reply.ok()) qWarning().noquote() << "blog " << reply.error;
  }
  refreshSubmit();
}

// Returns nullopt for an empty id, "." or "..". Otherwise the id is trimmed, so " 42 " becomes
// "42", and joined after the site address and "/blog/".
std::optional<QString> NewsScreen::postAddress(const QString &webId) {
  const QString id = webId.trimmed();
  if (id.isEmpty() || id == QLatin1String(".") || id == QLatin1String("..")) return std::nullopt;
  QString site = settings::siteUrl();
  while (site.endsWith(QLatin1Char('/'))) site.chop(1);
  // The id passes through ApiClient::segment before it is appended.
  return site + QStringLiteral("/blog/") + ApiClient::segment(id);
}

bool NewsScreen::openPost(const QString &webId) {
  const std::optional<QString> address = postAddress(webId);
  if (!address) {
    qWarning().noquote() << "Could not launch a post without an id";
    return false;
  }
  const QUrl url(*address, QUrl::StrictMode);
  // Addresses that UrlPolicy does not allow outside the app are logged and never opened.
  if (!UrlPolicy().allowsExternal(url)) {
    qWarning().noquote() << "Could not launch " + *address;
    return false;
  }
  QString error;
  // A failed launch logs the error text launchURL gives.
  if (!Utils::launchURL(*address, &error)) {
    qWarning().noquote() << error;
    return false;
  }
  return true;
}

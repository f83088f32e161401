// The questions and answers and the about page: the tree built from the
// service's flat list, topics and their accordion, when the holder loads
// again, inert answers; the about page's layouts by width and direction.
#include "catalogue/community_fixture.h"
#include "catalogue/home_fixture.h"
#include "common/test_env.h"
#include "common/test_registry.h"
#include "core/localization.h"
#include "core/router.h"
#include "screens/aboutus/about_us_screen.h"
#include "screens/competitions/community_style.h"
#include "screens/faq/faq_screen.h"
#include "utils/shared_preferences_manager.h"
#include "widgets/accordion.h"
#include "widgets/clamped_text.h"
#include "widgets/inert_html_view.h"
#include "widgets/responsive.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include "widgets/clamped_text.h"

#include <QTest>
#include <memory>

using communitytest::Browser;
using communitytest::settledState;

namespace {
const QString kFaqs = QStringLiteral("/v1/faqs");

// "1[2 6],4[5]": the top-level ids with their children's ids.
QString shape(const QList<FAQItem> &items) {
  QStringList tops;
  for (const FAQItem &top : items) {
    QStringList children;
    for (const FAQItem &child : top.children) {
      QString c = QString::number(child.id);
      if (!child.children.isEmpty()) {
        QStringList grand;
        for (const FAQItem &g : child.children) grand << QString::number(g.id);
        c += QLatin1Char('{') + grand.join(QLatin1Char(' ')) + QLatin1Char('}');
      }
      children << c;
    }
    tops << QString::number(top.id) + QLatin1Char('[') + children.join(QLatin1Char(' ')) + QLatin1Char(']');
  }
  return tops.join(QLatin1Char(','));
}

// id and parent are taken as raw JSON values so rows can pass strings, fractions and null as well
// as integers.
QJsonObject rec(const QJsonValue &id, const QJsonValue &parent, const QString &title = QStringLiteral("t")) {
  return {{QStringLiteral("id"), id}, {QStringLiteral("parent"), parent}, {QStringLiteral("title"), title},
          {QStringLiteral("description"), QStringLiteral("d")}};
}

QList<int> topicIds(const FAQScreen &screen) {
  // Cards are sorted into reading order by their position in the window: top row first, then
  // within a row right to left when the card is right-to-left, left to right otherwise.
  QList<QWidget *> cards = screen.findChildren<QWidget *>(QStringLiteral("faqTopic"));
  std::sort(cards.begin(), cards.end(), [](QWidget *a, QWidget *b) {
    const QPoint pa = a->mapTo(a->window(), QPoint()), pb = b->mapTo(b->window(), QPoint());
    return pa.y() != pb.y() ? pa.y() < pb.y() : (a->isRightToLeft() ? pa.x() > pb.x() : pa.x() < pb.x());
  });
  QList<int> ids;
  for (QWidget *c : cards) ids << c->property("topicId").toInt();
  return ids;
}

QString headerTitle(const FAQScreen &screen) {
  auto *label = screen.findChild<QLabel *>(QStringLiteral("faqTitle"));
  // An empty string when the title label is missing.
  return label ? label->text() : QString();
}
}  // namespace

class TestFaqAbout final : public QObject {
  Q_OBJECT
  std::unique_ptr<testenv::Environment> env_;

  void setLang(const QString &lang) {
    // An empty language removes the stored one instead of storing an empty string.
    if (lang.isEmpty())
      SharedPreferencesManager::instance().remove(QStringLiteral("lang"));
    else
      SharedPreferencesManager::instance().setString(QStringLiteral("lang"), lang);
  }

  std::unique_ptr<FAQScreen> openFaq(FAQCubit *cubit, const char *state = "success") {
    // The screen is shown at 1000 by 800 and settledState waits for its body to settle; when it
    // settles in another state than asked for, the screen is destroyed and null returned, so
    // callers must check the result.
    auto screen = std::make_unique<FAQScreen>(cubit);
    screen->resize(1000, 800);
    screen->show();
    FAQScreen *s = screen.get();
    if (settledState([s] { return s->body(); }) != QLatin1String(state)) return nullptr;
    return screen;
  }

private Q_SLOTS:
  void initTestCase() {
    env_ = std::make_unique<testenv::Environment>();
    QVERIFY(env_->ok());
  }
  void init() {
    env_->reset();
    env_->signIn();
    env_->store().clearScripts();
    env_->store().clearRequests();
    // Direction tests switch to left-to-right locales, so every test starts from the right-to-left
    // fa-IR one and cleanup puts it back.
    Localization::instance().setLocale({QStringLiteral("fa"), QStringLiteral("IR")});
  }
  void cleanupTestCase() {
    Localization::instance().setLocale({QStringLiteral("fa"), QStringLiteral("IR")});
    env_.reset();
  }

  void buildHierarchy_data() {
    // A parent of 0 marks a top-level record.
    QTest::addColumn<QJsonArray>("records");
    QTest::addColumn<QString>("tree");
    // Rows: a record whose parent is absent is dropped; input order does not matter; a third level
    // is kept in the tree; self-parented records and a two-record cycle reach no top and are
    // dropped.
    QTest::newRow("orphan left out") << QJsonArray{rec(1, 0), rec(2, 1), rec(3, 9), rec(4, 0)} << "1[2],4[]";
    QTest::newRow("child before its parent") << QJsonArray{rec(2, 1), rec(1, 0)} << "1[2]";
    QTest::newRow("a third level attached, not shown") << QJsonArray{rec(1, 0), rec(2, 1), rec(3, 2)} << "1[2{3}]";
    QTest::newRow("self-parented") << QJsonArray{rec(1, 0), rec(5, 5)} << "1[]";
    QTest::newRow("two-record cycle") << QJsonArray{rec(1, 0), rec(8, 9), rec(9, 8)} << "1[]";
    // Only integer ids and parents count: the string id, the fractional parent, the null parent
    // and the fractional id each drop their record, leaving 4 alone.
    QTest::newRow("ids that are no integers")
        << QJsonArray{rec(QStringLiteral("1"), 0), rec(2, 1.5), rec(3, QJsonValue()), rec(4, 0), rec(4.5, 4)} << "4[]";
    QTest::newRow("empty") << QJsonArray() << "";
    // Entries that are no objects are skipped, giving an empty tree just as an empty list does.
    QTest::newRow("not records") << QJsonArray{1, QStringLiteral("x"), QJsonArray()} << "";
  }
  void buildHierarchy() {
    QFETCH(QJsonArray, records);
    QFETCH(QString, tree);
    // buildHierarchy is static, so the tree is checked without a screen.
    QCOMPARE(shape(FAQScreen::buildHierarchy(records)), tree);
  }

  // The topic cards keep their 5 : 1 shape, whatever their descriptions
  // hold, unless that is too low for the title over a line of description:
  // then they are just that high, never cutting the title.
  void topicsKeepTheirShape_data() {
    QTest::addColumn<int>("width");
    QTest::newRow("desktop") << 1280;
    QTest::newRow("tablet") << 900;
    QTest::newRow("mobile") << 420;
  }
  void topicsKeepTheirShape() {
    QFETCH(int, width);
    setLang(QStringLiteral("fa"));
    FAQCubit cubit;
    auto screen = openFaq(&cubit);
    QVERIFY(screen);
    // The screen opens at 1000 wide and is then resized; the grid has re-laid out once the first
    // card is under half the new width, and a short pause lets sizes settle.
    screen->resize(width, 800);
    const auto cards = [&] { return screen->findChildren<QWidget *>(QStringLiteral("faqTopic")); };
    QTRY_VERIFY(!cards().isEmpty() && cards().first()->width() < width / 2);
    QTest::qWait(50);
    for (QWidget *card : cards()) {
      auto *title = card->findChild<ClampedText *>(QStringLiteral("topicTitle"));
      auto *description = card->findChild<QWidget *>(QStringLiteral("topicDescription"));
      QVERIFY(title && description);
      const QString size = QStringLiteral("%1 x %2").arg(card->width()).arg(card->height());
      // The title is never shorter than it needs for its width, and the description stays visible
      // inside the card.
      QVERIFY2(title->height() >= title->heightForWidth(title->width()), qPrintable(size));
      QVERIFY2(description->isVisible() && description->geometry().bottom() <= card->height(), qPrintable(size));
      // least is the card's floor: 8 above, the title, 4 between, one line of the description
      // font, 8 below. Say a title of 24 and a line spacing of 28 give 72: a 400 wide card, whose
      // fifth is 80, must be 80 high within 5; a 300 wide one, whose fifth is 60, must be 72 high
      // within 1.
      const int least = 8 + title->height() + 4 + QFontMetrics(community::font("yekan", 14)).lineSpacing() + 8;
      if (card->width() / 5 >= least) QVERIFY2(qAbs(card->width() - 5 * card->height()) <= 5, qPrintable(size));
      else QVERIFY2(qAbs(card->height() - least) <= 1, qPrintable(size));
    }
  }

  // A later record with the same id replaces the earlier one, at its place.
  void duplicateIdKeepsThePlace() {
    // Two records with id 1: the tree keeps one, first as in the input, with the later title.
    const QList<FAQItem> items =
        FAQScreen::buildHierarchy({rec(1, 0, QStringLiteral("first")), rec(4, 0), rec(1, 0, QStringLiteral("second"))});
    QCOMPARE(shape(items), QStringLiteral("1[],4[]"));
    QCOMPARE(items.first().title, QStringLiteral("second"));
  }

  // Topics from the store; a topic opens its questions, one answer open at
  // a time; the arrow leaves; links in answers do nothing.
  void topicsAndAnswers() {
    setLang(QStringLiteral("fa"));
    FAQCubit cubit;
    auto screen = openFaq(&cubit);
    QVERIFY(screen);
    // The fixture's topics, in reading order.
    QCOMPARE(topicIds(*screen), (QList<int>{1, 4, 12}));
    QCOMPARE(headerTitle(*screen), loc::t("FAQ"));
    QWidget *topic = screen->findChildren<QWidget *>(QStringLiteral("faqTopic")).first();
    // Falls back to the first card if none carries topic id 1.
    for (QWidget *c : screen->findChildren<QWidget *>(QStringLiteral("faqTopic")))
      if (c->property("topicId").toInt() == 1) topic = c;
    QTest::mouseClick(topic, Qt::LeftButton, {}, QPoint(10, 10));
    // A click on a topic switches the screen to detail mode with the topic's title in the header.
    QTRY_VERIFY(screen->isDetail());
    QTRY_COMPARE(headerTitle(*screen), QStringLiteral("خرید کتاب"));
    Accordion *accordion = nullptr;
    QTRY_VERIFY((accordion = screen->findChild<Accordion *>()));
    QCOMPARE(accordion->count(), 2);  // questions 2 and 6; the one with a parent of 1.5 is skipped
    // -1 means no answer is open; opening the second header then closes the first.
    QCOMPARE(accordion->openIndex(), -1);
    QTest::mouseClick(accordion->header(0), Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(accordion->openIndex(), 0);
    QTest::mouseClick(accordion->header(1), Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(accordion->openIndex(), 1);

    auto *answer = qobject_cast<InertHtmlView *>(accordion->content(0));
    QVERIFY(answer);
    QVERIFY(answer->plainText().contains(QStringLiteral("سبد خرید")));
    // Links in an answer are neither clickable by mouse nor followed when a click is signalled
    // directly: browser.opened stays empty.
    QVERIFY(!(answer->textInteractionFlags() & Qt::LinksAccessibleByMouse));
    Browser browser;
    Q_EMIT answer->anchorClicked(QUrl(QStringLiteral("https://lorvenda.ir/help")));
    QTest::qWait(20);
    QVERIFY(browser.opened.isEmpty());

    QWidget *arrow = screen->findChild<QWidget *>(QStringLiteral("faqBackArrow"));
    QVERIFY(arrow);
    // The back arrow returns to the grid and its header title; the single request shows detail
    // mode loaded nothing more.
    QTest::mouseClick(arrow, Qt::LeftButton, {}, QPoint(10, 10));
    QTRY_VERIFY(!screen->isDetail());
    QTRY_COMPARE(headerTitle(*screen), loc::t("FAQ"));
    QCOMPARE(env_->store().count("GET", kFaqs), 1);
  }

  // Back on the page after leaving it in detail mode: the grid again, no
  // new request. A topic without questions shows an empty accordion.
  void revisitShowsTheGrid() {
    setLang(QStringLiteral("fa"));
    FAQCubit cubit;
    {
      auto screen = openFaq(&cubit);
      QVERIFY(screen);
      // A topic built by hand with no children opens an empty accordion.
      FAQItem lonely;
      lonely.id = 12;
      lonely.title = QStringLiteral("حساب کاربری");
      screen->openTopic(lonely);
      QTRY_VERIFY(screen->findChild<Accordion *>());
      QCOMPARE(screen->findChild<Accordion *>()->count(), 0);
    }
    // The first screen is gone; a new one on the same holder starts in the grid and reuses the
    // loaded data without a request.
    auto again = openFaq(&cubit);
    QVERIFY(again);
    QVERIFY(!again->isDetail());
    QCOMPARE(headerTitle(*again), loc::t("FAQ"));
    QCOMPARE(env_->store().count("GET", kFaqs), 1);
  }

  // A topic or a question longer than the page is cut or wrapped in it: the
  // arrow back and every question's chevron stay on the page.
  void longTitlesStayOnThePage() {
    setLang(QStringLiteral("fa"));
    FAQCubit cubit;
    auto screen = openFaq(&cubit);
    QVERIFY(screen);
    // The phrase is repeated until the title reaches at least 130 characters; the question is
    // longer still by 40 more.
    QString longTitle;
    while (longTitle.size() < 130) longTitle += QStringLiteral("پرسش‌های خرید و پرداخت ");
    FAQItem topic;
    topic.id = 1;
    topic.title = longTitle;
    FAQItem question;
    question.id = 2;
    question.parent = 1;
    question.title = longTitle + longTitle.left(40);
    question.description = QStringLiteral("d");
    FAQItem shortOne = question;
    shortOne.id = 3;
    shortOne.title = QStringLiteral("پرداخت از اعتبار");
    // One over-long question and one short, so both wrapped and plain headers are checked.
    topic.children = {question, shortOne};
    screen->openTopic(topic);
    Accordion *accordion = nullptr;
    QTRY_VERIFY((accordion = screen->findChild<Accordion *>()) && accordion->isVisible());
    QWidget *arrow = screen->findChild<QWidget *>(QStringLiteral("faqBackArrow"));
    QVERIFY(arrow);
    const QRect page = screen->rect();
    QTRY_VERIFY(arrow->isVisible());
    // The arrow's rectangle in the screen's coordinates must lie inside the page; each question
    // header must start at or after 0 and end at or before the page's right edge.
    const QRect arrowAt(arrow->mapTo(screen.get(), QPoint(0, 0)), arrow->size());
    QVERIFY2(page.contains(arrowAt), qPrintable(QStringLiteral("arrow at %1..%2").arg(arrowAt.left()).arg(arrowAt.right())));
    for (int i = 0; i < accordion->count(); ++i) {
      QWidget *header = accordion->header(i);
      const QRect at(header->mapTo(screen.get(), QPoint(0, 0)), header->size());
      QVERIFY2(at.left() >= 0 && at.right() <= page.right(), qPrintable(QStringLiteral("question %1 at %2..%3").arg(i).arg(at.left()).arg(at.right())));
    }
    // The arrow stays clickable after the long titles are laid out.
    QTest::mouseClick(arrow, Qt::LeftButton, {}, QPoint(arrow->width() / 2, arrow->height() / 2));
    QTRY_VERIFY(!screen->isDetail());
  }

  // The holder loads again when the page opens after a failed load or with
  // another "lang" than its data's; one load at a time.
  void loadsAgainWhenStale() {
    setLang(QStringLiteral("fa"));
    // The trailing 1 lets only the first load fail; the holder is kept across screens, so each
    // openFaq shows whether a new screen made it load again.
    env_->store().failWith("GET", kFaqs, 500, {}, 1);
    FAQCubit cubit;
    QVERIFY(openFaq(&cubit, "error"));
    QCOMPARE(env_->store().count("GET", kFaqs), 1);
    QVERIFY(openFaq(&cubit));  // after the failure: a new load
    QCOMPARE(env_->store().count("GET", kFaqs), 2);
    QVERIFY(openFaq(&cubit));  // same language: none
    QCOMPARE(env_->store().count("GET", kFaqs), 2);

    setLang(QStringLiteral("en"));
    // A language change makes the next screen load again, and the request asks for "en".
    auto english = openFaq(&cubit);
    QVERIFY(english);
    QTRY_COMPARE(topicIds(*english), (QList<int>{1, 4, 12}));
    QCOMPARE(env_->store().count("GET", kFaqs), 3);
    QCOMPARE(env_->store().requestsTo("GET", kFaqs).last().header("accept-language"), QByteArray("en"));
    QVERIFY(english->findChild<QWidget *>(QStringLiteral("topicTitle")));

    // Both screens are built before the held reply returns, with "fa" stored over the "en" data;
    // the extra 100 ms after the first held request shows the second screen started no load of its
    // own.
    env_->store().hold("GET", kFaqs);
    setLang(QStringLiteral("fa"));
    FAQScreen first(&cubit);
    FAQScreen second(&cubit);
    QVERIFY(QTest::qWaitFor([&] { return env_->store().heldCount() == 1; }, 20000));
    QTest::qWait(100);
    QCOMPARE(env_->store().heldCount(), 1);
    env_->store().releaseHeld();
    // After the release the second screen settles in success from that one load; four requests in
    // all.
    QCOMPARE(settledState([&] { return second.body(); }), QStringLiteral("success"));
    QCOMPARE(env_->store().count("GET", kFaqs), 4);
  }

  void emptyListShowsTheHeader() {
    // A scripted 200 with an empty list: the page succeeds with its header and an empty grid.
    env_->store().failWith("GET", kFaqs, 200, R"({"data":[]})");
    FAQCubit cubit;
    auto screen = openFaq(&cubit);
    QVERIFY(screen);
    QCOMPARE(headerTitle(*screen), loc::t("FAQ"));
    QVERIFY(screen->findChild<QWidget *>(QStringLiteral("faqGrid")));
    QVERIFY(topicIds(*screen).isEmpty());
  }

  void aboutFormByWidth_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("form");
    // Rows at the boundaries: below 650 is mobile, 650 up to 1099 tablet, 1100 and up desktop.
    QTest::newRow("649") << 649 << int(Responsive::Form::Mobile);
    QTest::newRow("650") << 650 << int(Responsive::Form::Tablet);
    QTest::newRow("1099") << 1099 << int(Responsive::Form::Tablet);
    QTest::newRow("1100") << 1100 << int(Responsive::Form::Desktop);
  }
  void aboutFormByWidth() {
    QFETCH(int, width);
    QFETCH(int, form);
    AboutUsScreen screen;
    screen.resize(width, 800);
    screen.show();
    QTRY_COMPARE(int(screen.responsive()->form()), form);
    auto *intro = screen.findChild<QWidget *>(QStringLiteral("aboutIntroduction"));
    QVERIFY(intro);
    // The introduction takes the full 800 window height on mobile and 640 otherwise; the counts of
    // icons and feature rows are the same in every form.
    QCOMPARE(intro->height(), form == int(Responsive::Form::Mobile) ? 800 : 640);
    QCOMPARE(screen.findChildren<QWidget *>(QStringLiteral("aboutIcon")).size(), 8);
    QCOMPARE(screen.findChildren<QWidget *>(QStringLiteral("featureRow")).size(), 3);
  }

  // The desktop title row follows the direction; the tablet's keeps the
  // right-to-left values in every language.
  void aboutTitleRowByDirection_data() {
    QTest::addColumn<bool>("rtl");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("iconsLeft");
    // Only the desktop left-to-right row is 120 high with its icons on the right; the others are
    // 85 with icons on the left, the tablet keeping that in left-to-right too.
    QTest::newRow("desktop, right to left") << true << 1280 << 85 << true;
    QTest::newRow("desktop, left to right") << false << 1280 << 120 << false;
    QTest::newRow("tablet, right to left") << true << 900 << 85 << true;
    QTest::newRow("tablet, left to right") << false << 900 << 85 << true;
  }
  void aboutTitleRowByDirection() {
    QFETCH(bool, rtl);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, iconsLeft);
    // Rows that aren't right to left switch to an English locale; init restores fa-IR for the next
    // test.
    if (!rtl) Localization::instance().setLocale({QStringLiteral("en"), QStringLiteral("US")});
    AboutUsScreen screen;
    screen.resize(width, 800);
    screen.show();
    QWidget *row = nullptr;
    QTRY_VERIFY((row = screen.findChild<QWidget *>(QStringLiteral("aboutTitleRow"))) && row->isVisible());
    QTest::qWait(20);
    QCOMPARE(row->height(), height);
    QWidget *icons = row->findChild<QWidget *>(QStringLiteral("aboutIcons"));
    QVERIFY(icons);
    QWidget *part = icons->parentWidget();
    // Icons sit at the top of their part, either 48 in from its left or flush with its right edge,
    // and 220 wide.
    QCOMPARE(icons->y(), 0);
    if (iconsLeft)
      QCOMPARE(icons->x(), 48);  // inside the part's margin of 48 on the left
    else
      QCOMPARE(icons->geometry().right(), part->rect().right());
    QCOMPARE(icons->width(), 220);
  }

  // On a phone the title and the icons share a row, apart in either direction.
  void aboutMobileTitleKeepsClearOfTheIcons_data() {
    QTest::addColumn<bool>("rtl");
    QTest::newRow("right to left") << true;
    QTest::newRow("left to right") << false;
  }
  void aboutMobileTitleKeepsClearOfTheIcons() {
    QFETCH(bool, rtl);
    // Russian gives a left-to-right locale; at 600 wide the page is in its mobile form, below 650.
    if (!rtl) Localization::instance().setLocale({QStringLiteral("ru"), QStringLiteral("RU")});
    AboutUsScreen screen;
    screen.resize(600, 800);
    screen.show();
    QWidget *title = nullptr;
    QTRY_VERIFY((title = screen.findChild<QWidget *>(QStringLiteral("aboutTitle"))) && title->isVisible());
    QWidget *icons = screen.findChild<QWidget *>(QStringLiteral("aboutIcons"));
    // Title and icons must share a parent, so their geometries compare in the same coordinates.
    QVERIFY(icons && icons->parentWidget() == title->parentWidget());
    const QRect t = title->geometry(), i = icons->geometry();
    // They must be more than 8 px apart in whichever order the direction puts them.
    QVERIFY2(t.right() + 8 < i.left() || i.right() + 8 < t.left(),
             qPrintable(QStringLiteral("title %1..%2, icons %3..%4").arg(t.left()).arg(t.right()).arg(i.left()).arg(i.right())));
  }

  // The icons are pictures only.
  void aboutIconsDoNothing() {
    hometest::Frame frame;
    // Opened through the router, so a navigating click would change the current path.
    QVERIFY(frame.go(QStringLiteral("/aboutus")));
    Browser browser;
    QWidget *icon = nullptr;
    QTRY_VERIFY((icon = frame.page()->findChild<QWidget *>(QStringLiteral("aboutIcon"))) && icon->isVisible());
    // The click must leave the route unchanged and hand nothing to the browser.
    hometest::click(icon, icon->rect().center());
    QTest::qWait(50);
    QCOMPARE(frame.router->currentPath(), QStringLiteral("/aboutus"));
    QVERIFY(browser.opened.isEmpty());
  }
};

LORVENDA_TEST(TestFaqAbout)
#include "test_faq_about.moc"

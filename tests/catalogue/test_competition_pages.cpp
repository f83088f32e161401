// The competitions list and a competition's page against the local test
// store: cards by width and direction, where a tap leads, the blocks a
// competition has, books across, the awards moving on by themselves, the
// book card's texts, and the service's HTML drawn inert.
#include "catalogue/community_fixture.h"
#include "catalogue/home_fixture.h"
#include "common/test_env.h"
#include "common/test_registry.h"
#include "core/localization.h"
#include "core/router.h"
#include "screens/competitions/community_style.h"
#include "screens/competitions/competition_cards.h"
#include "screens/competitions/competition_detail_screen.h"
#include "screens/competitions/competitions_screen.h"
#include "screens/competitions/widgets/competition_awards_list.h"
#include "screens/competitions/widgets/competition_book_list.h"
#include "screens/competitions/widgets/competition_winners_list.h"
#include "widgets/clamped_text.h"
#include "widgets/inert_html_view.h"
#include "widgets/picture_box.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QScrollArea>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <memory>

using communitytest::Browser;
using communitytest::ConsoleLines;
using communitytest::settledState;

namespace {
// The three ids the store serves with different contents, as blocksByPresence relies on. kSpring
// has every block and a description. kEmpty has empty blocks and no description. kBare has books
// only, with no picture and no title.
const QString kSpring = QStringLiteral("12-مسابقه-کتاب-خوانی-بهار");
const QString kEmpty = QStringLiteral("13-جایزه-داستان-کوتاه");
const QString kBare = QStringLiteral("14-بی-متن");

// Builds the expected router path from the "/competitions/" prefix and the id with
// community::idPath. Its result is dereferenced unchecked, so only ids that yield a path are
// passed here.
QString competitionPath(const QString &id) { return *community::idPath(QStringLiteral("/competitions/"), id); }

// Returns null while the frame shows any other page, which is what QTRY_VERIFY(detailOn(frame))
// waits on.
CompetitionDetailScreen *detailOn(const hometest::Frame &frame) {
  return qobject_cast<CompetitionDetailScreen *>(frame.page());
}

// Images the text engine will draw: only those the view fetched itself.
int imagesIn(const QTextDocument *doc) {
  // Each fragment with an image character format counts once, walking every block from begin()
  // until the block is invalid.
  int n = 0;
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it)
      if (it.fragment().charFormat().isImageFormat()) ++n;
  return n;
}
}  // namespace

class TestCompetitionPages final : public QObject {
  Q_OBJECT
  std::unique_ptr<testenv::Environment> env_;

  // Persian in Iran gives the right-to-left layout and English in the US the left-to-right one.
  // init and cleanupTestCase both restore right-to-left, so a left-to-right row does not carry
  // over.
  void setDirection(bool rtl) {
    Localization::instance().setLocale(rtl ? AppLocale{QStringLiteral("fa"), QStringLiteral("IR")}
                                           : AppLocale{QStringLiteral("en"), QStringLiteral("US")});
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
    setDirection(true);
  }
  void cleanupTestCase() {
    setDirection(true);
    env_.reset();
  }

  // The store serves three competitions. Below 650 wide they are mobile cards, from 650 upward
  // desktop cards; 649 and 650 pin the edge, and 1099 and 1100 check that nothing changes there.
  void cardsFollowTheWidth_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("mobile");
    QTest::newRow("649") << 649 << true;
    QTest::newRow("650") << 650 << false;
    QTest::newRow("1099") << 1099 << false;
    QTest::newRow("1100") << 1100 << false;
  }
  void cardsFollowTheWidth() {
    QFETCH(int, width);
    QFETCH(bool, mobile);
    CompetitionsScreen screen;
    screen.resize(width, 800);
    screen.show();
    QCOMPARE(settledState([&] { return screen.body(); }), QStringLiteral("success"));
    // QTRY because the cards may be built after the body has settled.
    QTRY_COMPARE(screen.findChildren<CompetitionCardMobile *>().size(), mobile ? 3 : 0);
    QCOMPARE(screen.findChildren<CompetitionCard *>().size(), mobile ? 0 : 3);
    // Each desktop card keeps the class's fixed height, whatever the width.
    for (QWidget *card : screen.findChildren<CompetitionCard *>()) QCOMPARE(card->height(), CompetitionCard::height);
  }

  // The desktop card's button: bottom left, 50 high, 16 in from the left and
  // the bottom in a right-to-left language; bottom right, 40 high, 16 in
  // from the right and on the bottom edge otherwise. Its text part is white.
  void showMoreFollowsTheDirection_data() {
    QTest::addColumn<bool>("rtl");
    QTest::newRow("right to left") << true;
    QTest::newRow("left to right") << false;
  }
  void showMoreFollowsTheDirection() {
    QFETCH(bool, rtl);
    setDirection(rtl);
    CompetitionsScreen screen;
    screen.resize(1280, 800);
    screen.show();
    QCOMPARE(settledState([&] { return screen.body(); }), QStringLiteral("success"));
    CompetitionCard *card = nullptr;
    // Waits for a card to exist and be visible, then lets 20 ms of layout pass before geometry is
    // read.
    QVERIFY(QTest::qWaitFor([&] { return (card = screen.findChild<CompetitionCard *>()) && card->isVisible(); }, 20000));
    QTest::qWait(20);
    // The part's rect is in its own coordinates, with its top-left at 0,0, and the button's
    // geometry is in its parent's. The comparisons below treat them as one frame.
    const QRect part = card->textPart()->rect();
    const QRect button = card->showMoreButton()->geometry();
    QCOMPARE(button.width(), 130);
    if (rtl) {
      QCOMPARE(button.height(), 50);
      QCOMPARE(button.left(), 16);
      // QRect::bottom() is top plus height minus one for both rects. For example, a part 400 high
      // with the button's bottom at 383 gives 399 - 383 = 16.
      QCOMPARE(part.bottom() - button.bottom(), 16);
    } else {
      QCOMPARE(button.height(), 40);
      QCOMPARE(part.right() - button.right(), 16);
      QCOMPARE(button.bottom(), part.bottom());
    }
    // The text part is white in a grab of the card: its scroll area paints
    // no page colour over the card (below the texts, clear of the button).
    const QImage shot = card->grab().toImage();
    // Two probes in the text part's coordinates, one 8 above its bottom and one 60 below its
    // middle, are mapped into the card before being read from the grab.
    for (const QPoint at : {QPoint(part.width() / 2, part.height() - 8), QPoint(part.width() / 2, part.height() / 2 + 60)})
      QCOMPARE(shot.pixelColor(card->textPart()->mapTo(card, at)), QColor(Qt::white));
  }

  // The top band of a book card's panel, under the title, is white in a grab.
  void bookPanelIsWhite() {
    // One book with an id and a title is enough to build one card and its panel.
    QJsonArray books{QJsonObject{{QStringLiteral("web_id"), QStringLiteral("3001")}, {QStringLiteral("title"), QStringLiteral("t")}}};
    CompetitionBookList list(QJsonObject{{QStringLiteral("data"), books}});
    list.resize(1000, list.sizeHint().height());
    list.show();
    QWidget *panel = nullptr;
    QVERIFY(QTest::qWaitFor([&] { return (panel = list.findChild<QWidget *>(QStringLiteral("bookPanel"))) && panel->isVisible(); }, 20000));
    const QImage band = panel->grab().toImage();
    // Reads rows 1, 7 and 14, at 2 in from the left edge and 3 in from the right (width minus 3),
    // away from the corners.
    for (int y : {1, 7, 14})
      for (int x : {2, band.width() - 3}) QCOMPARE(band.pixelColor(x, y), QColor(Qt::white));
  }

  // Every part of a card opens the competition, the desktop card's link and
  // button too; a card whose texts are all missing still does.
  void tapsOpenTheCompetition_data() {
    // card is an index counted from the top. "picture" is found under the object name
    // "competitionPicture"; "readMore" and "showMore" serve as object names themselves.
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("part");   // "readMore", "showMore", "picture"
    QTest::addColumn<int>("card");
    QTest::newRow("desktop read more") << 1280 << "readMore" << 0;
    QTest::newRow("desktop show more") << 1280 << "showMore" << 1;
    QTest::newRow("desktop picture, no texts") << 1280 << "picture" << 2;
    QTest::newRow("mobile show more") << 420 << "showMore" << 0;
    QTest::newRow("mobile picture") << 420 << "picture" << 1;
  }
  void tapsOpenTheCompetition() {
    QFETCH(int, width);
    QFETCH(QString, part);
    QFETCH(int, card);
    // The expected ids in the order the cards appear from the top; index 2 is kBare, the card with
    // no texts.
    const QString ids[] = {kSpring, QStringLiteral("13-جایزه-داستان-کوتاه"), kBare};
    hometest::Frame frame(QSize(width, 800));
    QVERIFY(frame.go(QStringLiteral("/competitions")));
    auto *screen = qobject_cast<CompetitionsScreen *>(frame.page());
    QVERIFY(screen);
    QCOMPARE(settledState([&] { return screen->body(); }), QStringLiteral("success"));
    QWidget *target = nullptr;
    QVERIFY(QTest::qWaitFor(
        [&] {
          QList<QWidget *> cards;
          for (auto *c : screen->findChildren<CompetitionCard *>()) cards << c;
          for (auto *c : screen->findChildren<CompetitionCardMobile *>()) cards << c;
          if (cards.size() != 3) return false;
          // Only one kind of card exists at a given width, so both are gathered. Sorting them by
          // their top in the window makes the index follow the order on screen rather than the
          // order of findChildren.
          std::sort(cards.begin(), cards.end(), [](QWidget *a, QWidget *b) {
            return a->mapTo(a->window(), QPoint()).y() < b->mapTo(b->window(), QPoint()).y();
          });
          QWidget *c = cards.at(card);
          target = part == QLatin1String("picture") ? c->findChild<QWidget *>(QStringLiteral("competitionPicture"))
                                                    : c->findChild<QWidget *>(part);
          return target && target->isVisible();
        },
        5000));
    // Brought into view first: the list scrolls.
    if (auto *area = screen->findChild<QScrollArea *>(QStringLiteral("competitionsList"))) area->ensureWidgetVisible(target);
    QTest::qWait(20);
    hometest::click(target, target->rect().center());
    QTRY_VERIFY(detailOn(frame));
    // Both the screen's own id and the router's path must match the tapped card.
    QCOMPARE(detailOn(frame)->id(), ids[card]);
    QCOMPARE(frame.router->currentPath(), competitionPath(ids[card]));
  }

  // A block shows only when its object's "data" holds an entry; missing
  // texts and pictures draw defaults.
  void blocksByPresence_data() {
    // "information_not_registered" is a key, passed through loc::t before the comparison; other
    // descriptions are compared as given.
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("books");
    QTest::addColumn<bool>("awards");
    QTest::addColumn<bool>("winners");
    QTest::addColumn<QString>("description");
    QTest::newRow("all present") << kSpring << true << true << true << "پنج کتاب";
    QTest::newRow("all empty, no description") << kEmpty << false << false << false << "information_not_registered";
    QTest::newRow("books alone, no picture, no title") << kBare << true << false << false << "information_not_registered";
  }
  void blocksByPresence() {
    QFETCH(QString, id);
    QFETCH(bool, books);
    QFETCH(bool, awards);
    QFETCH(bool, winners);
    QFETCH(QString, description);
    CompetitionDetailScreen screen(id);
    screen.resize(1280, 800);
    screen.show();
    QCOMPARE(settledState([&] { return screen.body(); }), QStringLiteral("success"));
    // A block is present exactly when findChild finds a widget of its class.
    QCOMPARE(bool(screen.findChild<CompetitionBookList *>()), books);
    QCOMPARE(bool(screen.findChild<CompetitionAwardsList *>()), awards);
    QCOMPARE(bool(screen.findChild<CompetitionWinnersList *>()), winners);
    auto *view = screen.findChild<InertHtmlView *>(QStringLiteral("competitionDescription"));
    QVERIFY(view);
    const QString expected = description == QLatin1String("information_not_registered") ? loc::t("information_not_registered") : description;
    // The plain text may hold more than the description, so only containment is checked, and a
    // failure prints the text.
    QVERIFY2(view->plainText().contains(expected), qPrintable(view->plainText()));
  }

  // The competition's "data" that is no object gives the error view.
  void dataOfTheWrongKind() {
    ConsoleLines console;
    // The store's "wrong-type" competition holds a "data" that is not an object. The page must
    // settle on the error view and print a line under "comp".
    CompetitionDetailScreen screen(QStringLiteral("wrong-type"));
    QCOMPARE(settledState([&] { return screen.body(); }), QStringLiteral("error"));
    QVERIFY(console.any(QStringLiteral("comp")));
  }

  // Columns by width: up to 800 gives 2, 801 to 1200 gives 4, and above 1200 gives 5.
  // viewportFraction is 1 / across, so 1201 gives 0.2.
  void booksAcross_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("across");
    QTest::newRow("800") << 800 << 2;
    QTest::newRow("801") << 801 << 4;
    QTest::newRow("1200") << 1200 << 4;
    QTest::newRow("1201") << 1201 << 5;
  }
  void booksAcross() {
    QFETCH(int, width);
    QFETCH(int, across);
    QJsonArray books;
    // Seven books, more than the five of the widest row, so the row cannot hold them all.
    for (int i = 0; i < 7; ++i) books.append(QJsonObject{{QStringLiteral("web_id"), QString::number(3001 + i)}});
    CompetitionBookList list(QJsonObject{{QStringLiteral("data"), books}});
    list.resize(width, list.sizeHint().height());
    list.show();
    QTest::qWait(10);
    // The width is checked after show, so the fraction is known to be taken at exactly the row's
    // width.
    QCOMPARE(list.width(), width);
    QCOMPARE(list.carousel()->options().viewportFraction, 1.0 / across);
    QVERIFY(!list.carousel()->options().padEnds);  // the first book at the start edge
    QCOMPARE(list.carousel()->visibleItems().first(), 0);
  }

  // Three awards: the second after one turn of 4 s, the third after two,
  // back to the first after three; no turn while another page covers it.
  void awardsMoveOnByThemselves() {
    // A frame is used so that pushing and popping another page can be seen by the carousel.
    hometest::Frame frame(QSize(1280, 800));
    QVERIFY(frame.go(competitionPath(kSpring)));
    CompetitionDetailScreen *screen = detailOn(frame);
    QVERIFY(screen);
    QCOMPARE(settledState([&] { return screen->body(); }), QStringLiteral("success"));
    auto *awards = screen->findChild<CompetitionAwardsList *>();
    QVERIFY(awards);
    Carousel *carousel = awards->carousel();
    QCOMPARE(carousel->count(), 3);
    QCOMPARE(carousel->autoPlayTimer().interval(), 4000);
    QCOMPARE(carousel->options().autoPlayAnimationMs, 800);
    QVERIFY(carousel->autoPlayTimer().isActive());
    // Three turns, 0 to 1 to 2 and back to 0. Each waits up to 3 s for the 800 ms animation to end
    // before the index is read.
    for (int expected : {1, 2, 0}) {
      QVERIFY(carousel->autoPlayTick());
      QTRY_VERIFY_WITH_TIMEOUT(!carousel->isAnimating(), 3000);
      QCOMPARE(carousel->currentIndex(), expected);
    }
    // With another page pushed on top, autoPlayTick reports no turn and the index stays at 0.
    QVERIFY(frame.push(QStringLiteral("/aboutus")));
    QVERIFY(!carousel->autoPlayTick());
    QCOMPARE(carousel->currentIndex(), 0);
    // An award opens its document; one without "web_id" goes nowhere.
    frame.router->pop();
    QTRY_VERIFY(Carousel::isOnCurrentPage(carousel));
    QWidget *tile = nullptr;
    QVERIFY(QTest::qWaitFor([&] { return (tile = carousel->pageWidgets().value(0)) && tile->isVisible(); }, 20000));
    qobject_cast<QScrollArea *>(screen->body())->ensureWidgetVisible(tile);
    QTest::qWait(20);
    hometest::click(tile, tile->rect().center());
    QTRY_VERIFY(frame.router->currentPath().startsWith(QStringLiteral("/document/")));
    // The first award's "web_id" reaches the route as its "id" parameter unchanged.
    QCOMPARE(frame.router->current()->params.value(QStringLiteral("id")), QStringLiteral("3001-شب-های-فانوس"));
  }

  // A book or an award opens "/document/" and its "web_id" as one segment;
  // one without an id that names a page goes nowhere.
  void itemTapsByWebId_data() {
    // Three rows per kind. An id with a slash still opens as a single "id" parameter, while an
    // empty id and ".." leave the router where it was.
    QTest::addColumn<bool>("award");
    QTest::addColumn<QString>("webId");
    QTest::addColumn<bool>("opens");
    for (bool award : {false, true}) {
      const char *kind = award ? "award" : "book";
      QTest::addRow("%s with an id", kind) << award << "3001-شب/ها" << true;
      QTest::addRow("%s without an id", kind) << award << "" << false;
      QTest::addRow("%s with a dot-dot id", kind) << award << ".." << false;
    }
  }
  void itemTapsByWebId() {
    QFETCH(bool, award);
    QFETCH(QString, webId);
    QFETCH(bool, opens);
    // Starts on "/aboutus", so a tap that goes nowhere shows as an unchanged path.
    hometest::Frame frame;
    QVERIFY(frame.go(QStringLiteral("/aboutus")));
    const QJsonObject entries{{QStringLiteral("data"), QJsonArray{QJsonObject{{QStringLiteral("web_id"), webId}}}}};
    // Held as CompetitionBlock, which gives both lists resize, sizeHint and carousel.
    std::unique_ptr<CompetitionBlock> block;
    if (award)
      block = std::make_unique<CompetitionAwardsList>(entries);
    else
      block = std::make_unique<CompetitionBookList>(entries);
    block->resize(900, block->sizeHint().height());
    block->show();
    QWidget *item = nullptr;
    QTRY_VERIFY((item = block->carousel()->pageWidgets().value(0)) && item->isVisible());
    hometest::click(item, item->rect().center());
    // 50 ms lets a tap that opens nothing settle before the path is compared.
    QTest::qWait(50);
    if (opens) {
      QTRY_VERIFY(frame.router->currentPath().startsWith(QStringLiteral("/document/")));
      QCOMPARE(frame.router->current()->params.value(QStringLiteral("id")), webId);
    } else {
      QCOMPARE(frame.router->currentPath(), QStringLiteral("/aboutus"));
    }
  }

  void bookCardTexts_data() {
    // rate and price may each be a number or a string. A null price leaves "digital_price" out of
    // the book altogether.
    QTest::addColumn<QJsonValue>("rate");
    QTest::addColumn<QJsonValue>("price");
    QTest::addColumn<bool>("fullStar");
    QTest::addColumn<QString>("rateText");
    QTest::addColumn<QString>("priceText");
    const QString toman = QStringLiteral("  ") + loc::t("toman");
    // 2.5 gives a star that is not full and 2.6 a full one, so the cut lies between them. Only the
    // number 0 reads as free; the text "0" gives "0" and the unit. Prices are grouped in thousands
    // with commas and two spaces before the unit. A rate that is no number reads "0", and a
    // missing price gives an empty string.
    QTest::newRow("2.5, free") << QJsonValue(2.5) << QJsonValue(0) << false << "2.5" << loc::t("free");
    QTest::newRow("2.6, grouped") << QJsonValue(2.6) << QJsonValue(1500000) << true << "2.6" << "1,500,000" + toman;
    QTest::newRow("0") << QJsonValue(0) << QJsonValue(45000) << false << "0" << "45,000" + toman;
    QTest::newRow("text rate, text zero price") << QJsonValue(QStringLiteral("4.1")) << QJsonValue(QStringLiteral("0")) << true << "4.1" << "0" + toman;
    QTest::newRow("no number") << QJsonValue(QStringLiteral("abc")) << QJsonValue() << false << "0" << "";
  }
  void bookCardTexts() {
    QFETCH(QJsonValue, rate);
    QFETCH(QJsonValue, price);
    QFETCH(bool, fullStar);
    QFETCH(QString, rateText);
    QFETCH(QString, priceText);
    QJsonObject book{{QStringLiteral("title"), QStringLiteral("t")},
                     {QStringLiteral("authors"), QJsonObject{{QStringLiteral("data"), QJsonArray()}}},
                     {QStringLiteral("rate"), rate}};
    if (!price.isNull()) book.insert(QStringLiteral("digital_price"), price);
    // describe is static, so the texts are checked without building a card.
    const CompetitionBookList::Texts t = CompetitionBookList::describe(book);
    QCOMPARE(t.fullStar, fullStar);
    QCOMPARE(t.rate, rateText);
    QCOMPARE(t.price, priceText);
    QCOMPARE(t.author, QString());  // an empty author list: an empty line
  }

  // The service's HTML: what is drawn, what is fetched, which link acts.
  void hostileDescriptionIsDrawnInert() {
    // The store's description for this id mixes plain words with markup. None of its "alert",
    // "color:red", "typed" or "steal" text may reach the view.
    CompetitionDetailScreen screen(QStringLiteral("hostile"));
    screen.resize(1280, 800);
    screen.show();
    QCOMPARE(settledState([&] { return screen.body(); }), QStringLiteral("success"));
    auto *view = screen.findChild<InertHtmlView *>(QStringLiteral("competitionDescription"));
    QVERIFY(view);
    const QString text = view->plainText();
    QVERIFY(text.contains(QStringLiteral("Plain words")));
    for (const char *never : {"alert", "color:red", "typed", "steal"}) QVERIFY2(!text.contains(QLatin1String(never)), never);
    // Only the store's picture over http is fetched, and only it is drawn.
    QTRY_COMPARE(env_->store().count("GET", QStringLiteral("/community-images/posts/:name")), 1);
    QCOMPARE(imagesIn(view->document()), 1);
    for (const char *path : {"/frame", "/steal", "/object", "/relative/picture.png"})
      QCOMPARE(env_->store().count("GET", QString::fromLatin1(path)), 0);
  }

  void descriptionLinks_data() {
    // Three outcomes: opened in the browser, routed inside the app, or ignored with a "comp link
    // ignored" console line. The look-alike host is ignored, showing that the host must match as a
    // whole and not as a prefix.
    QTest::addColumn<QString>("href");
    QTest::addColumn<QString>("outcome");  // "browser", "route", "ignored"
    QTest::newRow("the site") << "https://lorvenda.ir/about" << "browser";
    QTest::newRow("look-alike host") << "https://lorvenda.ir.evil.example/about" << "ignored";
    QTest::newRow("catalogue path") << "/document/3001" << "route";
    QTest::newRow("exit") << "/exit" << "ignored";
    QTest::newRow("javascript") << "javascript:alert(3)" << "ignored";
    QTest::newRow("file") << "file:///etc/passwd" << "ignored";
  }
  void descriptionLinks() {
    QFETCH(QString, href);
    QFETCH(QString, outcome);
    hometest::Frame frame;
    // The frame sits on the competition page, so only a routed link moves its path to
    // "/document/".
    QVERIFY(frame.go(competitionPath(QStringLiteral("hostile"))));
    Browser browser;
    ConsoleLines console;
    // Static, and it returns whether the link acted. The 50 ms wait lets a route or browser call
    // land before the checks.
    const bool followed = CompetitionDetailScreen::followDescriptionLink(QUrl(href));
    QTest::qWait(50);
    QCOMPARE(followed, outcome != QLatin1String("ignored"));
    QCOMPARE(browser.opened.size(), outcome == QLatin1String("browser") ? 1 : 0);
    QCOMPARE(frame.router->currentPath().startsWith(QStringLiteral("/document/")), outcome == QLatin1String("route"));
    QCOMPARE(console.any(QStringLiteral("comp link ignored")), outcome == QLatin1String("ignored"));
  }
};

LORVENDA_TEST(TestCompetitionPages)
#include "test_competition_pages.moc"

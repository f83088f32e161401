// The reader drawer and the about-the-book sheet: the id the sheet asks for,
// what it shows for each outcome and record (plain texts, links only where a
// web id makes a catalogue path), the tab choice kept by the reader, the six
// readers' option sets, the sheet belonging to its reader (closed with it,
// hidden under the contributor page, late replies dropped), and the drawer's
// share and favourites entries.
#include "common/test_registry.h"
#include "core/localization.h"
#include "core/overlay.h"
#include "core/share.h"
#include "reader/reader_routes.h"
#include "reader/text_reader_fixture.h"
#include "screens/book_viewers/pdf_screen.h"
#include "screens/book_viewers/reader_chrome/about_book_sheet.h"
#include "screens/book_viewers/reader_chrome/reader_drawer.h"
#include "screens/book_viewers/reader_chrome/reader_sync.h"
#include "screens/book_viewers/reader_chrome/side_drawer.h"
#include "services/favorite_service.h"
#include "widgets/dynamic_image_generator.h"
#include "widgets/hover_text.h"
#include "widgets/picture_box.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QScopeGuard>
#include <QTextBrowser>
#include <QTest>
#include <QToolButton>

using textreader::waitUntil;

namespace {
const QString kDetail = QStringLiteral("/v1/web/documents/:id");

// A reader stand-in: a widget filling a window, with its drawer.
struct Host {
  explicit Host(const QString &bookId, ReaderDrawerOptions options = ReaderDrawerOptions::textReader(),
                QSize size = QSize(1280, 800)) {
    window = std::make_unique<QWidget>();
    window->resize(size);
    screen = new QWidget(window.get());
    screen->setGeometry(window->rect());
    drawer = new ReaderDrawer(screen, bookId, std::move(options));
    side = new SideDrawer(SideDrawer::Side::Start, screen);
    window->show();
    [&] { QVERIFY(QTest::qWaitForWindowExposed(window.get())); }();
  }
  Overlay *overlay() const { return Overlay::of(window.get()); }
  AboutBookSheet *sheet() const {
    OverlayHandle *h = overlay()->topDialog();
    return h ? qobject_cast<AboutBookSheet *>(h->panel()) : nullptr;
  }
  // Opens the sheet and waits until it stops loading.
  AboutBookSheet *open() {
    drawer->showAboutDialog();
    AboutBookSheet *s = sheet();
    if (s) waitUntil([&] { return !sheet() || sheet()->shown() != AboutBookSheet::Shown::Loading; }, 20000);
    return sheet();
  }
  void closeSheet() const {
    if (OverlayHandle *h = overlay()->topDialog()) h->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  std::unique_ptr<QWidget> window;
  QPointer<QWidget> screen;
  QPointer<ReaderDrawer> drawer;
  SideDrawer *side = nullptr;
};

// A page with a field, and a drawer over it whose content is `column`.
struct DrawerWindow {
  explicit DrawerWindow(SideDrawer::Side side) {
    window.resize(800, 600);
    page = new QLineEdit(&window);
    page->setObjectName(QStringLiteral("pageField"));
    drawer = new SideDrawer(side, &window);
    auto *content = new QWidget;
    column = new QVBoxLayout(content);
    drawer->setContent(content);
  }
  // Shown and active; false when the window never became active.
  bool show() {
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
  }

  QWidget window;
  QLineEdit *page = nullptr;
  SideDrawer *drawer = nullptr;
  QVBoxLayout *column = nullptr;
};

QString shownName(QWidget *w) {
  if (auto *l = qobject_cast<QLabel *>(w)) return l->text();
  if (auto *hover = qobject_cast<HoverText *>(w)) return shownName(hover->child());
  return {};
}

// The author row's entries as (name, link path or empty), separators apart.
struct Names {
  QList<std::pair<QString, QString>> entries;
  int separators = 0;
};
Names authorsOf(AboutBookSheet *sheet) {
  Names out;
  auto *row = sheet->findChild<QWidget *>(QStringLiteral("aboutAuthors"));
  if (!row) return out;
  for (QObject *child : row->children()) {
    auto *w = qobject_cast<QWidget *>(child);
    if (!w) continue;
    if (auto *l = qobject_cast<QLabel *>(w); l && l->text() == QStringLiteral(" \u060C")) {
      ++out.separators;
      continue;
    }
    auto *face = w->objectName() == QLatin1String("aboutLinkHover") ? static_cast<HoverText *>(w)->child() : w;
    out.entries.append({shownName(w), face->property("path").toString()});
  }
  return out;
}

QWidget *entryOf(QWidget *content, const char *key) {
  return content->findChild<QWidget *>(QStringLiteral("readerDrawerEntry_") + QLatin1String(key));
}

QStringList detailPaths(LocalStore &store) {
  QStringList out;
  for (const StoreRequest &r : store.requestsTo("GET", kDetail)) out << r.rawPath;
  return out;
}
}  // namespace

class TestReaderDrawer : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void init() { Localization::instance().setLocale({QStringLiteral("en"), QStringLiteral("US")}); }
  void cleanup() { testenv::settleNetwork(); }

  // Tab goes round the open drawer's controls and never to the page under
  // it, so Esc still reaches the drawer after any number of Tabs.
  void tabStaysInTheDrawer() {
    DrawerWindow w(SideDrawer::Side::End);
    SideDrawer *drawer = w.drawer;
    auto *field = new QLineEdit;
    w.column->addWidget(field);
    for (int i = 0; i < 2; ++i) {
      auto *button = new QToolButton;
      button->setFocusPolicy(Qt::StrongFocus);
      w.column->addWidget(button);
    }
    QVERIFY(w.show());
    drawer->open();
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    QSignalSpy closed(drawer, &SideDrawer::closed);
    for (int i = 0; i < 7; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QVERIFY2(drawer->isAncestorOf(QApplication::focusWidget()), qPrintable(QString::number(i)));
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(closed.size(), 1);
  }

  // Esc closes a drawer opened by the mouse, whose controls take no
  // keyboard of their own; the keyboard then goes back where it was.
  void escapeClosesADrawerOpenedByTheMouse() {
    DrawerWindow w(SideDrawer::Side::Start);
    SideDrawer *drawer = w.drawer;
    QLineEdit *page = w.page;
    w.column->addWidget(new QLabel(QStringLiteral("about")));
    QVERIFY(w.show());
    page->setFocus();
    QTRY_VERIFY(page->hasFocus());
    QSignalSpy closed(drawer, &SideDrawer::closed);
    for (int round = 0; round < 2; ++round) {
      drawer->open();
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
      QCOMPARE(closed.size(), round + 1);
      QVERIFY(!drawer->isOpen());
      QTRY_VERIFY(page->hasFocus());
    }
  }

  // Full readers ask with the book key as it is; samples drop only the
  // trailing "000000"; an id left empty asks nothing and shows "Error".
  // The id is one encoded segment, and no token goes with it.
  void aboutIdTable_data() {
    QTest::addColumn<QString>("bookId");
    QTest::addColumn<bool>("sample");
    QTest::addColumn<QString>("asked");
    QTest::newRow("123") << "123" << false << "/v1/web/documents/123";
    QTest::newRow("123 sample without suffix") << "123" << true << "/v1/web/documents/123";
    QTest::newRow("123000000 full") << "123000000" << false << "/v1/web/documents/123000000";
    QTest::newRow("123000000 sample") << "123000000" << true << "/v1/web/documents/123";
    QTest::newRow("1000000000000 full") << "1000000000000" << false << "/v1/web/documents/1000000000000";
    QTest::newRow("1000000000000 sample") << "1000000000000" << true << "/v1/web/documents/1000000";
    QTest::newRow("000000 full") << "000000" << false << "/v1/web/documents/000000";
    QTest::newRow("000000 sample") << "000000" << true << "";
    QTest::newRow("slash in a key") << "12/../x" << false << "/v1/web/documents/12%2F..%2Fx";
  }
  void aboutIdTable() {
    testenv::Environment env;
    QFETCH(QString, bookId);
    QFETCH(bool, sample);
    QFETCH(QString, asked);
    env.signIn();
    Host host(bookId, sample ? ReaderDrawerOptions::samplePdf() : ReaderDrawerOptions::pagedPdf());
    AboutBookSheet *sheet = host.open();
    QVERIFY(sheet);
    QCOMPARE(sheet->shown(), AboutBookSheet::Shown::Error);  // none of these is known
    const QList<StoreRequest> requests = env.store().requestsTo("GET", kDetail);
    QCOMPARE(detailPaths(env.store()), asked.isEmpty() ? QStringList() : QStringList{asked});
    for (const StoreRequest &r : requests) {
      QVERIFY(!r.hasHeader("authorization"));
      QCOMPARE(r.header("accept"), QByteArray("application/json"));
    }
  }

  // Only a reply whose "data" is an object shows the details.
  void outcomeTable_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("detail");
    const QByteArray doc = R"({"data":{"title":"Scripted","authors":{"data":[]}}})";
    QTest::newRow("200") << -1 << 0 << QByteArray() << true;
    QTest::newRow("201") << int(StoreFailureKind::Status) << 201 << doc << true;
    QTest::newRow("404") << int(StoreFailureKind::Status) << 404 << QByteArray(R"({"message":"Not found"})") << false;
    QTest::newRow("dropped") << int(StoreFailureKind::Drop) << 0 << QByteArray() << false;
    QTest::newRow("not JSON") << int(StoreFailureKind::MalformedBody) << 0 << QByteArray() << false;
    QTest::newRow("data a list") << int(StoreFailureKind::Status) << 200 << QByteArray(R"({"data":[{"title":"x"}]})")
                                 << false;
    QTest::newRow("data text") << int(StoreFailureKind::Status) << 200 << QByteArray(R"({"data":"null"})") << false;
    QTest::newRow("body a list") << int(StoreFailureKind::Status) << 200 << QByteArray(R"([1,2])") << false;
  }
  void outcomeTable() {
    testenv::Environment env;
    QFETCH(int, kind);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, detail);
    if (kind >= 0) {
      StoreFailure f;
      f.kind = static_cast<StoreFailureKind>(kind);
      f.status = status;
      f.body = body;
      env.store().script("GET", kDetail, f);
    }
    Host host(QStringLiteral("7001"));
    AboutBookSheet *sheet = host.open();
    QVERIFY(sheet);
    QCOMPARE(sheet->shown(), detail ? AboutBookSheet::Shown::Detail : AboutBookSheet::Shown::Error);
    auto *error = sheet->findChild<QLabel *>(QStringLiteral("aboutError"));
    QCOMPARE(error->isVisible(), !detail);
    QCOMPARE(error->text(), QStringLiteral("Error"));
    QVERIFY(!sheet->findChild<QWidget *>(QStringLiteral("aboutLoading"))->isVisible());
  }

  // The loading view shows until the answer, and only then the details.
  void loadingUntilTheAnswer() {
    testenv::Environment env;
    env.store().hold("GET", kDetail);
    Host host(QStringLiteral("7001"));
    host.drawer->showAboutDialog();
    AboutBookSheet *sheet = host.sheet();
    QVERIFY(sheet);
    QVERIFY(waitUntil([&] { return env.store().count("GET", kDetail) == 1; }, 10000));
    QTest::qWait(50);
    QCOMPARE(sheet->shown(), AboutBookSheet::Shown::Loading);
    QVERIFY(sheet->findChild<QWidget *>(QStringLiteral("aboutLoading"))->isVisible());
    env.store().releaseHeld();
    QVERIFY(waitUntil([&] { return sheet->shown() == AboutBookSheet::Shown::Detail; }, 20000));
  }

  // Three authors: three links, two separators; one: a link alone; none:
  // the label alone. The record's other contributors link to their pages.
  void authors_data() {
    QTest::addColumn<QString>("book");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("paths");
    QTest::newRow("three") << "7001" << QStringList{"پریسا افشار", "Kaveh Niknam", "لیلا صدری"}
                           << QStringList{"/authors/" + QUrl::toPercentEncoding("956-پریسا-افشار"),
                                          "/authors/957-kaveh-niknam",
                                          "/authors/" + QUrl::toPercentEncoding("958-لیلا-صدری")};
    QTest::newRow("one") << "4002" << QStringList{"پریسا افشار"}
                         << QStringList{"/authors/" + QUrl::toPercentEncoding("956-پریسا-افشار")};
    QTest::newRow("none") << "7002" << QStringList{} << QStringList{};
  }
  void authors() {
    testenv::Environment env;
    QFETCH(QString, book);
    QFETCH(QStringList, names);
    QFETCH(QStringList, paths);
    Host host(book);
    AboutBookSheet *sheet = host.open();
    QVERIFY(sheet);
    QCOMPARE(sheet->shown(), AboutBookSheet::Shown::Detail);
    const Names shown = authorsOf(sheet);
    QStringList gotNames, gotPaths;
    for (const auto &[name, path] : shown.entries) {
      gotNames << name;
      gotPaths << path;
    }
    QCOMPARE(gotNames, names);
    QCOMPARE(gotPaths, paths);
    QCOMPARE(shown.separators, std::max(0, static_cast<int>(names.size()) - 1));
    QVERIFY(sheet->texts().contains(loc::t("author") + QStringLiteral(": ")));
  }

  // A web id makes a link only as one encoded segment of a catalogue path;
  // missing, "." and ".." leave the name as plain text.
  void webIdTable_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("path");
    QTest::newRow("/") << "Slash" << "/authors/%2F";
    QTest::newRow("..") << "Dots" << "";
    QTest::newRow(".") << "Dot" << "";
    QTest::newRow("Persian") << "پریسا"
                             << QStringLiteral("/authors/") + QString::fromLatin1(QUrl::toPercentEncoding("۹۵۶-پریسا-افشار"));
    QTest::newRow("none") << "None" << "";
  }
  void webIdTable() {
    testenv::Environment env;
    QFETCH(QString, name);
    QFETCH(QString, path);
    Host host(QStringLiteral("7005"));
    AboutBookSheet *sheet = host.open();
    QVERIFY(sheet);
    QCOMPARE(sheet->shown(), AboutBookSheet::Shown::Detail);
    const Names shown = authorsOf(sheet);
    QCOMPARE(shown.entries.size(), 5);  // the entry that is no object is skipped
    const auto it = std::find_if(shown.entries.begin(), shown.entries.end(),
                                 [&](const auto &e) { return e.first == name; });
    QVERIFY(it != shown.entries.end());
    QCOMPARE(it->second, path);
    QCOMPARE(about_book::contributorPath(QStringLiteral("/authors/"), QString()), std::nullopt);
    // A publisher without a web id is plain text too.
    QVERIFY(!sheet->findChildren<QLabel *>(QStringLiteral("aboutPlainName")).isEmpty());
  }

  // Service texts are plain text everywhere; the description is drawn
  // inertly; a cover address that is no web address is not loaded.
  void hostileRecord() {
    testenv::Environment env;
    Host host(QStringLiteral("7003"));
    AboutBookSheet *sheet = host.open();
    QVERIFY(sheet);
    QCOMPARE(sheet->shown(), AboutBookSheet::Shown::Detail);
    for (QLabel *l : sheet->findChild<QWidget *>(QStringLiteral("aboutDetail"))->findChildren<QLabel *>())
      QVERIFY2(l->textFormat() == Qt::PlainText, qPrintable(l->objectName() + QLatin1Char(' ') + l->text()));
    const QStringList texts = sheet->texts();
    QVERIFY(texts.contains(QStringLiteral("<b>عنوان</b><img src=\"file:///etc/passwd\">")));
    QVERIFY(texts.contains(QStringLiteral("<b>12</b>")));
    const QString about = sheet->tabs()->pageText(0);
    QVERIFY(about.contains(QStringLiteral("متن امن")));
    QVERIFY(about.contains(QStringLiteral("پایان")));
    QVERIFY(!about.contains(QStringLiteral("pwned")));
    QVERIFY(!about.contains(QStringLiteral("display")));
    QCOMPARE(sheet->tabs()->pageText(1), QStringLiteral("<b>not bold</b>"));
    auto *cover = sheet->findChild<PictureBox *>(QStringLiteral("aboutCover"));
    QVERIFY(waitUntil([&] { return cover->state() == PictureBox::State::Failed; }));
    // Links whose web id would leave the catalogue routes stay plain text.
    for (QWidget *w : sheet->findChildren<QWidget *>(QStringLiteral("aboutLink"))) {
      const QString p = w->property("path").toString();
      QVERIFY(p.startsWith(QLatin1String("/authors/")) || p.startsWith(QLatin1String("/producers/")) ||
              p.startsWith(QLatin1String("/publishers/")));
      QCOMPARE(p.count(QLatin1Char('/')), 2);
    }
  }

  // Null facts show nothing, never "null"; missing texts take the fallback.
  void nullFacts() {
    testenv::Environment env;
    Host host(QStringLiteral("7004"));
    AboutBookSheet *sheet = host.open();
    QVERIFY(sheet);
    QCOMPARE(sheet->shown(), AboutBookSheet::Shown::Detail);
    for (const QString &t : sheet->texts()) QVERIFY2(!t.contains(QStringLiteral("null")), qPrintable(t));
    for (const char *key : {"page_count", "release_year", "language", "size"})
      QCOMPARE(sheet->findChild<QLabel *>(QStringLiteral("aboutFact_") + QLatin1String(key))->text(), QString());
    QCOMPARE(authorsOf(sheet).entries.size(), 0);
    QCOMPARE(sheet->tabs()->pageText(0), loc::t("information_not_registered"));
    QCOMPARE(sheet->tabs()->pageText(1), loc::t("information_not_registered"));
  }

  // The tab last chosen is chosen again at the next opening while the same
  // reader is open; a new reader starts on "about".
  void tabChoiceKept() {
    testenv::Environment env;
    Host host(QStringLiteral("7001"));
    AboutBookSheet *sheet = host.open();
    QVERIFY(sheet);
    QCOMPARE(sheet->tabs()->currentIndex(), 0);
    QTest::mouseClick(sheet->tabs()->tabButton(1), Qt::LeftButton);
    QCOMPARE(sheet->tabs()->currentIndex(), 1);
    QVERIFY(sheet->tabs()->page(1)->isVisible());
    host.closeSheet();
    sheet = host.open();
    QVERIFY(sheet);
    QCOMPARE(sheet->tabs()->currentIndex(), 1);
    QCOMPARE(std::unique_ptr<AboutDetailTabs>(host.drawer->detailTabs(QJsonObject()))->currentIndex(), 1);
    QCOMPARE(env.store().count("GET", kDetail), 2);  // every opening asks anew
    host.closeSheet();

    Host next(QStringLiteral("7001"));
    sheet = next.open();
    QVERIFY(sheet);
    QCOMPARE(sheet->tabs()->currentIndex(), 0);
  }

  // Where the six readers differ.
  void sixOptionSets_data() {
    QTest::addColumn<QString>("set");
    QTest::addColumn<QString>("bookId");
    QTest::addColumn<bool>("icons");
    QTest::addColumn<bool>("centred");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<int>("top");
    QTest::addColumn<double>("header");
    QTest::addColumn<bool>("noteWhenMissing");
    QTest::addColumn<bool>("bold");
    const QColor white(Qt::white), theme(0xFFFAFAFA);
    QTest::newRow("text") << "text" << "7004" << true << true << white << 230 << 0.5 << true << false;
    QTest::newRow("epub") << "epub" << "7004" << true << false << theme << 230 << 0.5 << true << false;
    QTest::newRow("sample text") << "sampleText" << "7004000000" << false << false << theme << 230 << 0.5 << false
                                 << false;
    QTest::newRow("sample epub") << "sampleEpub" << "7004000000" << false << false << theme << 200 << 0.4 << false
                                 << true;
    QTest::newRow("paged pdf") << "pagedPdf" << "7004" << true << true << theme << 230 << 0.5 << true << false;
    QTest::newRow("sample pdf") << "samplePdf" << "7004000000" << true << true << theme << 230 << 0.5 << true
                                << false;
  }
  void sixOptionSets() {
    testenv::Environment env;
    QFETCH(QString, set);
    QFETCH(QString, bookId);
    QFETCH(bool, icons);
    QFETCH(bool, centred);
    QFETCH(QColor, background);
    QFETCH(int, top);
    QFETCH(double, header);
    QFETCH(bool, noteWhenMissing);
    QFETCH(bool, bold);
    const QHash<QString, ReaderDrawerOptions (*)()> sets{
        {"text", &ReaderDrawerOptions::textReader},       {"epub", &ReaderDrawerOptions::epubReader},
        {"sampleText", &ReaderDrawerOptions::sampleText}, {"sampleEpub", &ReaderDrawerOptions::sampleEpub},
        {"pagedPdf", &ReaderDrawerOptions::pagedPdf},     {"samplePdf", &ReaderDrawerOptions::samplePdf}};
    Host host(bookId, sets.value(set)());
    host.drawer->setDocument({{QStringLiteral("title"), QStringLiteral("A rather long title of a book")}});
    host.drawer->openIn(host.side);
    QWidget *content = host.side->content();
    QCOMPARE(content->findChildren<QLabel *>(QStringLiteral("readerDrawerIcon")).size(), icons ? 3 : 0);
    const Qt::Alignment align = content->findChild<QLabel *>(QStringLiteral("readerDrawerTitle"))->alignment();
    QCOMPARE(bool(align & Qt::AlignHCenter), centred);
    QCOMPARE(content->palette().color(QPalette::Window), background);

    // The record 7004 has no description, contents or facts.
    AboutBookSheet *sheet = host.open();
    QVERIFY(sheet);
    QCOMPARE(detailPaths(env.store()), QStringList{QStringLiteral("/v1/web/documents/7004")});
    QCOMPARE(sheet->shown(), AboutBookSheet::Shown::Detail);
    QCOMPARE(sheet->findChild<PictureBox *>(QStringLiteral("aboutCover"))->parentWidget()->height(), top);
    AboutDetailTabs *tabs = sheet->tabs();
    const int headerWidth = tabs->findChild<QWidget *>(QStringLiteral("aboutTabHeader"))->width();
    QVERIFY(qAbs(headerWidth - tabs->width() * header) <= 1);
    QCOMPARE(tabs->findChild<QWidget *>(QStringLiteral("aboutTabHeader"))->geometry().right(), tabs->width() - 1);
    QCOMPARE(tabs->pageText(0), noteWhenMissing ? loc::t("information_not_registered") : QString());
    QCOMPARE(tabs->page(1)->font().bold() || static_cast<QTextBrowser *>(tabs->page(1))->document()->defaultFont().bold(),
             bold);
  }

  // The sheet is hidden while the contributor page covers the reader, the
  // same sheet shows again on the way back, and it closes with the reader.
  void contributorPageAndBack() {
    textreader::Fixture f;
    f.addBook({1, 2, 3}, std::optional<int>(1), QStringLiteral("7001"));
    textreader::ReaderRoutes routes(f, [](ScreenFactories &factories) {
      factories.staffsDetails = [](const QString &id) {
        auto *l = new QLabel(QStringLiteral("contributor ") + id);
        l->setObjectName(QStringLiteral("contributorPage"));
        return l;
      };
    });
    Router &router = routes.router;
    const QPointer<TextViewerScreen> &built = routes.built;
    QVERIFY(routes.start());
    const QVariantMap doc{{QStringLiteral("id"), QStringLiteral("7001")},
                          {QStringLiteral("web_id"), QStringLiteral("7001-سه-نویسنده")},
                          {QStringLiteral("title"), QStringLiteral("سفر به سرزمین واژه‌ها")}};
    QVERIFY(routes.pushReader(doc, QStringLiteral("7001")));
    QVERIFY(waitUntil([&] { return built && built->isPageShown(); }, 20000));

    // Menu, then the about entry: the drawer closes and the sheet opens.
    QTest::mouseClick(built->chrome()->appBar()->findChild<QToolButton *>(QStringLiteral("readerMenu")),
                      Qt::LeftButton);
    SideDrawer *side = built->chrome()->startDrawer();
    QVERIFY(side->isOpen());
    QCOMPARE(side->content()->findChild<QLabel *>(QStringLiteral("readerDrawerTitle"))->text(),
             doc.value(QStringLiteral("title")).toString());
    QTest::mouseClick(entryOf(side->content(), "about_book"), Qt::LeftButton);
    QVERIFY(!side->isOpen());
    Overlay *overlay = Overlay::of(f.window());
    auto sheetShown = [&]() -> AboutBookSheet * {
      OverlayHandle *h = overlay->topDialog();
      return h ? qobject_cast<AboutBookSheet *>(h->panel()) : nullptr;
    };
    QVERIFY(waitUntil([&] { return sheetShown() && sheetShown()->shown() == AboutBookSheet::Shown::Detail; }, 20000));
    QPointer<AboutBookSheet> sheet = sheetShown();

    // An author's link: the contributor page over the reader, the sheet hidden.
    QWidget *link = sheet->findChild<QWidget *>(QStringLiteral("aboutLink"));
    QTest::mouseClick(link, Qt::LeftButton);
    QVERIFY(waitUntil([&] { return router.currentPath().startsWith(QLatin1String("/authors/")); }));
    QCOMPARE(router.current()->params.value(QStringLiteral("id")), QStringLiteral("956-پریسا-افشار"));
    QCOMPARE(router.current()->args.value(QStringLiteral("arguments")).toString(), QStringLiteral("956-پریسا-افشار"));
    QVERIFY(waitUntil([&] { return !built->isVisible(); }));
    QVERIFY(sheet);
    QVERIFY(!sheet->isVisible());
    QCOMPARE(overlay->topDialog(), nullptr);
    // Nothing of the reader opens while it is covered.
    built->readerDrawer()->showAboutDialog();
    QCOMPARE(overlay->topDialog(), nullptr);

    // Back: the same sheet, still showing the details, no new request.
    router.pop();
    QVERIFY(waitUntil([&] { return built->isVisible(); }));
    QVERIFY(waitUntil([&] { return sheet && sheet->isVisible(); }));
    QCOMPARE(sheetShown(), sheet.data());
    QCOMPARE(sheet->shown(), AboutBookSheet::Shown::Detail);
    QCOMPARE(f.env.store().count("GET", kDetail), 1);

    // Leaving the reader closes the sheet.
    QTest::mouseClick(built->chrome()->appBar()->actionButton(ReaderAction::Back), Qt::LeftButton);
    QVERIFY(waitUntil([&] {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      return built.isNull();
    }));
    QVERIFY(waitUntil([&] { return sheet.isNull(); }));
    QCOMPARE(overlay->topDialog(), nullptr);
    // The synchronisation the back action started ends before its store does.
    QVERIFY(waitUntil([] { return reader_sync::running() == 0; }, 30000));
  }

  // A reply that comes after its sheet closed, or for an earlier opening,
  // changes nothing; a reader gone before its reply leaves nothing behind.
  void lateReplies() {
    testenv::Environment env;
    StoreFailure slow;
    slow.kind = StoreFailureKind::Delay;
    slow.delayMs = 1500;
    slow.times = 1;
    env.store().script("GET", kDetail, slow);
    StoreFailure list;
    list.kind = StoreFailureKind::Status;
    list.status = 200;
    list.body = R"({"data":[]})";
    list.times = 1;
    env.store().script("GET", kDetail, list);
    {
      Host host(QStringLiteral("7001"));
      host.drawer->showAboutDialog();
      QVERIFY(waitUntil([&] { return env.store().count("GET", kDetail) == 1; }, 10000));
      host.closeSheet();
      AboutBookSheet *second = host.open();
      QVERIFY(second);
      QCOMPARE(second->shown(), AboutBookSheet::Shown::Error);
      QTest::qWait(2000);  // the first, slow reply has come by now
      QCOMPARE(host.sheet(), second);
      QCOMPARE(second->shown(), AboutBookSheet::Shown::Error);
    }
    env.store().hold("GET", kDetail);
    auto host = std::make_unique<Host>(QStringLiteral("7001"));
    host->drawer->showAboutDialog();
    QVERIFY(host->sheet());
    QVERIFY(waitUntil([&] { return env.store().count("GET", kDetail) == 3; }, 10000));
    Overlay *overlay = host->overlay();
    delete host->screen;
    QCOMPARE(overlay->topDialog(), nullptr);
    QVERIFY(host->drawer.isNull());
    env.store().releaseHeld();
    testenv::settleNetwork();
  }

  // Share: a card without a producer is still made; without a title or a
  // web id the error notice shows and nothing is shared.
  void shareEntry_data() {
    QTest::addColumn<QVariantMap>("document");
    QTest::addColumn<bool>("shared");
    const QVariantMap publisher{{QStringLiteral("title"), QStringLiteral("نشر دوات")}};
    QTest::newRow("library map, no producer")
        << QVariantMap{{"id", "4002"}, {"web_id", "4002-x"}, {"title", "A title"}, {"publisher", publisher}} << true;
    QTest::newRow("neither producer nor publisher")
        << QVariantMap{{"id", "4002"}, {"web_id", "4002-x"}, {"title", "A title"}} << true;
    QTest::newRow("no title") << QVariantMap{{"id", "4002"}, {"web_id", "4002-x"}} << false;
    QTest::newRow("no web id") << QVariantMap{{"id", "4002"}, {"title", "A title"}} << false;
  }
  void shareEntry() {
    testenv::Environment env;
    QFETCH(QVariantMap, document);
    QFETCH(bool, shared);
    QTemporaryDir temp;
    const QByteArray tmpBefore = qgetenv("TMPDIR");
    qputenv("TMPDIR", temp.path().toUtf8());
    const auto restore = qScopeGuard([&tmpBefore] {
      if (tmpBefore.isEmpty())
        qunsetenv("TMPDIR");
      else
        qputenv("TMPDIR", tmpBefore);
    });
    Host host(QStringLiteral("4002"), ReaderDrawerOptions::pagedPdf());
    host.drawer->setDocument(document);
    host.drawer->openIn(host.side);
    QTest::mouseClick(entryOf(host.side->content(), "share_book"), Qt::LeftButton);
    QVERIFY(!host.side->isOpen());
    if (!shared) {
      QTRY_COMPARE(host.overlay()->currentNoticeText(), loc::t("an_error_occurred"));
      QTest::qWait(300);
      QCOMPARE(host.overlay()->topDialog(), nullptr);
      return;
    }
    SharePanel *panel = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((panel = [&]() -> SharePanel * {
                               OverlayHandle *h = host.overlay()->topDialog();
                               return h ? qobject_cast<SharePanel *>(h->panel()) : nullptr;
                             }()),
                             20000);
    QCOMPARE(panel->item().text, DynamicImageGenerator::shareText(QStringLiteral("A title"), QStringLiteral("4002-x")));
    QCOMPARE(panel->item().image.size(), QSize(1080, 1080));
    panel->closePanel();
  }

  // Favourites: the entry toggles (added, then removed, the same text both
  // times); a map without "id" shows the error notice and sends nothing.
  void favoritesEntry() {
    testenv::Environment env;
    env.signIn();
    Host host(QStringLiteral("4002"), ReaderDrawerOptions::textReader());
    host.drawer->setDocument({{QStringLiteral("id"), QStringLiteral("4002")}, {QStringLiteral("title"), QString()}});
    host.drawer->openIn(host.side);
    QCOMPARE(host.side->content()->findChild<QLabel *>(QStringLiteral("readerDrawerTitle"))->text(), QString());
    QWidget *entry = entryOf(host.side->content(), "add_to_favorites");
    QCOMPARE(entry->findChildren<QLabel *>().last()->text(), loc::t("add_to_favorites"));
    QTest::mouseClick(entry, Qt::LeftButton);
    QVERIFY(!host.side->isOpen());
    QTRY_VERIFY_WITH_TIMEOUT(FavoriteService::contains(FavoriteService::storedFavorites(), QStringLiteral("4002")),
                             10000);
    QTRY_COMPARE(host.overlay()->currentNoticeText(), QString::fromUtf8(FavoriteService::addedText));

    auto removed = host.drawer->toggleFavorite();
    QCoro::waitFor(std::move(removed));
    QVERIFY(!FavoriteService::contains(FavoriteService::storedFavorites(), QStringLiteral("4002")));

    const int before = static_cast<int>(env.store().requests().size());
    host.drawer->setDocument({{QStringLiteral("title"), QStringLiteral("No id")}});
    auto none = host.drawer->toggleFavorite();
    QCoro::waitFor(std::move(none));
    QTRY_VERIFY(host.overlay()->currentNoticeText() == QString::fromUtf8(FavoriteService::errorText) ||
                host.overlay()->queuedNoticeCount() > 0);
    QTest::qWait(100);
    QCOMPARE(static_cast<int>(env.store().requests().size()), before);
  }

  // The paged PDF reader: the menu icon opens an empty drawer until the
  // document map is read, then the entries.
  void pagedPdfDrawer() {
    textreader::Fixture f;
    const QVariantMap data{{QStringLiteral("id"), QStringLiteral("7001")},
                           {QStringLiteral("title"), QStringLiteral("کتاب آزمون")}};
    auto *reader = new PDFViewerPage(ReaderArgs{QStringLiteral("/nonexistent.pdf"), QStringLiteral("7001"), data},
                                     &f.db.db(), f.window());
    const auto gone = qScopeGuard([reader] { delete reader; });
    reader->setGeometry(f.window()->rect());
    reader->show();
    QVERIFY(reader->menuButton()->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(reader->readerDrawer()->hasDocument(), 10000);
    QTest::mouseClick(reader->menuButton(), Qt::LeftButton);
    QVERIFY(reader->startDrawer()->isOpen());
    QWidget *content = reader->startDrawer()->content();
    QCOMPARE(content->findChild<QLabel *>(QStringLiteral("readerDrawerTitle"))->text(), QStringLiteral("کتاب آزمون"));
    QTest::mouseClick(entryOf(content, "about_book"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return f.env.store().count("GET", kDetail) == 1; }, 10000));
    QCOMPARE(detailPaths(f.env.store()), QStringList{QStringLiteral("/v1/web/documents/7001")});
  }
};

LORVENDA_TEST(TestReaderDrawer)
#include "test_reader_drawer.moc"

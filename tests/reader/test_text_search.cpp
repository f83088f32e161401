// The text reader's contents tree and in-book search.
#include "core/localization.h"
#include "common/ink_columns.h"
#include "common/test_registry.h"
#include "reader/text_reader_fixture.h"
#include "screens/book_viewers/reader_chrome/side_drawer.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QToolButton>
#include <QTreeWidget>

using textreader::Fixture;

namespace {
QList<int> range(int from, int to) {
  QList<int> out;
  for (int i = from; i <= to; ++i) out << i;
  return out;
}

// Contents rows (id, heading, parent, page) in the order given.
void addTitles(Fixture &f, const QList<std::tuple<int, QString, int, QString>> &rows) {
  for (const auto &[id, title, parent, page] : rows)
    f.db.sql(QStringLiteral("INSERT INTO titles (t1, t2, t3, t4, t5, t6, t7) VALUES (?, ?, ?, '', ?, ?, '')"),
             {QString::number(id), title, QString::number(parent), page, textreader::kBook.toLongLong()});
}

QStringList itemTexts(QTreeWidgetItem *parent, QTreeWidget *tree) {
  QStringList out;
  const int n = parent ? parent->childCount() : tree->topLevelItemCount();
  for (int i = 0; i < n; ++i) out << (parent ? parent->child(i) : tree->topLevelItem(i))->text(0);
  return out;
}

// Types `text` into the search drawer and presses Return; whether hits came.
bool searchFor(Fixture &f, TextViewerScreen *s, const QString &text) {
  SearchDrawer *drawer = s->chrome()->searchDrawer();
  drawer->field()->setText(text);
  QTest::keyClick(drawer->field(), Qt::Key_Return);
  if (!textreader::waitUntil([&] { return s->searchHitCount() > 0; })) return false;
  f.waitForIdle();
  return true;
}
}  // namespace

class TestTextSearch : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Nested nodes become a tree below the root; a leaf opens its page behind
  // the sheet, which stays; an entry with children expands in place; a
  // target that is no number and a table that loops are harmless.
  void contentsTree() {
    Fixture f;
    f.addBook(range(1, 40), std::optional<int>(1));
    addTitles(f, {{1, QStringLiteral("Book"), 0, QStringLiteral("1")},
                  {2, QStringLiteral("Part one"), 1, QStringLiteral("1")},
                  {3, QStringLiteral("Chapter 1"), 2, QStringLiteral("2")},
                  {4, QStringLiteral("Chapter 2"), 2, QStringLiteral("9")},
                  {5, QStringLiteral("Section 2.1"), 4, QStringLiteral("12")},
                  {6, QStringLiteral("Part two"), 1, QStringLiteral("20")},
                  {7, QStringLiteral("Appendix"), 1, QStringLiteral("x")},
                  {8, QStringLiteral("Loop"), 8, QStringLiteral("30")}});
    TextViewerScreen *s = f.open();
    QCOMPARE(s->treeItems().size(), 8);
    const ContentsTree &tree = s->tree();
    QVERIFY(!tree.contains(0));
    QCOMPARE(tree.value(1).size(), 3);
    QCOMPARE(tree.value(2).size(), 2);
    QCOMPARE(tree.value(4).constFirst().title, QStringLiteral("Section 2.1"));

    QTest::mouseClick(s->chrome()->appBar()->actionButton(ReaderAction::Contents), Qt::LeftButton);
    QVERIFY(textreader::waitUntil([&] { return qobject_cast<ContentsSheet *>(f.topSheet()) != nullptr; }));
    auto *sheet = qobject_cast<ContentsSheet *>(f.topSheet());
    QTreeWidget *view = sheet->tree();
    QCOMPARE(itemTexts(nullptr, view), QStringList({"Part one", "Part two", "Appendix"}));
    QTreeWidgetItem *partOne = view->topLevelItem(0);
    QVERIFY(!partOne->isExpanded());
    QCOMPARE(itemTexts(partOne, view), QStringList({"Chapter 1", "Chapter 2"}));
    QCOMPARE(itemTexts(partOne->child(1), view), QStringList({"Section 2.1"}));

    Q_EMIT view->itemClicked(partOne, 0);
    QVERIFY(partOne->isExpanded());
    QCOMPARE(s->currentPageNumber(), 1);
    Q_EMIT view->itemClicked(partOne->child(1)->child(0), 0);
    QVERIFY(f.waitForPage(12));
    QCOMPARE(f.topSheet(), static_cast<QWidget *>(sheet));
    Q_EMIT view->itemClicked(view->topLevelItem(2), 0);
    f.waitForIdle();
    QCOMPARE(s->currentPageNumber(), 12);
  }

  void treeOfALoopingTable() {
    const QList<TreeItem> items{{1, QStringLiteral("root"), 0, QStringLiteral("1")},
                                {5, QStringLiteral("a"), 1, QStringLiteral("2")},
                                {5, QStringLiteral("a again"), 5, QStringLiteral("3")}};
    const ContentsTree tree = buildTreeStructure(items);
    ContentsSheet sheet(tree);
    QCOMPARE(sheet.tree()->topLevelItemCount(), 1);
    QCOMPARE(sheet.tree()->topLevelItem(0)->childCount(), 1);
    QCOMPARE(sheet.tree()->topLevelItem(0)->child(0)->childCount(), 0);
  }

  void searchHighlightText_data() {
    QTest::addColumn<QString>("snippet");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("marked");
    const QString open = QStringLiteral("<span style=\"background-color: #FED16A; font-weight: bold;\">");
    const QString close = QStringLiteral("</span>");
    QTest::newRow("no text") << "a River" << "" << "a River";
    QTest::newRow("letter case kept") << "a River, the river" << "RIVER"
                                      << "a " + open + "River" + close + ", the " + open + "river" + close;
    QTest::newRow("pattern characters") << "(of the book) a.b" << "(" << open + "(" + close + "of the book) a.b";
    QTest::newRow("a dot is a dot") << "a.b axb" << "." << "a" + open + "." + close + "b axb";
    QTest::newRow("a non-joiner typed or not") << QStringLiteral("یک گفت\u200cوگو") << QStringLiteral("گفتوگو")
                                               << QStringLiteral("یک ") + open + QStringLiteral("گفت\u200cوگو") + close;
    QTest::newRow("blanks typed twice") << "a river runs" << "river  runs" << "a " + open + "river runs" + close;
    // The snippet is the book's text, never markup.
    QTest::newRow("the snippet's text is escaped") << "a <b> & c" << "&" << "a &lt;b&gt; " + open + "&amp;" + close + " c";
    QTest::newRow("escaped with no text") << "x<i>y" << "" << "x&lt;i&gt;y";
  }
  void searchHighlightText() {
    QFETCH(QString, snippet);
    QFETCH(QString, text);
    QFETCH(QString, marked);
    QCOMPARE(TextViewerScreen::searchHighlightText(snippet, text), marked);
  }

  // A search lists one result per page, counts them, marks the text in the
  // snippets and on the page; a result opens its page and closes the drawer.
  void searchFindsAndMarks() {
    Fixture f;
    f.addBook(range(1, 12), std::optional<int>(1));
    TextViewerScreen *s = f.open();
    ReaderChrome *c = s->chrome();
    c->openSearchDrawer();
    SearchDrawer *drawer = c->searchDrawer();
    // Nothing is said before a search.
    QVERIFY(drawer->emptyLabel()->isVisible());
    QVERIFY(drawer->emptyLabel()->text().isEmpty());
    QVERIFY(!drawer->hitCountLabel()->isVisible());

    QVERIFY(searchFor(f, s, QStringLiteral("river runs on page 1")));
    // Pages 1, 10, 11 and 12 hold it.
    QCOMPARE(s->searchHitCount(), 4);
    QCOMPARE(s->searchPageCount(), 4);
    QCOMPARE(s->keyword(), QStringLiteral("river runs on page 1"));
    QCOMPARE(drawer->hitCountLabel()->text(), QStringLiteral("Results found: 4"));
    QCOMPARE(drawer->pageCountLabel()->text(), QStringLiteral("Pages found: 4"));
    QCOMPARE(drawer->model()->rowCount(), 4);
    QCOMPARE(drawer->model()->rows().at(1).title, QStringLiteral("Page 10"));
    const MarkedSnippet snip = drawer->model()->snippet(1);
    QCOMPARE(snip.marks.size(), 1);
    QCOMPARE(snip.text.mid(snip.marks.first().first, snip.marks.first().second - snip.marks.first().first),
             QStringLiteral("river runs on page 1"));
    QVERIFY(!snip.text.contains(QLatin1Char('<')));
    // The keyword is marked on the page drawn.
    QCOMPARE(s->viewer()->page().keyword, QStringLiteral("river runs on page 1"));
    bool marked = false;
    for (const HighlightRange &r : s->viewer()->model().ranges()) marked = marked || r.isKeyword;
    QVERIFY(marked);

    drawer->resultList()->clicked(drawer->model()->index(2));
    QVERIFY(f.waitForPage(11));
    QVERIFY(!c->isSearchDrawerOpen());
  }

  // Blanks typed twice find what one finds, and the page and the snippets
  // mark what was found.
  void blanksTypedTwiceFindAndMark() {
    Fixture f;
    f.addBook(range(1, 12), std::optional<int>(1));
    TextViewerScreen *s = f.open();
    s->chrome()->openSearchDrawer();
    SearchDrawer *drawer = s->chrome()->searchDrawer();
    QVERIFY(searchFor(f, s, QStringLiteral("river  runs   on page 1")));
    QCOMPARE(s->searchHitCount(), 4);
    const MarkedSnippet snip = drawer->model()->snippet(0);
    QCOMPARE(snip.marks.size(), 1);
    QCOMPARE(snip.text.mid(snip.marks.first().first, snip.marks.first().second - snip.marks.first().first),
             QStringLiteral("river runs on page 1"));
    QStringList marked;
    const PageModel &m = s->viewer()->model();
    for (const HighlightRange &r : m.ranges())
      if (r.isKeyword) marked << r.highliteText;
    QCOMPARE(marked, QStringList{QStringLiteral("river runs on page 1")});
  }

  // A result row's title starts where the interface reads from, as its
  // snippet does: at the right in a right-to-left list.
  void resultTitleAtTheLeadingEdge_data() {
    QTest::addColumn<bool>("rtl");
    QTest::newRow("right to left") << true;
    QTest::newRow("left to right") << false;
  }
  void resultTitleAtTheLeadingEdge() {
    QFETCH(bool, rtl);
    QListView view;
    view.setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    SearchResultModel model;
    model.setRows({SearchRow{rtl ? QStringLiteral("صفحه 1") : QStringLiteral("Page 1"), QString()}});
    SearchResultDelegate delegate;
    view.setModel(&model);
    view.setItemDelegate(&delegate);
    view.resize(300, 120);
    QImage row(300, 80, QImage::Format_ARGB32);
    row.fill(Qt::white);
    QStyleOptionViewItem option;
    option.initFrom(&view);
    option.rect = row.rect();
    {
      QPainter p(&row);
      p.setLayoutDirection(view.layoutDirection());
      delegate.paint(&p, option, model.index(0));
    }
    const auto [first, last] = ink::columns(row, [](const QColor &c) { return qGray(c.rgb()) < 128; }, 0, 30);
    QVERIFY(last >= 0);
    if (rtl) QVERIFY2(last > row.width() - 40, qPrintable(QString::number(last)));
    else QVERIFY2(first < 40, qPrintable(QString::number(first)));
  }

  // A snippet longer than its two lines is cut with an ellipsis: marks before
  // the cut stay on their words, a mark across it ends there, and a mark of a
  // word cut off colours nothing, least of all the ellipsis.
  void snippetCutKeepsMarksOffTheEllipsis() {
    MarkedSnippet s;
    for (int i = 0; i < 40; ++i) s.text += QStringLiteral("ستاره‌ها در آسمان شب ");
    s.markColor = Qt::yellow;
    QFont font(QStringLiteral("sans"));
    font.setPixelSize(14);
    const int cut = static_cast<int>(fitSnippet(s, font, 220, 2).text.size()) - 1;
    QVERIFY(cut > 10 && cut < s.text.size() - 20);
    s.marks = {{0, 5}, {cut - 3, cut + 4}, {cut + 6, cut + 11}, {static_cast<int>(s.text.size()) - 6, static_cast<int>(s.text.size()) - 1}};
    const DrawnSnippet drawn = fitSnippet(s, font, 220, 2);
    QCOMPARE(drawn.text.size(), cut + 1);
    QCOMPARE(drawn.text.back(), QChar(0x2026));
    QCOMPARE(drawn.text.left(cut), s.text.left(cut));
    QList<std::pair<int, int>> marked;
    for (const QTextLayout::FormatRange &r : drawn.marks) marked.append({r.start, r.start + r.length});
    QCOMPARE(marked, (QList<std::pair<int, int>>{{0, 5}, {cut - 3, cut}}));
    // A snippet that fits keeps every mark and gets no ellipsis.
    MarkedSnippet shortOne{QStringLiteral("ستاره در آسمان"), {{0, 5}, {9, 14}}, Qt::yellow};
    const DrawnSnippet whole = fitSnippet(shortOne, font, 220, 2);
    QCOMPARE(whole.text, shortOne.text);
    QCOMPARE(whole.marks.size(), 2);
  }

  void searchCases_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("hits");
    QTest::newRow("a bracket, literally") << "(" << 3;
    QTest::newRow("a tag in the markup is no text") << "<b>" << 0;
    QTest::newRow("other letter case") << "READING PAGE" << 0;
    QTest::newRow("nowhere") << "ocean" << 0;
    // The stored book holds Persian letter forms; an Arabic keyboard types others.
    QTest::newRow("Persian yeh and keheh") << "زندگی کودک" << 1;
    QTest::newRow("Arabic yeh and kaf") << "زندگي كودك" << 1;
    QTest::newRow("alef maksura") << "زندگى" << 1;
  }
  void searchCases() {
    QFETCH(QString, text);
    QFETCH(int, hits);
    Fixture f;
    f.addBook(range(1, 3), std::optional<int>(1));
    f.db.sql(QStringLiteral("INSERT INTO contents (t1, t2, t3, t4, t5) VALUES (4, 0, 4, ?, ?)"),
             {QStringLiteral("<p>زندگی کودک در باغ</p>"), textreader::kBook.toLongLong()});
    TextViewerScreen *s = f.open();
    QCoro::waitFor(s->showSearchResults(text));
    QCOMPARE(s->searchHitCount(), hits);
    QCOMPARE(s->searchResults().size(), hits);
    QCOMPARE(s->chrome()->isSearchDrawerOpen(), true);
    QCOMPARE(s->chrome()->searchDrawer()->emptyLabel()->isVisible(), hits == 0);
    // However the search was started, an empty result says so.
    if (hits == 0) QCOMPARE(s->chrome()->searchDrawer()->emptyLabel()->text(), loc::t("no_result_found"));
  }

  // Emptying the field clears results, counts and the keyword at once; the
  // close icon clears them and keeps the field's text.
  void clearingTheSearch() {
    Fixture f;
    f.addBook(range(1, 5), std::optional<int>(1));
    TextViewerScreen *s = f.open();
    SearchDrawer *drawer = s->chrome()->searchDrawer();
    s->chrome()->openSearchDrawer();
    drawer->field()->setText(QStringLiteral("quiet"));
    QTest::mouseClick(drawer->searchButton(), Qt::LeftButton);
    QVERIFY(textreader::waitUntil([&] { return s->searchHitCount() == 5; }));
    drawer->clickClose();
    f.waitForIdle();
    QCOMPARE(s->searchHitCount(), 0);
    QCOMPARE(s->searchPageCount(), 0);
    QVERIFY(s->keyword().isEmpty());
    QCOMPARE(drawer->field()->text(), QStringLiteral("quiet"));
    QVERIFY(!drawer->hitCountLabel()->isVisible());
    QVERIFY(drawer->emptyLabel()->isVisible());
    QVERIFY(drawer->emptyLabel()->text().isEmpty());  // cleared: no verdict
    QVERIFY(s->viewer()->page().keyword.isEmpty());

    QTest::keyClick(drawer->field(), Qt::Key_Return);
    QVERIFY(textreader::waitUntil([&] { return s->searchHitCount() == 5; }));
    drawer->field()->selectAll();
    QTest::keyClick(drawer->field(), Qt::Key_Backspace);
    QCOMPARE(s->searchHitCount(), 0);
    QVERIFY(s->keyword().isEmpty());
    QVERIFY(s->searchResults().isEmpty());
  }

  // "Search the book" on a selection fills the field, searches and marks.
  void searchFromTheToolbar() {
    Fixture f;
    f.addBook(range(1, 5), std::optional<int>(2));
    TextViewerScreen *s = f.open();
    CustomTextSelectionControls *controls = s->viewer()->selectionToolbar();
    QVERIFY(controls);
    controls->inputs().onSearchInBook(QStringLiteral("quiet line"));
    QVERIFY(textreader::waitUntil([&] { return s->searchHitCount() == 5; }));
    QVERIFY(s->chrome()->isSearchDrawerOpen());
    QCOMPARE(s->chrome()->searchDrawer()->field()->text(), QStringLiteral("quiet line"));
    f.waitForIdle();
    QCOMPARE(s->viewer()->page().keyword, QStringLiteral("quiet line"));
  }
};

LORVENDA_TEST(TestTextSearch)
#include "test_text_search.moc"

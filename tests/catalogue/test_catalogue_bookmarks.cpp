// Bookmarks of the grids whose bookmark acts (the branded list and the
// categories browser): they show the reader's favourites, redraw when the
// list arrives, and a toggle on one card shows at once on every card of
// that document, in either grid.
#include "catalogue/home_fixture.h"
#include "common/test_env.h"
#include "common/test_registry.h"
#include "screens/catalogue/grid_document_card.h"
#include "screens/categories/categories_builder_widget.h"
#include "screens/lorvendane/lorvendane_builder_widget.h"

#include <QHBoxLayout>
#include <QTest>
#include <memory>

namespace {
QJsonArray documents(const QStringList &ids) {
  QJsonArray out;
  for (const QString &id : ids)
    out.append(QJsonObject{{QStringLiteral("id"), id},
                           {QStringLiteral("web_id"), id + QStringLiteral("-x")},
                           {QStringLiteral("title"), QStringLiteral("کتاب ") + id},
                           {QStringLiteral("digital_price"), 0},
                           {QStringLiteral("discount"), 10}});
  return out;
}

// The grids showing a document, with its cell in each.
QList<std::pair<DocumentGrid *, int>> cardsOf(QWidget *root, const QString &id) {
  QList<std::pair<DocumentGrid *, int>> out;
  for (DocumentGrid *grid : root->findChildren<DocumentGrid *>())
    for (int i = 0; i < grid->count(); ++i)
      if (grid->card(i).documentId() == id) out << std::pair{grid, i};
  return out;
}

bool favorite(const std::pair<DocumentGrid *, int> &cell) { return cell.first->card(cell.second).isFavorite(); }
}  // namespace

class TestCatalogueBookmarks final : public QObject {
  Q_OBJECT
  std::unique_ptr<testenv::Environment> env_;

private Q_SLOTS:
  void initTestCase() {
    env_ = std::make_unique<testenv::Environment>();
    QVERIFY(env_->ok());
  }
  void cleanupTestCase() { env_.reset(); }

  void favouritesShownAndFollowed() {
    env_->reset();
    env_->signIn();
    env_->store().setState(QStringLiteral("favorites"), QJsonArray{QStringLiteral("10002")});
    const QJsonArray docs = documents({QStringLiteral("10001"), QStringLiteral("10002"), QStringLiteral("10003")});

    QWidget window;
    window.resize(1280, 700);
    auto *row = new QHBoxLayout(&window);
    // The branded grid asks for the favourites when it is made; the
    // categories grid shows what that brings.
    auto *branded = new LorvendaneBuilderWidget(docs);
    auto *categories = new CategoriesBuilderWidget(docs);
    row->addWidget(branded);
    row->addWidget(categories);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE_WITH_TIMEOUT(cardsOf(&window, QStringLiteral("10002")).size(), 2, 5000);
    for (const auto &c : cardsOf(&window, QStringLiteral("10002"))) QTRY_VERIFY_WITH_TIMEOUT(favorite(c), 5000);
    for (const auto &c : cardsOf(&window, QStringLiteral("10001"))) QVERIFY(!favorite(c));

    // A tap on the categories grid's outlined bookmark adds, and both cards
    // of that document show it.
    int tapped = -1;
    for (const auto &c : cardsOf(&window, QStringLiteral("10003")))
      if (c.first == categories) tapped = c.second;
    QVERIFY(tapped >= 0);
    hometest::click(categories, categories->bookmarkRect(tapped).center());
    QTRY_VERIFY_WITH_TIMEOUT(env_->store().state(QStringLiteral("favorites")).toArray().contains(QStringLiteral("10003")), 5000);
    for (const auto &c : cardsOf(&window, QStringLiteral("10003"))) QTRY_VERIFY_WITH_TIMEOUT(favorite(c), 5000);
    // The one already a favourite stays one: the tap did not toggle it away.
    QVERIFY(env_->store().state(QStringLiteral("favorites")).toArray().contains(QStringLiteral("10002")));
  }
};

LORVENDA_TEST(TestCatalogueBookmarks)
#include "test_catalogue_bookmarks.moc"

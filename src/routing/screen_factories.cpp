#include "routing/screen_factories.h"

#include "routing/placeholder_screen.h"
#include "screens/auth/initial_screen.h"
#include "screens/auth/login_screen.h"
#include "screens/auth/register_screen.h"
#include "screens/auth/welcome_screen.h"
#include "screens/book_details/document_details_screen.h"
#include "screens/cart/cart_screen.h"
#include "screens/dashboard/dashboard_screen.h"
#include "screens/main_view/main_view_screen.h"
#include "screens/profile/profile_screen.h"

namespace {
// A page for a screen whose issue has not landed yet.
QWidget *notBuilt(const char *screen, const char *route, QVariantMap args = {}) {
  args.insert(QStringLiteral("route"), QString::fromLatin1(route));
  return new PlaceholderScreen(QString::fromLatin1(screen), args);
}

ScreenFactories::Reader reader(const char *screen, const char *route) {
  return [screen, route](const ReaderArgs &a) {
    return notBuilt(screen, route,
                    {{QStringLiteral("filePath"), a.filePath},
                     {QStringLiteral("bookId"), a.bookId},
                     {QStringLiteral("data"), a.data}});
  };
}

ScreenFactories::Plain plain(const char *screen, const char *route) {
  return [screen, route] { return notBuilt(screen, route); };
}

ScreenFactories::WithText withText(const char *screen, const char *route, const char *param) {
  return [screen, route, param](const QString &value) {
    return notBuilt(screen, route, {{QString::fromLatin1(param), value}});
  };
}
}  // namespace

ScreenFactories ScreenFactories::defaults() {
  ScreenFactories f;
  f.mainView = [] { return new MainViewScreen; };
  f.epubViewer = reader("EpubViewerScreen", "/epubViewer");
  f.pdfViewer = reader("PDFViewer2Page", "/pdfViewer");
  f.pdfViewer2 = reader("PDFViewerPage", "/pdfViewer2");
  f.txtViewer = reader("TextViewerScreen", "/txtViewer");
  f.sampleText = reader("SampleTextScreen", "/txtViewer/sample");
  f.samplePdf = reader("SamplePDFViewerPage", "/pdfViewer/sample");
  f.sampleEpub = reader("SampleEpubScreen", "/epubViewer/sample");
  f.initial = [] { return new InitialScreen; };
  f.welcome = [] { return new WelcomeScreen; };
  f.login = [] { return new LoginScreen; };
  f.register_ = [] { return new RegisterScreen; };

  f.dashboard = [](DashboardCubit *cubit) { return new DashboardScreen(cubit); };
  f.library = plain("LibraryScreen", "/library");
  f.profile = [] { return new ProfileScreen; };
  f.categories = plain("CategoriesScreen", "/categories");
  f.lorvendane = plain("LorvendaneScreen", "/lorvendane");
  f.competitions = plain("CompetitionsScreen", "/competitions");
  f.competitionDetail = withText("CompetitionDetailScreen", "/competitions/:id", "id");
  f.news = plain("NewsScreen", "/news");
  f.aboutUs = [](bool isRTL) {
    return notBuilt("AboutUsScreen", "/aboutus", {{QStringLiteral("isRTL"), isRTL}});
  };
  f.faq = plain("FAQScreen", "/faq");
  f.cart = [] { return new CartScreen; };
  f.documentDetails = [](const QString &id) { return new DocumentDetailsScreen(id); };
  f.sectionsDetails = withText("SectionsDetailsScreen", "/(tags|languages|categories|category|groups)/:id", "id");
  f.documentsList = withText("DocumentsListScreen", "/document/all/:params", "params");
  f.publishersList = withText("PublishersListScreen", "/publishers/all/:params", "params");
  f.authorsList = withText("AuthorsListScreen", "/authors/all/:params", "params");
  f.producersList = withText("ProducersListScreen", "/producers/all/:params", "params");
  f.staffsDetails = withText("StaffsDetailsScreen", "/(publishers|publisher|producers|producer|authors|author)/:id", "id");
  f.showMore = [](const QString &id, const QString &staff) {
    return notBuilt("ShowMoreScreen", "/show-more/:staff/:id",
                    {{QStringLiteral("id"), id}, {QStringLiteral("staff"), staff}});
  };
  return f;
}

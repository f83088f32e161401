/*
 * Fills every ScreenFactories slot with a lambda that creates its screen with new on each call.
 * Reader slots pass on the ReaderArgs fields each screen takes, while the PDF pages and the PDF
 * sample take the whole struct. Dashboard and library receive their cubit from the caller; faq
 * fetches its FAQCubit from AppScope itself.
 */
#include "routing/screen_factories.h"

#include "core/app_scope.h"
#include "screens/aboutus/about_us_screen.h"
#include "screens/auth/initial_screen.h"
#include "screens/auth/login_screen.h"
#include "screens/auth/register_screen.h"
#include "screens/auth/welcome_screen.h"
#include "screens/authors_list/authors_list_screen.h"
#include "screens/book_details/document_details_screen.h"
#include "screens/book_viewers/epub_screen.h"
#include "screens/book_viewers/pdf_screen.h"
#include "screens/book_viewers/pdf_screen2.h"
#include "screens/book_viewers/text_screen.h"
#include "screens/cart/cart_screen.h"
#include "screens/categories/categories_screen.h"
#include "screens/competitions/competition_detail_screen.h"
#include "screens/competitions/competitions_screen.h"
#include "screens/dashboard/dashboard_screen.h"
#include "screens/documents_list/documents_list_screen.h"
#include "screens/faq/faq_screen.h"
#include "screens/library/library_screen.h"
#include "screens/lorvendane/lorvendane_screen.h"
#include "screens/main_view/main_view_screen.h"
#include "screens/news/news_screen.h"
#include "screens/producers_list/producers_list_screen.h"
#include "screens/profile/profile_screen.h"
#include "screens/publisher_list/publishers_list_screen.h"
#include "screens/sample_viewer/sample_epub_screen.h"
#include "screens/sample_viewer/sample_pdf_screen.h"
#include "screens/sample_viewer/sample_text_screen.h"
#include "screens/section_details/sections_details_screen.h"
#include "screens/show_more/show_more_screen.h"
#include "screens/staff_details/staffs_details_screen.h"

ScreenFactories ScreenFactories::defaults() {
  ScreenFactories f;
  f.mainView = [] { return new MainViewScreen; };
  f.epubViewer = [](const ReaderArgs &a) { return new EpubViewerScreen(a.filePath, a.bookId, a.data); };
  // The slots cross over: pdfViewer builds PDFViewer2Page and pdfViewer2 builds PDFViewerPage, as
  // the field comments in the header record.
  f.pdfViewer = [](const ReaderArgs &a) -> QWidget * { return new PDFViewer2Page(a); };
  f.pdfViewer2 = [](const ReaderArgs &a) -> QWidget * { return new PDFViewerPage(a); };
  // The text reader and its sample take no file path, matching the routes that do not require one.
  f.txtViewer = [](const ReaderArgs &a) { return new TextViewerScreen(a.bookId, a.data); };
  f.sampleText = [](const ReaderArgs &a) { return new SampleTextScreen(a.bookId, a.data); };
  f.samplePdf = [](const ReaderArgs &a) -> QWidget * { return new SamplePDFViewerPage(a); };
  f.sampleEpub = [](const ReaderArgs &a) { return new SampleEpubScreen(a.filePath, a.bookId, a.data); };
  f.initial = [] { return new InitialScreen; };
  f.welcome = [] { return new WelcomeScreen; };
  f.login = [] { return new LoginScreen; };
  f.register_ = [] { return new RegisterScreen; };

  f.dashboard = [](DashboardCubit *cubit) { return new DashboardScreen(cubit); };
  f.library = [](LibraryCubit *cubit) { return new LibraryScreen(cubit); };
  f.profile = [] { return new ProfileScreen; };
  f.categories = [] { return new CategoriesScreen; };
  f.lorvendane = [] { return new LorvendaneScreen; };
  f.competitions = [] { return new CompetitionsScreen; };
  f.competitionDetail = [](const QString &id) { return new CompetitionDetailScreen(id); };
  f.news = [] { return new NewsScreen; };
  // The isRTL argument is dropped; AboutUsScreen reads the direction itself through
  // Utils::isAppDirectionRTL.
  f.aboutUs = [](bool) { return new AboutUsScreen; };
  // FAQCubit comes from AppScope::instance(), not from the route injector, and is looked up again
  // on every visit to "/faq".
  f.faq = [] { return new FAQScreen(AppScope::instance().get<FAQCubit>()); };
  f.cart = [] { return new CartScreen; };
  f.documentDetails = [](const QString &id) { return new DocumentDetailsScreen(id); };
  // These take the route's id or params text as it is; the route builders have already turned an
  // empty value into HandlerScreen.
  f.sectionsDetails = [](const QString &id) { return new SectionsDetailsScreen(id); };
  f.documentsList = [](const QString &params) { return new DocumentsListScreen(params); };
  f.publishersList = [](const QString &params) { return new PublishersListScreen(params); };
  f.authorsList = [](const QString &params) { return new AuthorsListScreen(params); };
  f.producersList = [](const QString &params) { return new ProducersListScreen(params); };
  f.staffsDetails = [](const QString &id) { return new StaffsDetailsScreen(id); };
  f.showMore = [](const QString &id, const QString &staff) { return new ShowMoreScreen(id, staff); };
  return f;
}

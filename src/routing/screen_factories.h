#pragma once
// One factory per screen of the route table. The table reads the route's
// parameters and arguments and hands them over typed; a screen that joins
// later replaces its factory in screen_factories.cpp and nothing else.
#include <QString>
#include <QVariantMap>
#include <functional>

class DashboardCubit;
class LibraryCubit;
class QWidget;

// What a reader route takes from its argument map.
struct ReaderArgs {
  QString filePath;   // the extracted file (EPUB and PDF readers)
  QString bookId;     // the book key
  QVariantMap data;   // the document map
};

struct ScreenFactories {
  using Plain = std::function<QWidget *()>;
  using WithText = std::function<QWidget *(const QString &)>;
  using Reader = std::function<QWidget *(const ReaderArgs &)>;

  Plain mainView;             // "/" (MainViewScreen)
  Reader epubViewer;          // EpubViewerScreen
  Reader pdfViewer;           // PDFViewer2Page, the continuous reader
  Reader pdfViewer2;          // PDFViewerPage, the paged reader
  Reader txtViewer;           // TextViewerScreen
  Reader sampleText;          // SampleTextScreen
  Reader samplePdf;           // SamplePDFViewerPage
  Reader sampleEpub;          // SampleEpubScreen
  Plain initial;              // InitialScreen
  Plain welcome;              // WelcomeScreen
  Plain login;                // LoginScreen
  Plain register_;            // RegisterScreen

  // DashboardScreen and LibraryScreen with the injector's DashboardCubit
  // and LibraryCubit (see AppModule).
  std::function<QWidget *(DashboardCubit *)> dashboard;  // DashboardScreen
  std::function<QWidget *(LibraryCubit *)> library;      // LibraryScreen
  Plain profile;              // ProfileScreen
  Plain categories;           // CategoriesScreen
  Plain lorvendane;           // LorvendaneScreen
  Plain competitions;         // CompetitionsScreen
  WithText competitionDetail; // CompetitionDetailScreen(id)
  Plain news;                 // NewsScreen
  std::function<QWidget *(bool isRTL)> aboutUs;  // AboutUsScreen(isRTL)
  Plain faq;                  // FAQScreen
  Plain cart;                 // CartScreen
  WithText documentDetails;   // DocumentDetailsScreen(id)
  WithText sectionsDetails;   // SectionsDetailsScreen(id)
  WithText documentsList;     // DocumentsListScreen(params)
  WithText publishersList;    // PublishersListScreen(params)
  WithText authorsList;       // AuthorsListScreen(params)
  WithText producersList;     // ProducersListScreen(params)
  WithText staffsDetails;     // StaffsDetailsScreen(id)
  std::function<QWidget *(const QString &id, const QString &staff)> showMore;  // ShowMoreScreen

  // The screens built so far, and a plain page for the rest.
  static ScreenFactories defaults();
};

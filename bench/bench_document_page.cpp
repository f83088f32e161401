// The document page: from the document's reply arriving to the success view
// laid out and painted, at the desktop (1280), tablet (900) and mobile (420)
// widths, with the local test store's longest document (authors, translator,
// tags, a described HTML introduction, contents, summary and comments). The
// video is left out: its web view starts an engine of its own.
//   BENCH document_page_<form>_ms     median of the runs after the first
//   BENCH document_page_<form>_cpu_ms median processor time of the
//                                     user-interface thread
//   BENCH document_html_200kb_ms      a 200 KB description drawn by the inert
//                                     HTML view and laid out at 700 pixels
#include "core/api_client.h"
#include "core/app_scope.h"
#include "core/fonts.h"
#include "core/localization.h"
#include "my_app.h"
#include "screens/book_details/document_details_screen.h"
#include "screens/book_details/purchase_card.h"
#include "screens/main_view/cubit/theme_cubit.h"
#include "utils/shared_preferences_manager.h"
#include "widgets/inert_html_view.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonDocument>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QThread>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#ifdef LORVENDA_HAS_STORE
#include "local_store.h"
#include "store_thread.h"
#endif

namespace {
constexpr int kRuns = 11;

#ifdef LORVENDA_HAS_STORE
#endif

double threadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// A description of about `bytes` of HTML: headings, paragraphs with bold
// and italic runs, links and lists, as the service writes them.
QString description(int bytes) {
  const QString para = QStringLiteral(
      "<p>روایتی از سه نسل یک خانواده در شمال ایران؛ <b>خانواده‌ای</b> که هر بهار باغ قدیمی‌شان را دوباره "
      "می‌کارند. نویسنده با نثری <i>آرام و دقیق</i> زندگی روزمره را به تصویر می‌کشد و از دل جزئیات، "
      "پرسش‌های بزرگی دربارهٔ <a href=\"/categories/12-x\">خاطره</a> و رفتن می‌سازد.</p>");
  QString html;
  while (html.toUtf8().size() < bytes) {
    html += QStringLiteral("<h3>فصل تازه</h3>") + para + para;
    html += QStringLiteral("<ul><li>برندهٔ جایزهٔ ادبی سال</li><li>بیش از ده بار تجدید چاپ</li></ul>");
  }
  return html;
}
}  // namespace

int main(int argc, char **argv) {
#ifndef LORVENDA_HAS_STORE
  (void)argc;
  (void)argv;
  std::printf("bench_document_page: built without the local test store; nothing measured\n");
  return 0;
#else
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("LORVENDA_NO_KEYRING", "1");
  QApplication app(argc, argv);
  QTemporaryDir data;
  qputenv("LORVENDA_DATA_DIR", data.path().toUtf8());
  fonts::registerAll();
  lightTheme().applyTheme(app);
  QCoro::waitFor(SharedPreferencesManager::instance().init(data.path()));
  Localization::instance().init();
  // The application-wide holders the page looks up (the cart operation).
  MyApp::provideStateHolders(AppScope::instance());

  StoreThread storeThread;
  LocalStore *store = storeThread.start();
  if (!store) {
    std::fprintf(stderr, "bench_document_page: the local test store cannot listen\n");
    return 1;
  }
  qputenv("LORVENDA_API_BASE", store->baseUrl().toUtf8());
  SharedPreferencesManager::instance().setString(QStringLiteral("token"), LocalStore::demoToken());

  const ApiClient client;
  ApiRequest request = ApiRequest::get(QStringLiteral("/v1/web/documents/4001"));
  request.withToken(LocalStore::demoToken());
  const ApiResponse reply = QCoro::waitFor(client.send(std::move(request)));
  QJsonObject doc = QJsonDocument::fromJson(reply.body).object().value(QStringLiteral("data")).toObject();
  if (!reply.ok() || doc.isEmpty()) {
    std::fprintf(stderr, "bench_document_page: the store did not answer\n");
    return 1;
  }
  doc.remove(QStringLiteral("video"));

  struct Form {
    const char *name;
    int width;
  };
  for (const Form form : {Form{"desktop", 1280}, Form{"tablet", 900}, Form{"mobile", 420}}) {
    std::vector<double> runs;
    std::vector<double> cpu;
    QImage frame(form.width, 800, QImage::Format_ARGB32_Premultiplied);
    for (int i = 0; i < kRuns; ++i) {
      QWidget window;
      window.resize(form.width, 800);
      auto *box = new QVBoxLayout(&window);
      box->setContentsMargins(0, 0, 0, 0);
      // Opened on a document without a video; the measured one replaces it.
      auto *page = new DocumentDetailsScreen(QStringLiteral("4002"), &window);
      box->addWidget(page);
      window.show();
      // The page's own fetch and list loads are in before the clock starts.
      for (int spin = 0; spin < 400 && page->body()->property("state") != QStringLiteral("success"); ++spin) {
        QThread::msleep(5);
        QApplication::processEvents();
      }
      page->cubit()->emit(DocumentDetailLoadingState{});
      QApplication::processEvents();

      QElapsedTimer timer;
      timer.start();
      const double cpuStart = threadCpuMs();
      page->cubit()->emit(DocumentDetailSuccessState{doc});
      QApplication::processEvents();
      QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
      QApplication::processEvents();
      frame.fill(Qt::white);
      {
        QPainter p(&frame);
        window.render(&p);
      }
      runs.push_back(timer.nsecsElapsed() / 1e6);
      cpu.push_back(threadCpuMs() - cpuStart);
      auto *card = page->findChild<PurchaseCard *>();
      if (!card || !card->isVisible() || card->width() == 0) {
        std::fprintf(stderr, "bench_document_page: the %s page was not laid out\n", form.name);
        return 1;
      }
    }
    runs.erase(runs.begin());
    cpu.erase(cpu.begin());
    std::printf("BENCH document_page_%s_ms %.1f ms\n", form.name, median(runs));
    std::printf("BENCH document_page_%s_cpu_ms %.1f ms\n", form.name, median(cpu));
  }

  const QString html = description(200 * 1024);
  InertHtmlView::Style style;
  style.font = QFont(QStringLiteral("yekan"));
  style.font.setPixelSize(16);
  std::vector<double> htmlRuns;
  for (int i = 0; i < kRuns; ++i) {
    QTextDocument document;
    QElapsedTimer timer;
    timer.start();
    InertHtmlView::render(&document, html, style);
    document.setTextWidth(700);
    const QSizeF size = document.documentLayout()->documentSize();
    htmlRuns.push_back(timer.nsecsElapsed() / 1e6);
    if (size.height() <= 0) {
      std::fprintf(stderr, "bench_document_page: the description was not laid out\n");
      return 1;
    }
  }
  htmlRuns.erase(htmlRuns.begin());
  std::printf("BENCH document_html_200kb_ms %.1f ms\n", median(htmlRuns));
  return 0;
#endif
}

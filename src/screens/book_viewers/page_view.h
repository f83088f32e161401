#pragma once
// What both page renderers share: the selectable page in the theme's
// background, footnote markers that open the footnote popup, images (inline
// data, fetched from the web through the network image loader, or read from
// the book's own file) with their zoom view.
#include "screens/book_viewers/page_text_view.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <functional>
#include <QPointer>
#include <QWidget>

class BookDatabase;

class PageView : public QWidget {
  Q_OBJECT
public:
  [[nodiscard]] PageTextView *textView() const { return text_; }
  [[nodiscard]] const PageModel &model() const;
  [[nodiscard]] const QString &bookId() const { return bookId_; }
  [[nodiscard]] int pageNumber() const { return pageNumber_; }

  // Reads a picture of the book's own file by its address in the page (a
  // null image when it cannot be had). Without one such pictures draw an
  // empty box.
  using BookImageReader = std::function<QCoro::Task<QImage>(QString src)>;
  void setBookImageReader(BookImageReader reader) { bookImages_ = std::move(reader); }

  // Whether a page asked for is still being built (the page before is in view).
  [[nodiscard]] bool isBuilding() const { return building_; }

Q_SIGNALS:
  // The page asked for last is in view.
  void pageShown();
  // Its first screen is in view (a long page may show its head first).
  void firstScreenShown();
  // A footnote popup or zoom view is open (for the screens' own checks and tests).
  void footnoteShown(const QString &number);
  void imageZoomShown(int run);

protected:
  explicit PageView(QWidget *parent);
  void setPlace(BookDatabase *db, const QString &bookId, int pageNumber);
  // Draws a page (`plain`: without highlights and marks); the same HTML drawn
  // again keeps its reading place. A long page is built off the interface
  // thread and shown once it is ready; the page before stays until then.
  void draw(PageModelInput input, bool plain, const PageSettings &settings);
  // A tap on a marker, an image or a highlight; the base handles the first two.
  virtual void onRunTapped(int run);
  [[nodiscard]] BookDatabase *db() const { return db_; }

  // `_showPavaraghModal`: looks the footnote up, then shows it.
  QCoro::Task<> showPavaraghModal(QString number);
  void showImageZoom(int run);

private:
  QCoro::Task<> buildApart(PageModelInput input, bool plain, PageSettings settings, quint64 generation);
  // Shows a built page (`head`: only the head of a long page, the whole
  // page follows).
  void showBuilt(QTextDocument *doc, const PageSettings &settings, const QString &html, bool head);
  QCoro::Task<> loadImage(int run, QString src, quint64 generation);
  QCoro::Task<> loadBookImage(int run, QString src, quint64 generation);

  PageTextView *text_;
  BookDatabase *db_ = nullptr;
  QString bookId_;
  int pageNumber_ = 0;
  QString drawnHtml_;
  quint64 generation_ = 0;
  bool building_ = false;
  BookImageReader bookImages_;
};

#pragma once
// The sample viewers' page renderer: the same elements and styles as
// HtmlViewer, footnotes and images included, but plain text only (no
// highlights, no search marks) and a plain copy toolbar for selections.
#include "screens/book_viewers/page_view.h"

#include <QPointer>
#include <QString>

class SampleHtmlViewer final : public PageView {
  Q_OBJECT
public:
  explicit SampleHtmlViewer(QWidget *parent = nullptr);
  ~SampleHtmlViewer() override;

  // `bookId` is the sample's book key. The keyword is taken and not drawn.
  // `display` is an EPUB chapter's file (PageModelInput::display), or empty.
  void setPage(const QString &html, const PageSettings &settings, const QString &bookId, int pageNumber,
               const QString &keyword, BookDatabase *db, const QString &display = {});

  // The selection toolbar while it is shown, else null.
  [[nodiscard]] QWidget *toolbar() const;

private:
  void showToolbar();
  void hideToolbar();

  QPointer<QWidget> toolbar_;
};

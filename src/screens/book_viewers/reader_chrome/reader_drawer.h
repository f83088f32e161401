#pragma once
// The readers' start-side drawer (about the book, share card, favourites)
// and the about-the-book sheet it opens, one component for every reader;
// where the readers differ is a ReaderDrawerOptions set.
//
// Both belong to their reader: the sheet closes with it, is hidden while
// another page covers it, never opens once the reader has gone, and a reply
// that comes for a closed sheet or an earlier opening is dropped.
#include "core/overlay.h"
#include "screens/book_viewers/reader_chrome/about_book_sheet.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <optional>

class SideDrawer;

struct ReaderDrawerOptions {
  bool icons = true;                 // icons before the entries
  bool centredTitle = true;          // lines of a long header title: centred, else start-aligned
  QColor background = Qt::white;     // the drawer's panel
  bool sampleKey = false;            // the sheet asks for the book key: `bookId` less its trailing "000000"
  AboutSheetLook sheet;

  static ReaderDrawerOptions textReader();
  static ReaderDrawerOptions epubReader();
  static ReaderDrawerOptions sampleText();
  static ReaderDrawerOptions sampleEpub();
  static ReaderDrawerOptions pagedPdf();
  static ReaderDrawerOptions samplePdf();
};

class ReaderDrawer final : public QObject {
  Q_OBJECT
public:
  // `host` is the reader screen; the drawer lives and goes with it.
  ReaderDrawer(QWidget *host, QString bookId, ReaderDrawerOptions options);
  ~ReaderDrawer() override;

  // The document map; until it is set the drawer is empty.
  void setDocument(const QVariantMap &document);
  [[nodiscard]] bool hasDocument() const { return document_.has_value(); }

  // `_buildDrawer`: the header above the three entries (a new widget each
  // time; empty without a document map).
  [[nodiscard]] QWidget *buildDrawer();
  // The hook a ReaderChrome takes (ReaderChromeOptions::buildStartDrawer).
  [[nodiscard]] std::function<QWidget *()> builder();
  // For readers with a side drawer of their own: fills it and opens it.
  void openIn(SideDrawer *drawer);

  // `_showAboutDialog`: opens the sheet and returns at once.
  void showAboutDialog();
  // `detailTabs`: the tab block for one document record.
  [[nodiscard]] AboutDetailTabs *detailTabs(const QJsonObject &detail) const;
  // The entries' actions (the drawer closes first).
  void shareBook();
  QCoro::Task<> toggleFavorite();

  // The id the sheet asks for.
  [[nodiscard]] QString aboutId() const { return aboutIdFor(bookId_, options_.sampleKey); }
  static QString aboutIdFor(const QString &bookId, bool sample);

  // The tab last chosen, kept while this reader is open.
  [[nodiscard]] int tabIndex() const { return tab_; }
  [[nodiscard]] OverlayHandle *aboutSheet() const { return sheet_; }
  [[nodiscard]] const ReaderDrawerOptions &options() const { return options_; }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  static QCoro::Task<> fetch(QPointer<ReaderDrawer> self, QPointer<AboutBookSheet> sheet, QString id,
                             quint64 opening);
  QWidget *entry(const char *key, const char *icon, std::function<void()> action);

  QPointer<QWidget> host_;
  QString bookId_;
  ReaderDrawerOptions options_;
  std::optional<QVariantMap> document_;
  int tab_ = 0;
  quint64 opening_ = 0;
  QPointer<OverlayHandle> sheet_;
};

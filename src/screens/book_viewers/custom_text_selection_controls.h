#pragma once
// The selection toolbar of the full readers' pages: a search menu (the book,
// the web and, for one word, the thesaurus and the dictionaries), highlight,
// copy with the page's footnotes, share as a quotation card, and a note
// strip. The screen makes one per page it builds and hands it to HtmlViewer.
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QVariantMap>
#include <functional>

class BookDatabase;
class OverlayHandle;
class PageTextView;
class QMenu;
class QWidget;

// A passage for the quotation share card.
struct QuotationCard {
  QString cover;
  QString title;
  QString producer;
  QString publisher;
  QString webId;
  QString quotation;
  QString page;
};

class CustomTextSelectionControls final : public QObject {
  Q_OBJECT
public:
  struct Inputs {
    QVariantMap document;  // the reader's document record
    int pageNumber = 0;    // page number, or chapter index in an EPUB book
    bool countsChapters = false;  // pageNumber is an EPUB chapter index, from 0
    QString pageHtml;      // the HTML the page was drawn from
    QString bookId;
    QString documentId;
    BookDatabase *db = nullptr;  // the open book database
    std::function<void()> onHighlightSaved;
    std::function<void(const QString &)> onSearchInBook;
    std::function<void(const QString &)> onSearchOnline;
    std::function<void(const QString &)> onDictionary;
    std::function<void(const QString &)> onThesaurus;
  };

  explicit CustomTextSelectionControls(Inputs inputs, QObject *parent = nullptr);
  ~CustomTextSelectionControls() override;

  // Shows the toolbar for the selection of `owner`: `textRegion` in window
  // coordinates, `midpoint` relative to it.
  void showToolbar(const QRect &textRegion, const QPoint &midpoint, PageTextView *owner);
  void hideToolbar();
  // The toolbar while it is shown, else null.
  [[nodiscard]] QWidget *toolbar() const;
  [[nodiscard]] const Inputs &inputs() const { return inputs_; }
  // The page as the reader sees it (a chapter counted from 1), as the
  // quotation card shows it.
  [[nodiscard]] QString shownPage() const;

  // What the toolbar fixed when it was last shown: the selected text as the
  // bases count it (a highlight stores it), and as it is drawn (what is
  // copied, shared and looked up).
  [[nodiscard]] QString selectedText() const { return selectedText_; }
  [[nodiscard]] QString shownText() const { return shownText_; }
  [[nodiscard]] int correctedStart() const { return correctedStart_; }
  [[nodiscard]] int correctedEnd() const { return correctedEnd_; }
  [[nodiscard]] bool singleWord() const { return singleWord_; }

  // The toolbar's top-left corner for an anchor, in a window of that size.
  static QPoint toolbarPosition(QPoint anchor, QSize window);
  // The entries of the search menu for the current selection, in order (translation texts).
  [[nodiscard]] QStringList searchEntries() const;

  // The toolbar's actions (its buttons call these).
  void openSearchMenu();
  void openHighlightSheet();
  QCoro::Task<> copyWithFootnotes();
  QCoro::Task<> shareQuotation();
  // The search menu while it is open.
  [[nodiscard]] QMenu *searchMenu() const;

  // Hands a quotation to the share card (DynamicImageGeneratorText unless a
  // test puts another sharer in its place; empty restores it).
  using QuotationSharer = std::function<QCoro::Task<>(QWidget *context, QuotationCard card)>;
  static void setQuotationSharer(QuotationSharer sharer);

private:
  void runSearch(int entry);

  Inputs inputs_;
  QPointer<QWidget> toolbar_;
  QPointer<PageTextView> owner_;
  QPointer<QMenu> menu_;
  QString selectedText_;
  QString shownText_;
  int correctedStart_ = 0;
  int correctedEnd_ = 0;
  bool singleWord_ = true;
};

#pragma once
// The reader's side drawers: a panel that slides in over the screen from its
// start or end side above a dimmed layer, and the search drawer's content
// (field, counts, results with marked snippets) that the readers fill.
#include <QAbstractListModel>
#include <QTextLayout>
#include <QList>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QWidget>
#include <memory>

class QLabel;
class QLineEdit;
class QListView;
class QStackedWidget;
class QToolButton;
class QVariantAnimation;

class SideDrawer final : public QWidget {
  Q_OBJECT
public:
  enum class Side { Start, End };
  // Covers `parent` and follows its size; hidden until opened.
  SideDrawer(Side side, QWidget *parent);
  // Takes the content over (a previous one is deleted).
  void setContent(QWidget *content);
  [[nodiscard]] QWidget *content() const { return content_; }
  [[nodiscard]] QWidget *panel() const { return panel_; }
  void open();
  void close();
  [[nodiscard]] bool isOpen() const { return open_; }
  [[nodiscard]] int panelWidth() const;

Q_SIGNALS:
  void opened();
  void closed();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void paintEvent(QPaintEvent *) override;
  void mousePressEvent(QMouseEvent *e) override;
  void keyPressEvent(QKeyEvent *e) override;
  bool focusNextPrevChild(bool next) override;

private:
  void place();
  Side side_;
  QWidget *panel_;
  QPointer<QWidget> content_;
  // Where the keyboard was before the drawer opened; it goes back there.
  QPointer<QWidget> returnFocus_;
  bool open_ = false;
  double shown_ = 0;  // 0 hidden .. 1 fully in
  QPointer<QVariantAnimation> anim_;
};

// One result row: its title and its snippet as marked HTML.
struct SearchRow {
  QString title;
  QString snippetHtml;
};

// A snippet's text with its marked ranges: only text and the marks survive
// (the snippet comes from book content and is never drawn as live HTML).
struct MarkedSnippet {
  QString text;
  QList<std::pair<int, int>> marks;  // start, end in `text`
  QColor markColor;
};
// Reads marked HTML: text nodes in order; the content of a span whose style
// holds "background-color" is a mark of that colour.
MarkedSnippet markedSnippet(const QString &html);

// What a row draws of a snippet: at most `maxLines` lines of `width`, the
// last one cut with an ellipsis when the text goes on, and the marks on it.
struct DrawnSnippet {
  QString text;
  QList<QTextLayout::FormatRange> marks;
};
DrawnSnippet fitSnippet(const MarkedSnippet &s, const QFont &font, double width, int maxLines);

class SearchResultModel final : public QAbstractListModel {
  Q_OBJECT
public:
  using QAbstractListModel::QAbstractListModel;
  void setRows(QList<SearchRow> rows);
  [[nodiscard]] const QList<SearchRow> &rows() const { return rows_; }
  [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
  [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
  // Read when a row is first drawn.
  [[nodiscard]] const MarkedSnippet &snippet(int row) const;

private:
  QList<SearchRow> rows_;
  mutable std::vector<std::unique_ptr<MarkedSnippet>> parsed_;
};

// Draws a row: the title, then at most two lines of the snippet in the
// reader's font, cut with an ellipsis, and a divider under every row but
// the last.
class SearchResultDelegate final : public QStyledItemDelegate {
  Q_OBJECT
public:
  explicit SearchResultDelegate(QObject *parent = nullptr) : QStyledItemDelegate(parent) {}
  void setSnippetFamily(const QString &logical) { family_ = logical; }
  void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
  [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
  QString family_ = QStringLiteral("sans");
};

class SearchDrawer final : public QWidget {
  Q_OBJECT
public:
  // `label` is the field's label text.
  explicit SearchDrawer(const QString &label, QWidget *parent = nullptr);
  [[nodiscard]] QLineEdit *field() const { return field_; }
  [[nodiscard]] QToolButton *searchButton() const { return search_; }
  [[nodiscard]] QListView *resultList() const { return list_; }
  [[nodiscard]] SearchResultModel *model() const { return model_; }
  [[nodiscard]] QLabel *hitCountLabel() const { return hits_; }
  [[nodiscard]] QLabel *pageCountLabel() const { return pages_; }
  [[nodiscard]] QLabel *emptyLabel() const { return empty_; }

  void setResults(QList<SearchRow> rows, int hitCount, int pageCount);
  // A search has ended, however it was started: an empty list now says that
  // nothing was found. Before any search, and once the field is emptied or
  // closed, it says nothing.
  void setSearched(bool searched);
  // The reader's font family for the snippets.
  void setSnippetFamily(const QString &logical);
  // Clicks the close icon inside the field.
  void clickClose();

Q_SIGNALS:
  // Enter in the field, with the submitted text.
  void submitted(const QString &text);
  // The search icon button, with the field's text.
  void searchClicked(const QString &text);
  // The field became empty while typing.
  void fieldEmptied();
  void closeClicked();
  void resultClicked(int row);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  QLineEdit *field_;
  QToolButton *search_;
  QLabel *hits_;
  QLabel *pages_;
  QStackedWidget *body_;
  QLabel *empty_;
  QListView *list_;
  SearchResultModel *model_;
  SearchResultDelegate *delegate_;
  bool asked_ = false;  // a search was asked for since the field was last cleared
};

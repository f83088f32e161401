#pragma once
// The quick search panel the shell lays over its pages: a search field,
// a one-second pause in typing asks the service for up to six documents,
// publishers, producers and authors, and a hit or a show-more link opens
// its page. A dialog shows the desktop form, a bottom sheet the mobile one;
// the form follows the width the dialog or sheet offers.
#include "screens/main_view/search_view_items.h"
#include "widgets/responsive.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <chrono>
#include <functional>
#include <memory>

#include <QLineEdit>
#include <QStackedWidget>
class OverlayHandle;
class QScrollArea;

// The debounce's one-shot timer; tests drive a hand-made one instead.
class DebounceTimer {
public:
  virtual ~DebounceTimer() = default;
  virtual void start(std::chrono::milliseconds delay, std::function<void()> fire) = 0;
  virtual void stop() = 0;
  [[nodiscard]] virtual bool isActive() const = 0;
};

class SearchView final : public QWidget {
  Q_OBJECT
public:
  using Kind = searchhits::Kind;
  static constexpr std::chrono::milliseconds debounceDelay{1000};
  static constexpr int kindCount = 4;

  explicit SearchView(const QString &initialText, QWidget *parent = nullptr,
                      std::unique_ptr<DebounceTimer> timer = nullptr);
  ~SearchView() override;

  const QString initialText;

  // What the panel holds now.
  [[nodiscard]] QString text() const { return text_; }
  [[nodiscard]] QString lastWord() const { return lastWord_; }
  [[nodiscard]] bool isLoading() const { return isLoading_; }
  [[nodiscard]] bool isClosed() const { return closed_; }
  [[nodiscard]] const QJsonArray &hits(Kind kind) const { return hits_[index(kind)]; }
  [[nodiscard]] qint64 total(Kind kind) const { return totals_[index(kind)]; }
  [[nodiscard]] Responsive::Form form() const { return form_; }
  [[nodiscard]] int currentTab() const { return tabController_; }
  void setCurrentTab(int tab);
  [[nodiscard]] QLineEdit *field() const { return field_; }
  // The hits and links of the form on screen, in keyboard order.
  [[nodiscard]] QList<SearchTile *> focusables() const;

  // Closes the dialog or sheet that holds the panel (or only the panel
  // when none does); later replies, timers and pictures touch nothing.
  void closePanel();

  // The page a hit opens, or nullopt when it has no usable "web_id".
  [[nodiscard]] static std::optional<QString> hitPath(Kind kind, const QJsonObject &hit, bool desktop);
  // The full list of a kind for a word.
  [[nodiscard]] static QString showMorePath(Kind kind, const QString &word);

Q_SIGNALS:
  // A search ended and the form shows its outcome.
  void searchEnded();
  // The panel closed.
  void closed();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void showEvent(QShowEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void changeEvent(QEvent *event) override;

private:
  static constexpr int index(Kind kind) { return static_cast<int>(kind); }

  QCoro::Task<void> search_(QString word);
  void onSearchChanged_();
  void submit_();
  void setText_(const QString &text);
  void applyReply_(const QJsonObject &data);
  void open_(const std::optional<QString> &path);
  // A tap on `tile` opens the page of its hit.
  void openOnTap_(SearchTile *tile, Kind kind, const QJsonObject &hit, bool desktop);

  // Form choice and drawing.
  [[nodiscard]] int offeredWidth_() const;
  void chooseForm_();
  void redraw_();
  void focusField_();
  static void scrollIntoView_(QScrollArea *scroll, QWidget *tile);
  void watch_(QWidget *w);
  QLineEdit *makeField_(bool desktop);
  QWidget *desktopWidget_();
  QWidget *mobileWidget_();
  void fillDesktopPage_();
  void fillMobileSections_();
  QWidget *bookListMaker_(const QJsonArray &list, Kind kind);
  SearchTile *bookItem_(const QJsonObject &hit);
  SearchTile *publisherItem_(const QJsonObject &hit);
  SearchTile *writerItem_(const QJsonObject &hit, Kind kind);
  QWidget *mobileSection_(Kind kind);
  SearchTile *showMoreLink_(Kind kind, bool desktop);

  // The panel's state.
  int tabController_ = 0;
  QString text_;
  std::unique_ptr<DebounceTimer> debounce_;
  QString lastWord_;
  std::array<QJsonArray, kindCount> hits_;
  std::array<qint64, kindCount> totals_{};
  bool isLoading_ = true;
  bool isRtl_ = true;

  // Newest search wins: replies of earlier ones are dropped.
  quint64 searchSerial_ = 0;
  bool closed_ = false;
  QPointer<OverlayHandle> handle_;

  // The form on screen.
  Responsive::Form form_ = Responsive::Form::None;
  QPointer<QWidget> formRoot_;
  QPointer<QLineEdit> field_;
  QPointer<SearchTabStrip> tabs_;
  QPointer<QWidget> page_;
  QPointer<QStackedWidget> mobileStack_;
  QPointer<QWidget> sections_;
  QList<QPointer<SearchTile>> tiles_;
  QPointer<QWidget> watchedWindow_;
};

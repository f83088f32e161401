#pragma once
// The about-the-book sheet of the readers: the loading view while the
// document is fetched, "Error" when it cannot be had, else the detail view
// (cover, title, contributor links, facts, and the "about" and "roster"
// tabs). Everything the service sends is drawn as plain text, but the
// description, which goes through the inert HTML view.
#include <QJsonObject>
#include <QString>
#include <QWidget>
#include <optional>

class QLabel;
class QStackedWidget;

// How the readers' copies of the sheet differ.
struct AboutSheetLook {
  enum class AboutTab { Html, PlainText, PlainBold };
  int topHeight = 230;            // cover and details
  double tabHeaderWidth = 0.5;    // share of the sheet's width
  AboutTab about = AboutTab::Html;
  bool rosterBold = false;
};

namespace about_book {
// The in-app path of a contributor page: the web id as one encoded segment
// after `prefix` ("/authors/"); nothing for a missing web id, "." or "..",
// or a path the catalogue routes do not allow.
[[nodiscard]] std::optional<QString> contributorPath(const QString &prefix, const QString &webId);
// Pushes the contributor page above the reader, the web id also as the
// push's argument. False when the web id gives no path.
bool openContributor(const QString &prefix, const QString &webId);
}  // namespace about_book

// The tab block of the readers' `detailTabs`: a folder-tab header with "about" and
// "roster" above a box holding the chosen one.
class AboutDetailTabs final : public QWidget {
  Q_OBJECT
public:
  AboutDetailTabs(const QJsonObject &detail, const AboutSheetLook &look, int chosen, QWidget *parent = nullptr);
  [[nodiscard]] int currentIndex() const { return index_; }
  void setCurrentIndex(int index);
  [[nodiscard]] QWidget *tabButton(int index) const;
  [[nodiscard]] QWidget *page(int index) const;
  // The text a tab shows.
  [[nodiscard]] QString pageText(int index) const;

Q_SIGNALS:
  void currentChanged(int index);

protected:
  void resizeEvent(QResizeEvent *event) override;
  void paintEvent(QPaintEvent *event) override;

private:
  void placeHeader();
  void restyle();

  AboutSheetLook look_;
  int index_ = 0;
  QWidget *header_;
  QWidget *tabs_[2];
  QLabel *tabLabels_[2];
  QStackedWidget *stack_;
};

// The whole sheet's content, 70 % of the window's height.
class AboutBookSheet final : public QWidget {
  Q_OBJECT
public:
  enum class Shown { Loading, Error, Detail };
  AboutBookSheet(AboutSheetLook look, int chosenTab, QWidget *parent = nullptr);

  void showLoading();
  void showError();
  void showDetail(const QJsonObject &detail);
  [[nodiscard]] Shown shown() const { return shown_; }
  [[nodiscard]] AboutDetailTabs *tabs() const { return tabs_; }
  // Texts of the plain labels of the detail view, in layout order (tests).
  [[nodiscard]] QStringList texts() const;

  // As tall as the window: the overlay holds it to its share.
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] bool hasHeightForWidth() const override { return false; }

Q_SIGNALS:
  void tabChosen(int index);

private:
  QWidget *buildDetail(const QJsonObject &detail);

  AboutSheetLook look_;
  int chosenTab_;
  Shown shown_ = Shown::Loading;
  QStackedWidget *stack_;
  QWidget *detail_ = nullptr;
  AboutDetailTabs *tabs_ = nullptr;
};

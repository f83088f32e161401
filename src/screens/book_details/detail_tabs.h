#pragma once
// The description tabs: introduction, specifications and comments on the
// desktop and tablet (three tabs), plus contents and summary on the mobile
// (five). Only a tap on a title changes the tab; the page keeps the chosen
// index, so it survives the page being drawn again. A tab's page is made
// when it is first chosen.
#include <QJsonObject>
#include <QPointer>
#include <QWidget>
#include <functional>

class DocumentDetailScreenState;
class QStackedWidget;

class DetailTabs final : public QWidget {
  Q_OBJECT
public:
  DetailTabs(DocumentDetailScreenState *page, const QJsonObject &doc, bool mobile, QWidget *parent = nullptr);

  [[nodiscard]] int count() const;
  [[nodiscard]] int currentIndex() const;
  // What a tap on the n-th title does.
  void select(int index);
  [[nodiscard]] QWidget *tabBar() const { return bar_; }
  // The page of a tab, made now if it was not yet.
  [[nodiscard]] QWidget *page(int index);

  // The list of a document's bibliographic details.
  static QWidget *detailTabWidget(const QJsonObject &doc, bool rtl, QWidget *parent = nullptr);
  // An HTML text of the document, or the "not registered" text when
  // `fallback` is set and the text is missing or blank.
  static QWidget *htmlPage(const QJsonObject &doc, const QString &key, bool fallback, bool fitToContent = false,
                           int maxHeight = 0, QWidget *parent = nullptr);

private:
  using PageBuilder = std::function<QWidget *(QWidget *parent)>;
  // Makes the page of a tab in place of its stand-in, once.
  void make(int index);
  QPointer<DocumentDetailScreenState> page_;
  QList<PageBuilder> builders_;  // of the pages not yet made
  bool mobile_;
  QWidget *bar_ = nullptr;
  QStackedWidget *stack_ = nullptr;
};

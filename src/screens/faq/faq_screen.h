#pragma once
// The questions and answers: the service's flat list of entries turned into
// topics (a grid of cards) and their questions (an accordion whose sections
// open on the answers). The data belong to the application-wide holder; the
// mode and the chosen topic to the page.
#include "screens/faq/cubit/faq_cubit.h"

#include <QJsonArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QStackedLayout;
class Accordion;

struct FAQItem {
  int id = 0;
  QString title;
  int parent = 0;
  QString description;
  QList<FAQItem> children;
};

class FAQScreen final : public QWidget {
  Q_OBJECT
public:
  // `cubit`: the application-wide holder; asked to load again when its last
  // load failed or was made in another language than the stored one.
  explicit FAQScreen(FAQCubit *cubit, QWidget *parent = nullptr);

  // The top-level entries (parent 0) with their children, in the order each
  // id first appeared; a later record with the same id replaces the earlier
  // one. A child of a child is attached to it but never shown; records
  // whose "id" or "parent" is no integer are skipped.
  [[nodiscard]] static QList<FAQItem> buildHierarchy(const QJsonArray &list);

  QWidget *faqList(const QList<FAQItem> &items);
  QWidget *faqItem(const QString &title, const QString &description, const FAQItem &item);
  QWidget *detailWidget();

  [[nodiscard]] bool isDetail() const { return detail_; }
  [[nodiscard]] const QString &headerTitle() const { return headerTitle_; }
  [[nodiscard]] QWidget *body() const { return body_; }
  // Enters detail mode for a topic, or leaves it.
  void openTopic(const FAQItem &item);
  void closeTopic();

private:
  void render();
  QWidget *successView(const QJsonArray &list);

  QPointer<FAQCubit> cubit_;
  QStackedLayout *stack_ = nullptr;
  QPointer<QWidget> body_;
  bool detail_ = false;
  QString headerTitle_;
  FAQItem topic_;
};

#pragma once
// The document page: one document of the catalogue with its breadcrumb,
// bibliographic card, purchase card, description tabs (with the comments),
// video, contents and summary, and related books, laid out for the desktop,
// tablet or mobile width. The cards read the page's shared fields: the
// favourite and cart lists, the chosen tabs and the reading direction.
#include "screens/book_details/cubit/document_detail_cubit.h"
#include "screens/book_details/document_page_state.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QWidget>

class QStackedLayout;
class Responsive;

class DocumentDetailsScreen final : public QWidget {
  Q_OBJECT
public:
  // `id`: the web id of the route, sent to the service as it is.
  explicit DocumentDetailsScreen(QString id, QWidget *parent = nullptr);
  ~DocumentDetailsScreen() override;

  [[nodiscard]] const QString &id() const { return id_; }
  [[nodiscard]] DocumentDetailCubit *cubit() const { return cubit_; }
  // The view of the current state; "state" names it.
  [[nodiscard]] QWidget *body() const { return body_; }
  // The success view's layout switch; null in the other states.
  [[nodiscard]] Responsive *responsive() const;

  // The record's "id" with one leading "00" removed.
  [[nodiscard]] static QString removeLeadingZeros(const QString &text) {
    return DocumentDetailScreenState::removeLeadingZeros(text);
  }
  // The book key: the text of "web_id" before its first "-", trimmed.
  [[nodiscard]] static QString bookKey(const QJsonObject &doc) { return DocumentDetailScreenState::bookKey(doc); }

  // The fields the cards share.
  [[nodiscard]] DocumentDetailScreenState *state() const { return state_; }
  // Reload the shared lists (started by the page when it opens).
  QCoro::Task<void> getFavorites();
  QCoro::Task<void> getCart();

  // Builders of the cards, each for the document map, made inside `parent`.
  QWidget *breadcrumbWidget(const QJsonObject &doc, QWidget *parent = nullptr);
  QWidget *detailWidget(const QJsonObject &doc, QWidget *parent = nullptr);
  QWidget *detailWidgetMobile(const QJsonObject &doc, QWidget *parent = nullptr);
  QWidget *purchaseWidget(const QJsonObject &doc, QWidget *parent = nullptr);
  QWidget *purchaseWidgetMobile(const QJsonObject &doc, QWidget *parent = nullptr);
  QWidget *detailTabs(const QJsonObject &doc, QWidget *parent = nullptr);
  QWidget *detailTabsMobile(const QJsonObject &doc, QWidget *parent = nullptr);
  // The publisher's other documents: `document` itself is left out.
  QWidget *relatedWidget(const QString &publisherId, const QJsonObject &document, QWidget *parent = nullptr);
  QWidget *contentsWidget(const QJsonObject &doc, QWidget *parent = nullptr);

protected:
  void changeEvent(QEvent *event) override;

private:
  void render(const DocumentDetailState &state);
  QWidget *successView(const QJsonObject &doc);
  QWidget *desktopWidget(const QJsonObject &doc, QWidget *parent);
  QWidget *tabletWidget(const QJsonObject &doc, QWidget *parent);
  QWidget *mobileWidget(const QJsonObject &doc, QWidget *parent);

  QString id_;
  DocumentDetailScreenState *state_;
  DocumentDetailCubit *cubit_;
  QStackedLayout *stack_ = nullptr;
  QPointer<QWidget> body_;
};

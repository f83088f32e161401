#pragma once
// The news page: the store's blog posts under a header picture, each post
// opening on the public site in the system browser; beside the list, on
// desktop and tablet widths, a box that subscribes an e-mail address to the
// blog's newsletter. The page owns its holder, so every visit loads afresh.
#include "screens/news/cubit/news_cubit.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>
#include <optional>


class QStackedLayout;
class Responsive;

class NewsScreen final : public QWidget {
  Q_OBJECT
public:
  explicit NewsScreen(QWidget *parent = nullptr);

  [[nodiscard]] NewsCubit *cubit() const { return cubit_; }
  // The view of the current state; its "state" property names it.
  [[nodiscard]] QWidget *body() const { return body_; }
  [[nodiscard]] Responsive *responsive() const;

  QWidget *listWidget(const QJsonArray &list);
  QWidget *listItems(const QJsonObject &item);
  QWidget *sideWidget();

  // Subscribes the address typed in the field: trimmed, and only when it
  // looks like an e-mail address (otherwise an error notice and nothing is
  // sent). Returns at once while a subscription is under way.
  QCoro::Task<void> onBlogSubmit(QString email);
  [[nodiscard]] bool isSubmitting() const { return isSubmitting_; }
  // The e-mail field of the newsletter box on screen; null on mobile widths.
  [[nodiscard]] QLineEdit *emailField() const { return email_; }
  // The field's text; it outlives a change of layout.
  [[nodiscard]] const QString &emailText() const { return emailText_; }

  // Whether a text is a plausible e-mail address: one "@" with text before
  // it, a domain holding a dot, no blanks, at most 254 characters.
  [[nodiscard]] static bool isPlausibleEmail(const QString &text);
  // The public address of a post: the site address, "/blog/" and the post's
  // "web_id" as one segment; none for an id that names no post.
  [[nodiscard]] static std::optional<QString> postAddress(const QString &webId);
  // Opens a post in the system browser when the link policy allows its
  // address; otherwise a console line. True when it was handed on.
  static bool openPost(const QString &webId);

private:
  void render(const NewsState &state);
  QWidget *desktopWidget_(const QJsonArray &list);
  QWidget *mobileWidget_(const QJsonArray &list);
  void refreshSubmit();

  NewsCubit *cubit_;
  QStackedLayout *stack_ = nullptr;
  QPointer<QWidget> body_;
  QPointer<QLineEdit> email_;
  QString emailText_;
  QPointer<QWidget> submitButton_;
  QPointer<QWidget> spinner_;
  bool isSubmitting_ = false;
};

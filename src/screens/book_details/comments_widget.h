#pragma once
// The comments tab: a form to rate the document and write a comment, and
// beside it the document's published comments. A sent comment shows only
// after the service approves it, so the list is not reloaded.
#include <QJsonArray>
#include <QJsonObject>
#include <QWidget>

class QPlainTextEdit;
class StarRating;

class CommentsWidget final : public QWidget {
  Q_OBJECT
public:
  // `comments`: the document's "comments" block; `data`: the document.
  CommentsWidget(const QJsonObject &comments, const QJsonObject &data, QWidget *parent = nullptr);

  [[nodiscard]] double rating() const { return rating_; }
  [[nodiscard]] QPlainTextEdit *commentField() const { return commentController_; }
  [[nodiscard]] StarRating *stars() const { return stars_; }
  // What a tap on the send button does; false when nothing was sent.
  bool send();
  // "1.0" to "5.0".
  static QString rateText(double rating);

  static constexpr int formWidth = 320;

protected:
  void resizeEvent(QResizeEvent *event) override;

private:
  void arrange();
  QJsonObject data_;
  QPlainTextEdit *commentController_ = nullptr;
  StarRating *stars_ = nullptr;
  double rating_ = 3.0;
  QWidget *form_ = nullptr;
  QWidget *rule_ = nullptr;
  QWidget *list_ = nullptr;
  bool stacked_ = false;
};

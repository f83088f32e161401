#pragma once
// The published comments of a document in a sideways list, one card each,
// with the administrator's answer where there is one.
#include <QJsonArray>
#include <QScrollArea>

class CommentCarouselWidget final : public QScrollArea {
  Q_OBJECT
public:
  explicit CommentCarouselWidget(const QJsonArray &data, QWidget *parent = nullptr);
  [[nodiscard]] int cardCount() const { return cards_; }

  static constexpr int cardWidth = 320;

private:
  static QWidget *commentItem(const QJsonObject &record, QWidget *parent);
  int cards_ = 0;
};

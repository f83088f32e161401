#pragma once
// The contributor page's carousel: a header row ("books of" and the name, a
// rule, the show-more link to every document of the contributor) over a
// carousel of document cards that does not wrap, 7, 5 or 3 in view. More
// documents join at its end without moving it.
#include <QJsonArray>
#include <QJsonObject>
#include <QWidget>

class Carousel;

class StaffItemBuilderWidget final : public QWidget {
  Q_OBJECT
public:
  // `staff`: the kind as the page's path holds it ("author", "publishers"...).
  StaffItemBuilderWidget(const QJsonArray &documents, const QJsonObject &staffData, const QString &staff,
                         quint64 generation = 0, QWidget *parent = nullptr);

  void setDocuments(const QJsonArray &documents, quint64 generation);
  [[nodiscard]] const QJsonArray &documents() const { return documents_; }
  [[nodiscard]] Carousel *carousel() const { return carousel_; }
  [[nodiscard]] QString titleText() const { return title_; }
  // Where the show-more link leads.
  [[nodiscard]] QString showMorePath() const { return showMore_; }
  [[nodiscard]] int perView() const { return perView_; }
  // Within half a view of the carousel's end, or not filling it.
  [[nodiscard]] bool isNearEnd() const;

  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;

Q_SIGNALS:
  void nearEnd();

protected:
  void resizeEvent(QResizeEvent *event) override;

private:
  void followWindow();
  void layoutChildren();
  void check();

  QJsonArray documents_;
  QString title_;
  QString showMore_;
  QWidget *header_ = nullptr;
  Carousel *carousel_ = nullptr;
  int perView_ = 0;
  quint64 generation_ = 0;
};

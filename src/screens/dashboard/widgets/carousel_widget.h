#pragma once
// The titled document carousel: a header row (title, rule, show-more link)
// over a carousel of document cards, as many per view as the width allows.
// The home page shows one per document section; the document page shows the
// related books with it.
#include <QColor>
#include <QJsonArray>
#include <QJsonObject>
#include <QVariantMap>
#include <QWidget>
#include <optional>

class Carousel;
class HoverText;

class CarouselWidget final : public QWidget {
  Q_OBJECT
public:
  // `section`: a map with "meta" and "data" (the items); `favorites`: the
  // favourite document ids; `title`: shown when "meta" has no title.
  CarouselWidget(const QJsonObject &section, const QJsonArray &favorites, const QString &title = {},
                 QWidget *parent = nullptr);

  // Cards per view for a width: 7 above 1200, 5 above 800, else 3.
  [[nodiscard]] static int itemsPerView(double width);
  // Heights by the window's: the whole view (without its margins) and the carousel.
  [[nodiscard]] static int viewHeight(int windowHeight);
  [[nodiscard]] static int carouselHeight(int windowHeight);
  static constexpr int headerHeight = 45;
  static constexpr double verticalMargin = 7.5;

  struct Link {
    QString path;
    QVariantMap args;
  };
  // Where the show-more link leads; nullopt when the section names nothing
  // (no type and no publisher on its first item).
  [[nodiscard]] static std::optional<Link> showMoreRoute(const QJsonObject &section);
  // "meta" "title" when it has one, else `title`, else empty.
  [[nodiscard]] static QString titleFor(const QJsonObject &section, const QString &title);

  [[nodiscard]] QString titleText() const { return title_; }
  [[nodiscard]] Carousel *carousel() const { return carousel_; }
  [[nodiscard]] QWidget *showMoreLink() const;
  [[nodiscard]] int itemCount() const { return static_cast<int>(items_.size()); }

  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;

protected:
  void resizeEvent(QResizeEvent *event) override;

private:
  void followWindow();
  void layoutChildren();

  QJsonObject section_;
  QJsonArray items_;
  QJsonArray favorites_;
  QString title_;
  QWidget *header_ = nullptr;
  Carousel *carousel_ = nullptr;
  int perView_ = 0;
};

// The show-more link of a carousel's header: the text of "show_more" and a
// forward arrow in the brand colour; a tap pushes the link's path.
class ShowMoreLink final : public QWidget {
  Q_OBJECT
public:
  explicit ShowMoreLink(std::optional<CarouselWidget::Link> link, QWidget *parent = nullptr);
  [[nodiscard]] const std::optional<CarouselWidget::Link> &link() const { return link_; }

protected:
  void paintEvent(QPaintEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;

private:
  std::optional<CarouselWidget::Link> link_;
  QString text_;
  bool pressed_ = false;
};

// A carousel's header row: the title at the reading start (size 24, bold),
// the link at the end and a hairline rule between them.
class SectionHeader final : public QWidget {
  Q_OBJECT
public:
  SectionHeader(const QString &title, QWidget *link, QWidget *parent, const QColor &titleColor = QColor(0xFF009883));
  [[nodiscard]] QString title() const { return title_; }

protected:
  void resizeEvent(QResizeEvent *event) override;
  void paintEvent(QPaintEvent *event) override;

private:
  QString title_;
  QWidget *link_;
  QColor titleColor_;
};

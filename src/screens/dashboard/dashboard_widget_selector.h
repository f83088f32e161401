#pragma once
// Which view a home section gets, and the wide home body: the publisher
// strip, then every section's view in order, one below the other, in a
// vertically scrolling area with a brand-coloured scroll bar.
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QScrollArea>

class QVBoxLayout;

class DashboardWidgetSelector final : public QScrollArea {
  Q_OBJECT
public:
  DashboardWidgetSelector(const QJsonArray &sections, const QJsonArray &publishers, const QJsonArray &favorites,
                          QWidget *parent = nullptr);

  // The view of a section, by its "meta" "type" compared as exact text.
  enum class View { None, Slider, Carousel, Banner };
  [[nodiscard]] static View viewFor(const QJsonValue &section);
  // The view itself; null for a section that gets none.
  [[nodiscard]] static QWidget *buildView(const QJsonValue &section, const QJsonArray &favorites);

  // The order of the narrow home body: section indexes, with the publisher
  // strip (publisherStrip) second, once a further section follows the first
  // one that gave a view.
  static constexpr int publisherStrip = -1;
  [[nodiscard]] static QList<int> narrowOrder(const QJsonArray &sections);

  // The scroll bar look shared with the narrow body.
  [[nodiscard]] static QString scrollBarStyle();

  // The element views, in order (the strip first).
  [[nodiscard]] QList<QWidget *> elements() const;

private:
  QWidget *content_ = nullptr;
  QVBoxLayout *column_ = nullptr;
};

/*
 * Maps a home section to its view by the text of its meta type and builds the wide home body.
 * viewFor decides the kind, buildView creates the widget, and narrowOrder computes the section
 * order that the narrow body uses. The constructor lays out the publisher strip and then each
 * section's view in a resizable, vertically scrolling column. elements reads the views back from
 * that column.
 */
#include "screens/dashboard/dashboard_widget_selector.h"

#include "core/json.h"
#include "screens/dashboard/widgets/banner_widget.h"
#include "screens/dashboard/widgets/carousel_widget.h"
#include "screens/dashboard/widgets/publishers_widget.h"
#include "screens/dashboard/widgets/slider_widget.h"

#include <QScrollBar>
#include <QVBoxLayout>

DashboardWidgetSelector::View DashboardWidgetSelector::viewFor(const QJsonValue &section) {
  // A section that is not an object, or lacks meta or a type, yields a value that is not text and
  // so gets no view.
  const QJsonValue type = json::object(json::object(section), QStringLiteral("meta")).value(QStringLiteral("type"));
  if (!type.isString()) return View::None;
  const QString t = type.toString();
  if (t == QLatin1String("slider")) return View::Slider;
  // Four types share the carousel view.
  if (t == QLatin1String("group") || t == QLatin1String("category") || t == QLatin1String("publisher") ||
      t == QLatin1String("all"))
    return View::Carousel;
  if (t == QLatin1String("banner")) return View::Banner;
  return View::None;
}

QWidget *DashboardWidgetSelector::buildView(const QJsonValue &section, const QJsonArray &favorites) {
  const QJsonObject s = json::object(section);
  switch (viewFor(section)) {
  case View::Slider:
    return new SliderWidget(s);
  case View::Carousel:
    return new CarouselWidget(s, favorites);
  case View::Banner:
    return new BannerWidget(s);
  case View::None:
    break;
  }
  return nullptr;
}

// Example: types slider, unknown, group, banner give 0, -1, 2, 3; a lone slider gives 0 with no
// strip, and unknown then slider give only 1.
QList<int> DashboardWidgetSelector::narrowOrder(const QJsonArray &sections) {
  QList<int> order;
  for (int i = 0; i < sections.size(); ++i) {
    // Before each section: with exactly one view in the column, the strip
    // joins it, so it stands second.
    if (order.size() == 1) order << publisherStrip;
    // A section without a view is skipped but still counts as a following section, so slider then
    // unknown gives 0, -1.
    if (viewFor(sections.at(i)) != View::None) order << i;
  }
  return order;
}

QString DashboardWidgetSelector::scrollBarStyle() {
  return QStringLiteral(
      "QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }"
      "QScrollBar::handle:vertical { background: #009883; border-radius: 3px; min-height: 40px; }"
      "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
      "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }");
}

DashboardWidgetSelector::DashboardWidgetSelector(const QJsonArray &sections, const QJsonArray &publishers,
                                                 const QJsonArray &favorites, QWidget *parent)
    : QScrollArea(parent) {
  setObjectName(QStringLiteral("dashboardWidgetSelector"));
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  verticalScrollBar()->setStyleSheet(scrollBarStyle());
  viewport()->setAutoFillBackground(false);
  content_ = new QWidget;
  content_->setObjectName(QStringLiteral("dashboardContent"));
  content_->setAutoFillBackground(false);
  column_ = new QVBoxLayout(content_);
  // 16 of padding at the left and the right of the body.
  column_->setContentsMargins(16, 0, 16, 0);
  column_->setSpacing(0);
  // The strip is always first here, whatever the sections hold.
  column_->addWidget(new PublisherWidget(publishers, content_));
  for (const QJsonValue &section : sections)
    if (QWidget *view = buildView(section, favorites)) column_->addWidget(view);
  column_->addStretch(1);
  setWidget(content_);
}

QList<QWidget *> DashboardWidgetSelector::elements() const {
  QList<QWidget *> out;
  for (int i = 0; i < column_->count(); ++i)
    if (QWidget *w = column_->itemAt(i)->widget()) out << w;
  return out;
}

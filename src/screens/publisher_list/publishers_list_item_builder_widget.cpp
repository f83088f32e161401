/*
 * Reuses the contributor grid unchanged, with the publishers' route prefix for each card's link.
 */
#include "screens/publisher_list/publishers_list_item_builder_widget.h"

PublishersListItemBuilderWidget::PublishersListItemBuilderWidget(const QJsonArray &data, quint64 generation, QWidget *parent)
    : ContributorGrid(data, generation, QStringLiteral("/publishers/"), parent) {
  setObjectName(QStringLiteral("publishersListItemBuilder"));
}

/*
 * Specializes the contributor grid for producers, so each card links under "/producers/", and
 * names the widget.
 */
#include "screens/producers_list/producers_list_item_builder_widget.h"

ProducersListItemBuilderWidget::ProducersListItemBuilderWidget(const QJsonArray &data, quint64 generation, QWidget *parent)
    : ContributorGrid(data, generation, QStringLiteral("/producers/"), parent) {
  setObjectName(QStringLiteral("producersListItemBuilder"));
}

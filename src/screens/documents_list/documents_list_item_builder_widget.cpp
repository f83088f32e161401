/*
 * The grid uses the default card style and the sixFourTwo column rule with cells of ratio 0.55.
 */
#include "screens/documents_list/documents_list_item_builder_widget.h"

GridCardStyle DocumentsListItemBuilderWidget::cardStyle() { return GridCardStyle{}; }

DocumentsListItemBuilderWidget::DocumentsListItemBuilderWidget(const QJsonArray &data, quint64 generation, QWidget *parent)
    : DocumentGrid(data, generation, cardStyle(), Layout{&PagedGrid::sixFourTwo, 0.55}, parent) {
  setObjectName(QStringLiteral("documentsListItemBuilder"));
}

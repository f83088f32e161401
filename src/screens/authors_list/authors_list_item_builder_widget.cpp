/*
 * The author grid: a ContributorGrid given the "/authors/" path and its own object name.
 */
#include "screens/authors_list/authors_list_item_builder_widget.h"

AuthorsListItemBuilderWidget::AuthorsListItemBuilderWidget(const QJsonArray &data, quint64 generation, QWidget *parent)
    : ContributorGrid(data, generation, QStringLiteral("/authors/"), parent) {
  setObjectName(QStringLiteral("authorsListItemBuilder"));
}

/*
 * Wires the publisher directory into the shared search list screen: the holder is the given one or
 * the application's, and the two grid hooks make the publisher grid or refresh it with new data.
 */
#include "screens/publisher_list/publishers_list_screen.h"

#include "core/app_scope.h"
#include "screens/publisher_list/cubit/publishers_list_cubit.h"
#include "screens/publisher_list/publishers_list_item_builder_widget.h"

PublishersListScreen::PublishersListScreen(const QString &params, PublishersListCubit *cubit, QWidget *parent)
    : SearchListScreen(params, parent) {
  setObjectName(QStringLiteral("publishersListScreen"));
  if (!cubit) cubit = AppScope::instance().get<PublishersListCubit>();
  // With no holder from either source nothing is attached and no load starts.
  if (cubit) attachSearchList<PublishersListTag>(this, cubit, [this](Holder h) { start(std::move(h)); });
}

PagedGrid *PublishersListScreen::makeGrid(const QJsonArray &data, quint64 generation) {
  return new PublishersListItemBuilderWidget(data, generation);
}

void PublishersListScreen::updateGrid(PagedGrid *grid, const QJsonArray &data, quint64 generation) {
  // A grid of any other type is left as it is.
  if (auto *g = qobject_cast<PublishersListItemBuilderWidget *>(grid)) g->setData(data, generation);
}

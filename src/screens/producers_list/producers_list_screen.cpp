/*
 * Producer directory screen: it attaches a holder to the shared search list and builds or refills
 * the producer grid as pages arrive.
 */
#include "screens/producers_list/producers_list_screen.h"

#include "core/app_scope.h"
#include "screens/producers_list/cubit/producers_list_cubit.h"
#include "screens/producers_list/producers_list_item_builder_widget.h"

ProducersListScreen::ProducersListScreen(const QString &params, ProducersListCubit *cubit, QWidget *parent)
    : SearchListScreen(params, parent) {
  setObjectName(QStringLiteral("producersListScreen"));
  // Without a given holder the application's is used; if none is registered either, nothing is
  // attached here.
  if (!cubit) cubit = AppScope::instance().get<ProducersListCubit>();
  if (cubit) attachSearchList<ProducersListTag>(this, cubit, [this](Holder h) { start(std::move(h)); });
}

PagedGrid *ProducersListScreen::makeGrid(const QJsonArray &data, quint64 generation) {
  return new ProducersListItemBuilderWidget(data, generation);
}

void ProducersListScreen::updateGrid(PagedGrid *grid, const QJsonArray &data, quint64 generation) {
  // A grid of any other type is left as it is.
  if (auto *g = qobject_cast<ProducersListItemBuilderWidget *>(grid)) g->setData(data, generation);
}

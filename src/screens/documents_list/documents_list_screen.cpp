/*
 * Connects the document list screen to its DocumentsListCubit and supplies the grid it shows and
 * refreshes.
 */
#include "screens/documents_list/documents_list_screen.h"

#include "core/app_scope.h"
#include "screens/documents_list/cubit/documents_list_cubit.h"
#include "screens/documents_list/documents_list_item_builder_widget.h"

DocumentsListScreen::DocumentsListScreen(const QString &params, DocumentsListCubit *cubit, QWidget *parent)
    : SearchListScreen(params, parent) {
  setObjectName(QStringLiteral("documentsListScreen"));
  // With no holder given, the application-wide one is used; if that is missing too, nothing is
  // attached.
  if (!cubit) cubit = AppScope::instance().get<DocumentsListCubit>();
  if (cubit) attachSearchList<DocumentsListTag>(this, cubit, [this](Holder h) { start(std::move(h)); });
}

PagedGrid *DocumentsListScreen::makeGrid(const QJsonArray &data, quint64 generation) {
  return new DocumentsListItemBuilderWidget(data, generation);
}

void DocumentsListScreen::updateGrid(PagedGrid *grid, const QJsonArray &data, quint64 generation) {
  // A grid of any other type is left as it is.
  if (auto *g = qobject_cast<DocumentsListItemBuilderWidget *>(grid)) g->setData(data, generation);
}

#include "screens/dashboard/handler_screen.h"

#include "core/router.h"
#include "widgets/loading_widget.h"

#include <QTimer>
#include <QVBoxLayout>

HandlerScreen::HandlerScreen(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("handlerScreen"));
  auto *col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->addWidget(new LoadingWidget(this), 0, Qt::AlignCenter);
  // Tied to this page: a handler that is already gone navigates nowhere.
  QTimer::singleShot(delayMs, this, [] {
    if (Router *router = Router::instance()) router->pushAndRemoveAll(QStringLiteral("/dashboard"));
  });
}

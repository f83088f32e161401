#pragma once
// The app's route table in a text reader fixture's window: the reader route
// builds a TextViewerScreen over the fixture's store and keeps it in `built`,
// so a test can follow the screen the router made and let go.
#include "core/injector.h"
#include "core/router.h"
#include "core/router_view.h"
#include "reader/text_reader_fixture.h"
#include "routing/app_module.h"
#include "routing/screen_factories.h"

#include <QCoro/QCoroTask>
#include <functional>

namespace textreader {

class ReaderRoutes {
public:
  // `more` adds routes' screens (a page to push over the reader, say).
  explicit ReaderRoutes(Fixture &f, const std::function<void(ScreenFactories &)> &more = {})
      : f_(f), module_(factories(more)), view_(&router, f.window()) {
    module_.binds(injector_);
    router.setRoutes(module_.routes());
    view_.resize(f.window()->size());
    view_.show();
  }

  // Signs the demo account in and goes to "/".
  [[nodiscard]] bool start() {
    f_.env.signIn();
    return QCoro::waitFor(router.pushAndRemoveAll(QStringLiteral("/")));
  }

  // Pushes the text reader's route on `document` under `bookId`.
  [[nodiscard]] bool pushReader(const QVariantMap &document, const QString &bookId = kBook) {
    return QCoro::waitFor(router.push(QStringLiteral("/txtViewer"),
                                      {{QStringLiteral("bookId"), bookId},
                                       {QStringLiteral("textFilePath"), QStringLiteral("/tmp/temp_file.txt")},
                                       {QStringLiteral("data"), document}}));
  }

private:
  ScreenFactories factories(const std::function<void(ScreenFactories &)> &more) {
    ScreenFactories out;
    out.mainView = [] { return new QWidget; };
    out.txtViewer = [this](const ReaderArgs &a) {
      built = new TextViewerScreen(a.bookId, a.data, &f_.db.db());
      return built.data();
    };
    if (more) more(out);
    return out;
  }

  Fixture &f_;
  Injector injector_;
  const AppModule module_;

public:
  Router router;
  QPointer<TextViewerScreen> built;

private:
  RouterView view_;
};

}  // namespace textreader

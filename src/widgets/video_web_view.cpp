// The web view of a document page's video, in a module of its own: the web
// engine's libraries are large, and the application loads them only when a
// page first shows a video, not at every start.
#include <QCoreApplication>
#include <QDesktopServices>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

using EmbedRule = bool (*)(const QUrl &);

namespace {
void openExternally(const QUrl &url) {
  const QString scheme = url.scheme();
  if (url.isValid() && (scheme == QLatin1String("https") || scheme == QLatin1String("http")))
    QDesktopServices::openUrl(url);
}

// Only the page we built may load in the main frame; the player's own frames
// may move within the allowed hosts.
class LockedPage final : public QWebEnginePage {
public:
  LockedPage(QWebEngineProfile *profile, EmbedRule allowed, QObject *parent)
      : QWebEnginePage(profile, parent), allowed_(allowed) {
    connect(this, &QWebEnginePage::featurePermissionRequested, this,
            [this](const QUrl &origin, QWebEnginePage::Feature feature) {
              setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
            });
  }
  void loadOwnPage(const QString &html) {
    ownLoadPending_ = true;
    setHtml(html, QUrl());
  }

protected:
  bool acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame) override {
    if (isMainFrame) {
      if (ownLoadPending_ && url.scheme() == QLatin1String("data")) {
        ownLoadPending_ = false;
        return true;
      }
      return false;
    }
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("about")) return true;
    return allowed_(url);
  }
  // New windows go to the system browser: a throwaway page catches the
  // address of the first navigation and refuses it.
  QWebEnginePage *createWindow(WebWindowType) override {
    return new CatchingPage(profile(), this);
  }

private:
  class CatchingPage final : public QWebEnginePage {
  public:
    CatchingPage(QWebEngineProfile *profile, QObject *parent) : QWebEnginePage(profile, parent) {}

  protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool) override {
      openExternally(url);
      deleteLater();
      return false;
    }
  };

  EmbedRule allowed_;
  bool ownLoadPending_ = false;
};

QWebEngineProfile *lockedProfile() {
  // Off the record: nothing of the player stays on disk.
  static QWebEngineProfile *profile = [] {
    auto *p = new QWebEngineProfile(qApp);
    p->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    p->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    return p;
  }();
  return profile;
}
}  // namespace

// A view that shows `html` (the page built around an accepted player) and
// lets its frames go only where `allowed` says.
extern "C" Q_DECL_EXPORT QWidget *lorvendaVideoView(const QString &html, EmbedRule allowed, QWidget *parent) {
  auto *view = new QWebEngineView(parent);
  auto *page = new LockedPage(lockedProfile(), allowed, view);
  QWebEngineSettings *s = page->settings();
  s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
  s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
  s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
  s->setAttribute(QWebEngineSettings::AllowRunningInsecureContent, false);
  s->setAttribute(QWebEngineSettings::AllowGeolocationOnInsecureOrigins, false);
  view->setPage(page);
  page->loadOwnPage(html);
  return view;
}

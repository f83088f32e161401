/*
 * Turns a service's HTML snippet into an embeddable video view. The snippet is parsed with gumbo,
 * and only the first iframe's `src` is kept. A scheme-relative address is given https, and the
 * address is checked against the https, port and host rules. buildPage wraps an accepted address
 * in a minimal page whose Content-Security-Policy lets only that host be framed. When built with
 * the web engine, the view comes from a module loaded once, and it gets isAllowedEmbed to judge
 * navigations. Until a view exists the widget is zero pixels high.
 */
#include "widgets/iframe_widget.h"

#include <QVBoxLayout>
#include <gumbo.h>

#ifdef LORVENDA_HAS_WEBENGINE
#include "core/modules.h"

#include <QDebug>
#endif

namespace {
// Depth-first search for the first <iframe> element; iterative, so a deeply
// nested snippet cannot exhaust the stack.
QString firstIframeSrc(const GumboNode *root) {
  // Children are pushed last-to-first, so they pop in document order. For children A, B, C the
  // push order is C, B, A and A is examined first, which makes "first iframe" mean first in the
  // document.
  std::vector<const GumboNode *> stack{root};
  while (!stack.empty()) {
    const GumboNode *node = stack.back();
    stack.pop_back();
    // Text, comment and whitespace nodes hold no element data, so reading `v.element` on them
    // would misread the union.
    if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE) continue;
    const GumboElement &el = node->v.element;
    if (el.tag == GUMBO_TAG_IFRAME) {
      const GumboAttribute *src = gumbo_get_attribute(&el.attributes, "src");
      // The first iframe ends the search even without a `src`, and later iframes are then not
      // looked at.
      return src ? QString::fromUtf8(src->value) : QString();
    }
    for (unsigned int i = el.children.length; i > 0; --i)
      stack.push_back(static_cast<const GumboNode *>(el.children.data[i - 1]));
  }
  return {};
}

bool isAllowedEmbed(const QUrl &url) {
  return url.isValid() && url.scheme() == QLatin1String("https") && url.userInfo().isEmpty() &&
         (url.port() == -1 || url.port() == 443) &&
         IframeViewer::allowedHosts().contains(url.host(QUrl::FullyDecoded).toLower());
}

#ifdef LORVENDA_HAS_WEBENGINE
using VideoViewMaker = QWidget *(*)(const QString &, bool (*)(const QUrl &), QWidget *);

// The web view's module, loaded when the first video is shown: beside the
// program, or where the build put it. Without it no video is shown.
VideoViewMaker videoViewMaker() {
  // The static is initialised once, so the module is searched for only on the first call. A failed
  // load is cached as null, is warned about once and is not retried.
  static const VideoViewMaker maker = [] {
    QString error;
    auto f = reinterpret_cast<VideoViewMaker>(
        modules::entry(modules::searchDirs(), QStringLiteral("lorvenda_webview"), "lorvendaVideoView", &error));
    if (!f) qWarning().noquote() << "video view:" << error;
    return f;
  }();
  return maker;
}
#endif
}  // namespace

const QStringList &IframeViewer::allowedHosts() {
  // Matching is exact, so a host not listed here, such as another subdomain, is refused.
  static const QStringList hosts{
      QStringLiteral("aparat.com"),       QStringLiteral("www.aparat.com"),
      QStringLiteral("youtube.com"),      QStringLiteral("www.youtube.com"),
      QStringLiteral("www.youtube-nocookie.com"), QStringLiteral("player.vimeo.com"),
  };
  return hosts;
}

QUrl IframeViewer::acceptedEmbedUrl(const QString &video) {
  if (video.trimmed().isEmpty()) return {};
  const QByteArray utf8 = video.toUtf8();
  GumboOutput *out = gumbo_parse_with_options(&kGumboDefaultOptions, utf8.constData(), utf8.size());
  if (!out) return {};
  QString src = firstIframeSrc(out->root).trimmed();
  // `src->value` points into gumbo's output, so it is copied into a QString before the output is
  // freed.
  gumbo_destroy_output(&kGumboDefaultOptions, out);
  // A scheme-relative address is taken over https, never over plain http.
  if (src.startsWith(QLatin1String("//"))) src.prepend(QStringLiteral("https:"));
  // Strict parsing makes a malformed address invalid, so isValid rejects it.
  const QUrl url(src, QUrl::StrictMode);
  return isAllowedEmbed(url) ? url : QUrl();
}

QString IframeViewer::buildPage(const QUrl &embedUrl) {
  // The check is repeated here, so a caller passing an unaccepted address gets an empty page.
  if (!isAllowedEmbed(embedUrl)) return {};
  // The encoded address is HTML-escaped so that a quote or ampersand cannot end the attribute
  // early.
  const QString src = QString::fromLatin1(embedUrl.toEncoded(QUrl::FullyEncoded)).toHtmlEscaped();
  const QString origin = QStringLiteral("https://") + embedUrl.host(QUrl::FullyEncoded);
  return QStringLiteral(
             "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
             "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
             "style-src 'unsafe-inline'; frame-src %1\">"
             "<meta name=\"referrer\" content=\"strict-origin-when-cross-origin\">"
             "<style>html,body{margin:0;padding:0;height:100%;overflow:hidden;background:#000}"
             "iframe{display:block;border:0;width:100%;height:100%}</style></head><body>"
             "<iframe src=\"%2\" allow=\"autoplay; encrypted-media; picture-in-picture; fullscreen\" "
             "sandbox=\"allow-scripts allow-same-origin allow-presentation allow-popups "
             "allow-popups-to-escape-sandbox\"></iframe></body></html>")
      .arg(origin.toHtmlEscaped(), src);
}

IframeViewer::IframeViewer(const QString &video, QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("iframeViewer"));
  embedUrl_ = acceptedEmbedUrl(video);
  pageHtml_ = embedUrl_.isEmpty() ? QString() : buildPage(embedUrl_);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFixedHeight(0);
#ifdef LORVENDA_HAS_WEBENGINE
  // Without a page or a module the widget stays zero pixels high.
  if (pageHtml_.isEmpty()) return;
  const auto make = videoViewMaker();
  if (!make) return;
  auto *box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  QWidget *view = make(pageHtml_, &isAllowedEmbed, this);
  box->addWidget(view);
  view_ = view;
  setFixedHeight(viewHeight);
#endif
}

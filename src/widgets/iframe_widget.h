#pragma once
// The embedded video of a document page. The service's HTML snippet is never
// loaded as it stands: only the address of its first iframe is taken, and only
// when it is an https address of a known video host; the view then loads a
// minimal page of its own around it and refuses every other navigation.
// Without an acceptable address, or without the web engine, it shows nothing.
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

class IframeViewer final : public QWidget {
  Q_OBJECT
public:
  static constexpr int viewHeight = 225;

  explicit IframeViewer(const QString &video, QWidget *parent = nullptr);

  // Hosts whose players may be embedded.
  static const QStringList &allowedHosts();
  // The first iframe's address in `video` when it may be embedded, else empty.
  [[nodiscard]] static QUrl acceptedEmbedUrl(const QString &video);
  // The page loaded around an accepted address.
  [[nodiscard]] static QString buildPage(const QUrl &embedUrl);

  [[nodiscard]] QUrl embedUrl() const { return embedUrl_; }
  [[nodiscard]] QString pageHtml() const { return pageHtml_; }
  // True when a web view shows the page.
  [[nodiscard]] bool isShowingVideo() const { return view_ != nullptr; }

private:
  QUrl embedUrl_;
  QString pageHtml_;
  QWidget *view_ = nullptr;
};

#pragma once
// Shows HTML from the service as text only. The markup is parsed (html_tree) and
// drawn from an allow-list of text elements into a document of our own:
// scripts, styles, frames, forms and unknown attributes are dropped, the text
// engine never loads a resource by itself, images come only over http(s)
// through NetworkImage, and a link is followed only where the link policy
// allows it (catalogue paths in the app, the store's own hosts outside).
#include <QColor>
#include <QFont>
#include <QPointer>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>

class InertTextDocument final : public QTextDocument {
  Q_OBJECT
public:
  using QTextDocument::QTextDocument;

protected:
  // Nothing is fetched: only the images added by the view are shown.
  QVariant loadResource(int type, const QUrl &name) override;
};

class InertHtmlView final : public QTextBrowser {
  Q_OBJECT
public:
  struct Style {
    QFont font;                                  // body font (family and pixel size)
    QColor color = QColor(0, 0, 0, 222);         // black at 87 %
    QColor linkColor = QColor(0xFF009883);
    Qt::Alignment alignment = Qt::AlignJustify;
    bool preserveWhiteSpace = true;              // blanks and line breaks as written
  };

  explicit InertHtmlView(QWidget *parent = nullptr);

  // Replaces the content. Plain text (no markup) is drawn the same way.
  void setContent(const QString &html, const Style &style);
  // Fills `document` from `html`; image addresses allowed for loading are
  // appended to `images` with the resource name each was given.
  struct ImageRequest {
    QString resource;
    QUrl address;
  };
  static void render(QTextDocument *document, const QString &html, const Style &style,
                     QList<ImageRequest> *images = nullptr);

  // Grows to the height of its text instead of scrolling; past `maxHeight`
  // (when above 0) it scrolls again.
  void setFitToContent(bool fit, int maxHeight = 0);
  [[nodiscard]] bool fitToContent() const { return fit_; }
  // The text as drawn, for tests.
  [[nodiscard]] QString plainText() const { return document()->toPlainText(); }

  // What a tap on a link does: an app path the catalogue routes allow is
  // pushed, an http(s) address on the store's hosts opens in the browser,
  // anything else does nothing. True when something was done.
  static bool followLink(const QUrl &link);

  [[nodiscard]] QSize sizeHint() const override;

protected:
  void resizeEvent(QResizeEvent *event) override;
  void showEvent(QShowEvent *event) override;
  QVariant loadResource(int type, const QUrl &name) override;

private:
  void loadImages(QList<ImageRequest> requests, quint64 generation);
  void fit();

  InertTextDocument *doc_;
  bool fit_ = false;
  int fitMax_ = 0;
  quint64 generation_ = 0;
};

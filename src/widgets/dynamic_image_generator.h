#pragma once
// The document card: a 1080 x 1080 picture of a document's cover in
// perspective with its title, producer and publisher, shared with the
// title and the document's public link.
#include <QCoro/QCoroTask>
#include <QImage>
#include <QString>

class QWidget;

class DynamicImageGenerator {
public:
  // The generator keeps nothing: a caller may make one for each share and
  // let it go as soon as the call returns its task.
  // Makes the card and shows the share panel over the caller's window; ends
  // when the panel closes. An empty producer or publisher leaves its box out.
  QCoro::Task<void> generateAndShareImage(QWidget *context, QString image, QString title, QString producer,
                                          QString publisher, QString webId);

  // The card for a cover already loaded (null: no picture); any thread.
  [[nodiscard]] static QImage buildDynamicImageWidget_(const QImage &cover, const QString &title,
                                                       const QString &producer, const QString &publisher);
  // The title, two line feeds and the document's public link.
  [[nodiscard]] static QString shareText(const QString &title, const QString &webId);
};

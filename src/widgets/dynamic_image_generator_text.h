#pragma once
// The quotation card: the document card's cover and texts with a passage
// quoted from the book and its page, shared with the title, the passage,
// the page and the document's public link.
#include <QCoro/QCoroTask>
#include <QImage>
#include <QString>

class QWidget;

class DynamicImageGeneratorText {
public:
  // The generator keeps nothing: a caller may make one for each share and
  // let it go as soon as the call returns its task.
  // Makes the card and shows the share panel over the caller's window; ends
  // when the panel closes. The selection's placeholder characters (U+FFFC)
  // are left out of the card and the text.
  QCoro::Task<void> generateAndShareImage(QWidget *context, QString image, QString title, QString producer,
                                          QString publisher, QString webId, QString quotation, QString page);

  // The card for a cover already loaded (null: no picture); any thread.
  [[nodiscard]] static QImage buildDynamicImageWidget_(const QImage &cover, const QString &title,
                                                       const QString &producer, const QString &publisher,
                                                       const QString &quotation, const QString &page);
  // The title, the passage, "page: N" and the link, two line feeds apart.
  [[nodiscard]] static QString shareText(const QString &title, const QString &quotation, const QString &page,
                                         const QString &webId);
};

/*
 * Forwards to sharecard: sharing a document's card, painting the card from a cover, and building
 * the share text from the title and web id.
 */
#include "widgets/dynamic_image_generator.h"

#include "widgets/share_card.h"

QCoro::Task<void> DynamicImageGenerator::generateAndShareImage(QWidget *context, QString image, QString title,
                                                               QString producer, QString publisher, QString webId) {
  // The title, producer and publisher become the card's content through
  // sharecard::documentContent.
  auto task = sharecard::generate(context, image, sharecard::documentContent(title, producer, publisher),
                                  shareText(title, webId));
  // The coroutine finishes only once the generate task has finished.
  co_await std::move(task);
}

QImage DynamicImageGenerator::buildDynamicImageWidget_(const QImage &cover, const QString &title,
                                                       const QString &producer, const QString &publisher) {
  return sharecard::paint(sharecard::documentContent(title, producer, publisher), cover);
}

QString DynamicImageGenerator::shareText(const QString &title, const QString &webId) {
  return sharecard::documentShareText(title, webId);
}

/*
 * Forwards each quotation-card request to the sharecard helpers. quotationContent gathers the
 * title, producer, publisher, passage and page into one card content; generate turns that content
 * into the shared picture, and paint draws it onto a cover already in memory. The share text comes
 * from quotationShareText, built from the same title, passage, page and id.
 */
#include "widgets/dynamic_image_generator_text.h"

#include "widgets/share_card.h"

QCoro::Task<void> DynamicImageGeneratorText::generateAndShareImage(QWidget *context, QString image, QString title,
                                                                   QString producer, QString publisher, QString webId,
                                                                   QString quotation, QString page) {
  auto task = sharecard::generate(context, image,
                                  sharecard::quotationContent(title, producer, publisher, quotation, page),
                                  shareText(title, quotation, page, webId));
  co_await std::move(task);
}

QImage DynamicImageGeneratorText::buildDynamicImageWidget_(const QImage &cover, const QString &title,
                                                           const QString &producer, const QString &publisher,
                                                           const QString &quotation, const QString &page) {
  return sharecard::paint(sharecard::quotationContent(title, producer, publisher, quotation, page), cover);
}

QString DynamicImageGeneratorText::shareText(const QString &title, const QString &quotation, const QString &page,
                                             const QString &webId) {
  return sharecard::quotationShareText(title, quotation, page, webId);
}

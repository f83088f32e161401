#pragma once
// The bibliographic card of the document page (cover, title, authors,
// translators, producer, publisher, language, categories), the breadcrumb
// above the page, and the chip strips of categories and tags. Every name
// leads into the catalogue.
#include <QJsonArray>
#include <QJsonObject>
#include <QWidget>

namespace detailcard {
QWidget *card(const QJsonObject &doc, bool mobile, bool rtl);
QWidget *breadcrumbWidget(const QJsonObject &doc);
// Category chips: a strip 40 high that does not scroll (desktop), or 26 high
// that scrolls sideways (mobile).
QWidget *categoriesWidget(const QJsonArray &list, bool mobile);
// Tag chips in a strip that scrolls sideways.
QWidget *tagWidget(const QJsonArray &list);
}  // namespace detailcard

#pragma once
// The bibliographic card of the document page (cover, title, authors,
// translators, producer, publisher, language, categories), the breadcrumb
// above the page, and the chip strips of categories and tags. Every name
// leads into the catalogue.
#include <QJsonArray>
#include <QJsonObject>
#include <QWidget>

// Each is built inside `parent`, where it stays.
namespace detailcard {
QWidget *card(const QJsonObject &doc, bool mobile, bool rtl, QWidget *parent = nullptr);
QWidget *breadcrumbWidget(const QJsonObject &doc, QWidget *parent = nullptr);
// Category chips: a strip 40 high that does not scroll (desktop), or 26 high
// that scrolls sideways (mobile).
QWidget *categoriesWidget(const QJsonArray &list, bool mobile, QWidget *parent = nullptr);
// Tag chips in a strip that scrolls sideways.
QWidget *tagWidget(const QJsonArray &list, QWidget *parent = nullptr);
}  // namespace detailcard

#pragma once
// A page of a made-up Persian book as the text-book import stores it (book
// markup through Utils::pageConvert): a heading, a verse, a hadith, a poem,
// a table, a footnote marker and its footnote, a picture and a rule; and
// highlights over it stored the way the selection toolbar stores them.
#include "screens/book_viewers/page_model.h"
#include "utils/utils.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace pagefixture {

// A small picture (a book on a shelf) as a data address.
inline QString pictureDataUri(QSize size = QSize(220, 120)) {
  QImage img(size, QImage::Format_ARGB32);
  img.fill(QColor(0xFFE3F2EF));
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(QRectF(0, size.height() * 0.78, size.width(), size.height() * 0.06), QColor(0xFF8D6E63));
  const QColor spines[] = {QColor(0xFF009883), QColor(0xFFF8AB46), QColor(0xFF18416D), QColor(0xFFC0504D)};
  double x = size.width() * 0.18;
  for (int i = 0; i < 7; ++i) {
    const double w = size.width() * 0.07, h = size.height() * (0.45 + 0.05 * (i % 3));
    p.fillRect(QRectF(x, size.height() * 0.78 - h, w, h), spines[i % 4]);
    x += w + 3;
  }
  p.end();
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  img.save(&buffer, "PNG");
  return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

inline QString bookMarkup() {
  return QStringLiteral(
             "<TitleTag>فصل نخست: در ستایش خواندن</TitleTag>"
             "<ParagraphTag>خواندن، سفری است بی‌بازگشت به سرزمین‌هایی که هرگز ندیده‌ایم. هر کتاب دری است که به روی ما "
             "باز می‌شود<pavaragh>1</pavaragh> و هر صفحه پنجره‌ای تازه. کتاب خوب همدمی است که نه خسته می‌شود و نه خسته "
             "می‌کند؛ هر بار که به سراغش برویم، چیزی تازه برای گفتن دارد.</ParagraphTag>"
             "<UnderTitleTag1>آیه‌ای در آغاز</UnderTitleTag1>"
             "<ParagraphTag><QuranTag>اقْرَأْ بِاسْمِ رَبِّكَ الَّذِي خَلَقَ</QuranTag></ParagraphTag>"
             "<ParagraphTag>و در سخن بزرگان آمده است: <HadithTag>«دانش را بجویید، هرچند دور باشد.»</HadithTag> "
             "پس جست‌وجوی دانش را پایانی نیست.</ParagraphTag>"
             "<SherTag>بنی آدم اعضای یکدیگرند<BeinMesra>که در آفرینش ز یک گوهرند</SherTag>"
             "<SherTag>چو عضوی به درد آورد روزگار<BeinMesra>دگر عضوها را نماند قرار</SherTag>"
             "<ParagraphTag>جدول زیر شمار کتاب‌های خوانده‌شده را در سه سال نشان می‌دهد:</ParagraphTag>"
             "<tableView border=\"1\"><tr><td>سال ۱۴۰۰</td><td>: نه کتاب</td></tr>\n<tr><td>سال ۱۴۰۱</td><td>: دوازده "
             "کتاب</td></tr>\n<tr><td>سال ۱۴۰۲</td><td>: هجده کتاب</td></tr></tableView>"
             "<PageTag> 12 </PageTag>"
             "<ParagraphTag><img src=\"") +
         pictureDataUri() +
         QStringLiteral(
             "\" width=\"220\" height=\"120\"></ParagraphTag>"
             "<ParagraphTag>کتاب را که می‌بندیم، جهان دیگر همان جهان پیشین نیست؛ چیزی در ما جابه‌جا شده است و "
             "نگاهمان به چیزها رنگ دیگری گرفته است.</ParagraphTag>"
             "<hr>"
             "<PavaraghTag>۱. این جمله از یادداشت‌های نویسنده در حاشیه‌ی نسخه‌ی نخست است.</PavaraghTag>");
}

inline QString pageHtml() { return Utils::pageConvert(bookMarkup()); }

// A highlight over the n-th occurrence of `text`, stored as the toolbar stores it.
inline HighlightRange highlightOf(const QString &html, const QString &text, qint64 id, const QString &colorId,
                                  const QString &note = {}, int occurrence = 0) {
  PageModelInput in;
  in.html = html;
  const PageModel m = PageModel::build(in);
  qsizetype s = -1;
  for (int i = 0; i <= occurrence; ++i) s = m.selectionText().indexOf(text, s + 1);
  HighlightRange r;
  r.id = id;
  r.color = page::paletteColor(colorId);
  r.note = note;
  r.highliteText = text;
  if (s < 0) return r;
  const PageModel::Offsets o = m.storedOffsets(static_cast<int>(s), static_cast<int>(s + text.size()));
  r.startIndex = o.start;
  r.endIndex = o.end;
  return r;
}

// Two overlapping highlights (one with a note) and a third with a word that
// also occurs earlier on the page.
inline QList<HighlightRange> highlights(const QString &html) {
  return {highlightOf(html, QStringLiteral("سفری است بی‌بازگشت"), 1, QStringLiteral("2"), QStringLiteral("سفر بی‌بازگشت")),
          highlightOf(html, QStringLiteral("بی‌بازگشت به سرزمین‌هایی"), 2, QStringLiteral("3")),
          highlightOf(html, QStringLiteral("کتاب خوب همدمی است"), 3, QStringLiteral("4")),
          highlightOf(html, QStringLiteral("جهان دیگر همان جهان پیشین"), 4, QStringLiteral("1"), QStringLiteral("   "))};
}

}  // namespace pagefixture

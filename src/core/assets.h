#pragma once
// Resource paths of the bundled pictures (assets/assets.qrc).

class QImage;
class QString;

namespace assets {
inline constexpr char mainIcon[] = ":/assets/icons/main_icon.png";
inline constexpr char bookIcWhite[] = ":/assets/icons/book_ic_white.svg";
inline constexpr char pdfIcon[] = ":/assets/icons/pdf_icon.svg";
inline constexpr char epubIcon[] = ":/assets/icons/epub_icon.svg";
inline constexpr char textIcon[] = ":/assets/icons/text_icon.svg";
inline constexpr char cartIcPrim[] = ":/assets/icons/cart_ic_prim.svg";
inline constexpr char lorvendaneIcon[] = ":/assets/icons/lorvendane_icon.svg";
inline constexpr char noDataIcon[] = ":/assets/icons/no_data_icon.png";

// A bundled raster picture, read as the format its name gives. Left to guess,
// the reader first loads every image plug-in of the system, which at start-up
// costs more than the picture.
QImage readImage(const QString &path);
}  // namespace assets

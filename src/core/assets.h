#pragma once
// Resource paths of the bundled pictures (assets/assets.qrc).

namespace assets {
inline constexpr char mainIcon[] = ":/assets/icons/main_icon.png";
inline constexpr char bookIcWhite[] = ":/assets/icons/book_ic_white.svg";
inline constexpr char pdfIcon[] = ":/assets/icons/pdf_icon.svg";
inline constexpr char epubIcon[] = ":/assets/icons/epub_icon.svg";
inline constexpr char textIcon[] = ":/assets/icons/text_icon.svg";
inline constexpr char cartIcPrim[] = ":/assets/icons/cart_ic_prim.svg";
inline constexpr char lorvendaneIcon[] = ":/assets/icons/lorvendane_icon.svg";
inline constexpr char noDataIcon[] = ":/assets/icons/no_data_icon.png";
}  // namespace assets

/*
 * Applies an AppTheme to the whole application as a palette, a default font and a small style
 * sheet. ThemeCubit holds the light theme as its state.
 */
#include "screens/main_view/cubit/theme_cubit.h"

#include "core/fonts.h"

#include <QApplication>
#include <QPalette>

// The light theme is simply AppTheme's member defaults.
AppTheme lightTheme() { return AppTheme{}; }

void AppTheme::applyTheme(QApplication &app) const {
  QPalette p = app.palette();
  const QColor text = QColor::fromRgba(0xDD000000);
  // Active and inactive groups get the same colours, so a window losing focus looks unchanged. The
  // disabled group keeps the app palette's values apart from the three text roles set below.
  for (auto group : {QPalette::Active, QPalette::Inactive}) {
    p.setColor(group, QPalette::Window, pageBackground);
    p.setColor(group, QPalette::WindowText, text);
    p.setColor(group, QPalette::Base, cardColor);
    p.setColor(group, QPalette::AlternateBase, QColor(0xFFF5F5F5));
    p.setColor(group, QPalette::Text, text);
    p.setColor(group, QPalette::Button, cardColor);
    p.setColor(group, QPalette::ButtonText, text);
    p.setColor(group, QPalette::Highlight, primaryColor);
    p.setColor(group, QPalette::HighlightedText, Qt::white);
    p.setColor(group, QPalette::Link, primaryColor);
    p.setColor(group, QPalette::ToolTipBase, QColor::fromRgba(0xE6616161));
    p.setColor(group, QPalette::ToolTipText, Qt::white);
    p.setColor(group, QPalette::PlaceholderText, QColor::fromRgba(0x99000000));
  }
  // Disabled text is the same black as normal text with a lower alpha.
  p.setColor(QPalette::Disabled, QPalette::WindowText, QColor::fromRgba(0x61000000));
  p.setColor(QPalette::Disabled, QPalette::Text, QColor::fromRgba(0x61000000));
  p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor::fromRgba(0x61000000));
  // Each is set only when it changes: setting it again would still send a
  // change to every widget (and repolish each for the style sheet).
  if (app.palette() != p) app.setPalette(p);

  QFont f = app.font();
  // fontFamily is a logical name; fonts::family maps it to the family that is actually set.
  f.setFamily(fonts::family(fontFamily));
  if (app.font() != f) app.setFont(f);

  const QString sheet = QStringLiteral(
      "QToolTip { color: white; background-color: #616161; border: none; border-radius: 4px; padding: 4px 8px; }"
      "QScrollBar:vertical { width: 8px; background: transparent; }"
      "QScrollBar:horizontal { height: 8px; background: transparent; }"
      "QScrollBar::handle { background: rgba(0, 0, 0, 0.25); border-radius: 4px; min-height: 24px; min-width: 24px; }"
      "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }"
      "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }");
  // Compared first for the same reason as the palette: setting a style sheet restyles every
  // widget.
  if (app.styleSheet() != sheet) app.setStyleSheet(sheet);
}

ThemeCubit::ThemeCubit(QObject *parent) : Cubit<AppTheme>(lightTheme(), parent) {}

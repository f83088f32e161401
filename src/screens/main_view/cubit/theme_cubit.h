#pragma once
// The application's theme: one light theme, held for the whole run.
#include "core/cubit.h"

#include <QColor>
#include <QString>

class QApplication;

struct AppTheme {
  bool dark = false;
  QColor iconColor = Qt::black;
  QColor primaryColor = QColor(0xFF009883);
  QColor pageBackground = QColor(0xFFF9F9F9);
  QColor cardColor = Qt::white;
  QString fontFamily = QStringLiteral("sans");  // logical name, see core/fonts.h

  // Palette, default font and a small base style sheet for the whole application.
  void applyTheme(QApplication &app) const;
};

AppTheme lightTheme();

class ThemeCubit final : public Cubit<AppTheme> {
  Q_OBJECT
public:
  explicit ThemeCubit(QObject *parent = nullptr);
};

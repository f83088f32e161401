/*
 * Builds a centred page naming a screen that has no real page yet: a bold 22px title, then one
 * "key: value" line per argument in key order. The name is also set as the "screen" property and
 * kept, with the arguments, for the getters.
 */
#include "routing/placeholder_screen.h"

#include "core/fonts.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QVBoxLayout>

PlaceholderScreen::PlaceholderScreen(const QString &screenName, const QVariantMap &arguments, QWidget *parent)
    : QWidget(parent), screenName_(screenName), arguments_(arguments) {
  setObjectName(QStringLiteral("placeholderScreen"));
  setProperty("screen", screenName);
  auto *col = new QVBoxLayout(this);
  col->setContentsMargins(24, 24, 24, 24);
  col->addStretch(1);
  auto *title = new QLabel(screenName, this);
  QFont tf(fonts::family(QStringLiteral("sans")));
  tf.setPixelSize(22);
  tf.setBold(true);
  title->setFont(tf);
  title->setAlignment(Qt::AlignCenter);
  col->addWidget(title);
  QStringList lines;
  for (auto it = arguments.begin(); it != arguments.end(); ++it) {
    const QVariant &v = it.value();
    // Only a real QVariantMap goes through compact JSON; other values use toString(), which can
    // give empty text. Example: {"id": 5, "data": {"a": 1}} shows "data: {"a":1}" and then "id:
    // 5".
    const QString text = v.canConvert<QVariantMap>() && v.typeId() == QMetaType::QVariantMap
                             ? QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(v.toMap()))
                                                     .toJson(QJsonDocument::Compact))
                             : v.toString();
    lines << it.key() + QStringLiteral(": ") + text;
  }
  auto *details = new QLabel(lines.join(QLatin1Char('\n')), this);
  QFont df(fonts::family(QStringLiteral("sans")));
  df.setPixelSize(14);
  details->setFont(df);
  details->setAlignment(Qt::AlignCenter);
  details->setWordWrap(true);
  details->setTextInteractionFlags(Qt::TextSelectableByMouse);
  details->setStyleSheet(QStringLiteral("color: #616161;"));
  col->addWidget(details);
  col->addStretch(1);
}

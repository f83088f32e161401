/*
 * Parses price fields as whole amounts and turns a document's digital and cover prices, and a
 * user's credit, into grouped display texts. The suffix is either the record's unit or toman. of()
 * reads both price fields through amount(), which rejects negatives, and withSuffix() adds the
 * chosen suffix.
 */
#include "utils/price.h"

#include "core/json.h"
#include "core/localization.h"
#include "utils/utils.h"

#include <QRegularExpression>
#include <cmath>

namespace price {

std::optional<qint64> wholeNumber(const QJsonValue &v) {
  if (v.isDouble()) {
    const double d = v.toDouble();
    // Below 9e15 a double holds every integer exactly, so larger magnitudes are refused. For
    // example, 12.0 gives 12, and 12.5 gives nullopt.
    if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) >= 9.0e15) return std::nullopt;
    return static_cast<qint64>(d);
  }
  if (v.isString()) {
    // At most 15 digits, with an optional all-zero fraction: "2500" and "2500.00" give 2500, while
    // "2500.5" gives nullopt.
    static const QRegularExpression digits(QStringLiteral("^(-?[0-9]{1,15})(\\.0*)?$"));
    const QRegularExpressionMatch m = digits.match(v.toString().trimmed());
    if (!m.hasMatch()) return std::nullopt;
    return m.captured(1).toLongLong();
  }
  return std::nullopt;
}

std::optional<qint64> amount(const QJsonValue &v) {
  const std::optional<qint64> n = wholeNumber(v);
  if (!n || *n < 0) return std::nullopt;
  return n;
}

QString withSuffix(qint64 value, const QJsonObject &doc, Suffix suffix) {
  const QString grouped = Utils::formatMoneyNumber(QString::number(value));
  if (suffix == Suffix::Toman) return grouped + QStringLiteral("  ") + loc::t("toman");
  const QString unit = json::text(doc, QStringLiteral("unit")).trimmed();
  return unit.isEmpty() ? grouped : grouped + QLatin1Char(' ') + unit;
}

QString credit(const QJsonObject &user) {
  const QJsonValue value = user.value(QStringLiteral("credit"));
  if (!value.isDouble() && !value.isString()) return {};
  const QString grouped = Utils::formatMoneyNumber(json::text(value));
  if (grouped.isEmpty()) return {};
  const QString unit = json::text(json::object(user, QStringLiteral("credit_details")), QStringLiteral("unit"));
  return unit.isEmpty() ? grouped : grouped + QLatin1Char(' ') + unit;
}

Texts of(const QJsonObject &doc, Suffix suffix) {
  Texts t;
  const QJsonValue digital = doc.value(QStringLiteral("digital_price"));
  if (const std::optional<qint64> value = amount(digital)) {
    t.sound = true;
    // Only a JSON number 0 reads "free". The text "0" is still sound but shows as a grouped
    // amount.
    t.free = digital.isDouble() && *value == 0;
    t.price = t.free ? loc::t("free") : withSuffix(*value, doc, suffix);
    t.priceBare = t.free ? t.price : Utils::formatMoneyNumber(QString::number(*value));
  }
  if (const std::optional<qint64> cover = amount(doc.value(QStringLiteral("cover_price"))); cover && *cover > 0) {
    t.struck = withSuffix(*cover, doc, suffix);
    t.struckBare = Utils::formatMoneyNumber(QString::number(*cover));
  }
  return t;
}

}  // namespace price

#pragma once
// Lenient readers of decoded JSON: a missing key or a value of another type
// yields the fallback, never an exception.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

namespace json {
// Text of a value: strings as they are, integral numbers without ".0",
// other numbers in shortest form, booleans as "true"/"false"; else fallback.
QString text(const QJsonValue &v, const QString &fallback = {});
QString text(const QJsonObject &o, const QString &key, const QString &fallback = {});
// The shortest text that reads back as the same double, written as a script
// engine writes numbers: 4.1 as "4.1", 3.0 as "3", -0.0 as "0", 1e21 as
// "1e+21", 1e-7 as "1e-7".
QString numberText(double d);
// Number of a value: numbers, and strings that parse as numbers.
// A number, or a text that reads as a finite one; none otherwise.
std::optional<double> optionalNumber(const QJsonValue &v);
double number(const QJsonValue &v, double fallback = 0);
double number(const QJsonObject &o, const QString &key, double fallback = 0);
qint64 integer(const QJsonValue &v, qint64 fallback = 0);
qint64 integer(const QJsonObject &o, const QString &key, qint64 fallback = 0);
bool boolean(const QJsonValue &v, bool fallback = false);
bool boolean(const QJsonObject &o, const QString &key, bool fallback = false);
QJsonObject object(const QJsonValue &v);
QJsonObject object(const QJsonObject &o, const QString &key);
QJsonArray array(const QJsonValue &v);
QJsonArray array(const QJsonObject &o, const QString &key);
// Strict text: present and a string (or null/absent → nullopt with ok=true);
// ok=false when the value has another type.
std::optional<QString> optionalText(const QJsonObject &o, const QString &key, bool *ok);
// A document id as compared: its text (integral numbers without ".0"),
// trimmed, with one leading "00" dropped (the document page's form).
QString documentId(const QJsonValue &id);
// Parses a whole document; nullopt when it is not valid JSON.
std::optional<QJsonValue> parse(const QByteArray &bytes);
QByteArray compact(const QJsonValue &v);
}  // namespace json

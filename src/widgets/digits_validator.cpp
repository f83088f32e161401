#include "widgets/digits_validator.h"

#include "utils/utils.h"

namespace {
// What people write between the groups of a number, and the invisible
// direction marks a copy from right-to-left text carries.
bool separator(QChar c) {
  const char16_t u = c.unicode();
  return c.isSpace() || c.category() == QChar::Other_Format || u == u'-' || u == u'.' || u == u'(' || u == u')' ||
         (u >= 0x2010 && u <= 0x2015) || u == 0x2212;
}
}  // namespace

DigitsValidator::DigitsValidator(int maxLength, QObject *parent) : QValidator(parent), maxLength_(maxLength) {}

QValidator::State DigitsValidator::validate(QString &input, int &pos) const {
  QString kept;
  kept.reserve(input.size());
  int keptPos = 0;  // the cursor keeps its place among the characters that stay
  for (qsizetype i = 0; i < input.size(); ++i) {
    if (separator(input.at(i))) continue;
    kept.append(input.at(i));
    if (i < pos) ++keptPos;
  }
  const QString digits = Utils::asciiDigits(kept);
  if (maxLength_ > 0 && digits.size() > maxLength_) return Invalid;
  for (const QChar c : digits)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return Invalid;
  input = digits;
  pos = keptPos;
  return Acceptable;
}

#include "widgets/digits_validator.h"

#include "utils/utils.h"

#include <algorithm>

DigitsValidator::DigitsValidator(int maxLength, QObject *parent) : QValidator(parent), maxLength_(maxLength) {}

QValidator::State DigitsValidator::validate(QString &input, int &pos) const {
  // The cursor keeps its place among the characters that stay.
  const int removedBefore = static_cast<int>(
      std::count_if(input.cbegin(), input.cbegin() + std::clamp(pos, 0, static_cast<int>(input.size())),
                    [](QChar c) { return c.isSpace(); }));
  const QString digits = Utils::asciiDigits(input);
  if (maxLength_ > 0 && digits.size() > maxLength_) return Invalid;
  for (const QChar c : digits)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return Invalid;
  input = digits;
  pos -= removedBefore;
  return Acceptable;
}

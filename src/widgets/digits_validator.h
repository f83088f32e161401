#pragma once
// The validator of a digits-only field: digits typed on a Persian or Arabic
// keyboard are taken as ASCII ones, and blanks, dashes, dots, brackets and
// direction marks are dropped as they come in (a pasted "۰۹۱۲ ۳۴۵ ۶۷۸۹" or
// "0912-345-6789" reads 09123456789); any other character, and a number
// longer than the limit, is refused.
#include <QValidator>

class DigitsValidator final : public QValidator {
  Q_OBJECT
public:
  // maxLength 0: no limit.
  explicit DigitsValidator(int maxLength, QObject *parent = nullptr);
  State validate(QString &input, int &pos) const override;

private:
  int maxLength_;
};

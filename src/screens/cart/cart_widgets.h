#pragma once
// The cart page's parts: the rows, the invoice, the price rules, the sums
// and the gift form's checks.
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

class QLabel;
class QAbstractButton;

namespace cartpage {

// The row's price texts (price::of): the price (or the text of "free") and
// the struck cover price (empty when none).
struct PriceTexts {
  QString price;
  QString struck;
};
PriceTexts priceTexts(const QJsonObject &doc);

// The sum of the documents' "digital_price" less the discount, never below
// 0; nullopt when any price is not one that can be paid (negative, not a
// whole amount, missing), as the sum is then unknown.
std::optional<qint64> payableOf(const QJsonArray &items, qint64 discount);

// The gift form's checks: the message to show, empty when the text passes.
QString emailError(const QString &text);
QString phoneError(const QString &text);
QString nameError(const QString &text);
QString messageError(const QString &text);

// One cart document: cover, title, authors, publisher, the remove control and
// the prices. The remove control follows the application's cart operation.
class CartItemRow final : public QWidget {
  Q_OBJECT
public:
  CartItemRow(const QJsonObject &doc, bool mobile, bool rtl, QWidget *parent = nullptr);
  [[nodiscard]] QString documentId() const { return id_; }
  // The remove control, or null while a removal runs.
  [[nodiscard]] QWidget *removeControl() const;

Q_SIGNALS:
  void removeTapped();

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  void showRemoving(bool removing);
  QString id_;
  bool mobile_;
  QWidget *removeBox_ = nullptr;
  QWidget *removing_ = nullptr;
};

// The invoice: the title, the two amount lines and the payment button.
class CartInvoice final : public QWidget {
  Q_OBJECT
public:
  CartInvoice(bool mobile, bool rtl, QWidget *parent = nullptr);
  // `payable` nullopt: some price cannot be paid, so no amount is shown.
  void update(int count, std::optional<qint64> payable, bool busy);
  [[nodiscard]] QAbstractButton *payButton() const { return pay_; }

Q_SIGNALS:
  void payTapped();

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  bool mobile_;
  QLabel *total_ = nullptr;
  QLabel *totalAmount_ = nullptr;
  QLabel *payableAmount_ = nullptr;
  QAbstractButton *pay_ = nullptr;
};

}  // namespace cartpage

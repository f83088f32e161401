#pragma once
// The purchase card of the document page: price with the struck printed
// price, rating, tags, file facts, and the actions (read or cart button,
// sample, printed edition, share, bookmark). It follows the page's marks and
// the application-wide cart operation.
#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QWidget>

class DocumentDetailScreenState;

// What the card shows and sends, worked out from the document map.
struct PurchaseInfo {
  QString pageId;      // "id" without one leading "00"
  QString bookKey;     // "web_id" up to its first "-"
  QString priceText;   // "free", "<grouped> <unit>", or empty when the price is unknown
  bool free = false;
  QString struckText;  // the grouped "cover_price" and unit, when above 0
  QString fileTypeLabel;
  int fileType = 0;
  bool isBought = false;
  bool hasSample = false;

  static PurchaseInfo of(const QJsonObject &doc);
  // The printed edition's address when it may be opened (http or https with a host).
  static QString printedEditionUrl(const QJsonObject &doc);
};

class PurchaseCard final : public QWidget {
  Q_OBJECT
public:
  PurchaseCard(DocumentDetailScreenState *page, const QJsonObject &doc, bool mobile, QWidget *parent = nullptr);

  [[nodiscard]] const PurchaseInfo &info() const { return info_; }
  // Works the marks out from the page's lists and draws the card again.
  void refresh();

  // The actions, as a tap runs them.
  void tapCartButton();
  void tapPrintedEdition();
  QCoro::Task<void> tapBookmark();
  // Shows the document's share card; ends when the share panel closes.
  QCoro::Task<void> tapShare();

private:
  void build();
  // Each part is made inside `parent`, where it stays.
  QWidget *mainButton(QWidget *parent);
  // The read or sample button inside the downloader of this document.
  QWidget *downloader(QWidget *button, bool sample, QWidget *parent);
  QWidget *sampleButton(QWidget *parent);
  QWidget *printedButton(QWidget *parent);
  QWidget *iconsRow(QWidget *parent);
  QWidget *priceRow(QWidget *parent);
  QWidget *ratingRow(QWidget *parent);
  QWidget *factsRow(QWidget *parent);
  QCoro::Task<void> runCartOperation(bool remove);

  QPointer<DocumentDetailScreenState> page_;
  QJsonObject doc_;
  PurchaseInfo info_;
  bool mobile_;
  QWidget *content_ = nullptr;
  // The name of the control the card holds the keyboard for while it is away.
  QString awayFocus_;
  bool busy_ = false;
};

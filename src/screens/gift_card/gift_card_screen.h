#pragma once
// The gift-card panel: a card with a code field and, below it, the submit
// button, which the sending animation and then the outcome replace for two
// seconds. The panel has a holder of its own for its whole life.
#include "screens/gift_card/cubit/gift_card_cubit.h"

#include <QPointer>
#include <QWidget>

class QLineEdit;
class QStackedLayout;

class GiftCardScreen final : public QWidget {
  Q_OBJECT
public:
  explicit GiftCardScreen(QWidget *parent = nullptr);
  ~GiftCardScreen() override;

  // Shows the panel over the window of `context`, centred, transparent,
  // corners rounded by 20.
  static GiftCardScreen *show(QWidget *context);

  static constexpr int resetDelayMs = 2000;

  [[nodiscard]] GiftCardCubit *cubit() const { return giftCardCubit_; }
  [[nodiscard]] QLineEdit *codeField() const { return codeController_; }
  // What the action area shows: "button", "loading", "sent" or "error".
  [[nodiscard]] QString actionState() const;
  [[nodiscard]] QString resultText() const;
  // The submit button's action.
  void submit();
  // Two seconds later, back to the button.
  void resetState();

private:
  void onState(const GiftCardState &state);
  QWidget *card();

  GiftCardCubit *giftCardCubit_;
  QLineEdit *codeController_ = nullptr;
  QStackedLayout *actions_ = nullptr;
  QWidget *button_ = nullptr;
  QWidget *loading_ = nullptr;
  class ResultBox *result_ = nullptr;
};

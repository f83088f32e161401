#pragma once
// The credit top-up dialog: the current credit, the packages as chips, and
// "pay", which asks for a payment reference, closes the dialog at once and
// opens the bank's page when the reference arrives.
#include "screens/credit/cubit/credit_cubit.h"

#include <QJsonObject>
#include <QPointer>
#include <QWidget>
#include <optional>

class QAbstractButton;

class CreditIncreaseModal final : public QWidget {
  Q_OBJECT
public:
  explicit CreditIncreaseModal(QJsonObject user, QWidget *parent = nullptr);

  // Shows the dialog over the window of `context`, centred, transparent,
  // corners rounded by 20.
  static CreditIncreaseModal *show(QWidget *context, const QJsonObject &user);

  [[nodiscard]] CreditCubit *cubit() const { return cubit_; }
  [[nodiscard]] std::optional<int> selected() const { return selected_; }
  void select(int index);
  // The "pay" button's action.
  void pay();
  // The chip label of a package: its price as written, the unit, a blank each.
  static QString chipLabel(const QJsonObject &package);
  // The credit line: grouped credit, a blank, the unit.
  static QString creditLine(const QJsonObject &user);

private:
  void onState(const CreditState &state);
  QWidget *panel(const QJsonArray &packages);

  QJsonObject user_;
  CreditCubit *cubit_;
  QWidget *body_ = nullptr;
  QJsonArray packages_;
  std::optional<int> selected_;
  QList<QPointer<QAbstractButton>> chips_;
};

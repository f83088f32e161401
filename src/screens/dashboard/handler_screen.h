#pragma once
// The interim page: the loading view, then, 20 ms later, the home page as the
// only page of the shell. Reached by "/handler" (the language switch) and by
// every route whose path parameter is missing.
#include <QWidget>

class HandlerScreen final : public QWidget {
  Q_OBJECT
public:
  static constexpr int delayMs = 20;
  explicit HandlerScreen(QWidget *parent = nullptr);
};

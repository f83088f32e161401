#pragma once
// Ends the application without losing a write: the preference store is
// flushed and the book database's queued jobs have run before the event
// loop is told to stop.
#include <QCoro/QCoroTask>

class AppExit {
public:
  // Runs once; later calls while it is under way do nothing.
  static QCoro::Task<void> exitApp(int code = 0);
  [[nodiscard]] static bool isExiting();
  // Waits for what is pending without ending anything (also used after the
  // event loop has returned).
  static QCoro::Task<void> settle();
};

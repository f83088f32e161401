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
  // Waits for what is pending without ending anything.
  static QCoro::Task<void> settle();
  // After the event loop has returned: an import under way ends, its thread
  // and staging file with it (the book is imported again at its next
  // opening), and a write started just before the window closed still
  // reaches the disk.
  static void finish();
};

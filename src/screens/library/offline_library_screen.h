#pragma once
// The library without a connection: a grid of every book stored in the
// local book table, with its stored cover, title and publisher. A tap opens
// the stored archive. It shows what the library screen read when it opened.
// Given a retry (the service did not answer), a bar above offers it and the
// grid or the empty text can be pulled down for it.
#include "services/book_database.h"
#include "widgets/pull_to_refresh.h"

#include <QList>
#include <QWidget>
#include <optional>

class OfflineBookBuilderWidget;

class OfflineLibraryScreen final : public QWidget {
  Q_OBJECT
public:
  OfflineLibraryScreen(QList<DbRow> downloadedBooks, bool isLoading, std::optional<QString> errorText,
                       QWidget *parent = nullptr);
  OfflineLibraryScreen(QList<DbRow> downloadedBooks, bool isLoading, std::optional<QString> errorText,
                       PullToRefresh::Action onRetry, QWidget *parent = nullptr);

  static constexpr const char *emptyText = "شما کتاب دانلود شده\u200Cای ندارید.";
};

// The grid of stored books.
class OfflineBookBuilderWidget final : public QWidget {
  Q_OBJECT
public:
  explicit OfflineBookBuilderWidget(QList<DbRow> bookRows, bool isRtl = true, QWidget *parent = nullptr);
  // With a pull to refresh around the grid that runs `onPull`.
  OfflineBookBuilderWidget(QList<DbRow> bookRows, bool isRtl, PullToRefresh::Action onPull, QWidget *parent = nullptr);
  [[nodiscard]] const QList<DbRow> &bookRows() const { return bookRows_; }

private:
  QWidget *bookItem_(const DbRow &row);

  QList<DbRow> bookRows_;
  bool isRtl_;
};

// Whether the archive of a stored book or sample is on this machine: a row
// whose archive went (found damaged and removed) is no downloaded book.
[[nodiscard]] bool bookFileHere(const DbRow &row);

// Opens a stored book or sample from its book row (no network needed).
void openOfflineRow(QWidget *context, const DbRow &row);

#pragma once
// The reader's favourite documents: kept on the service, with a copy of
// their ids in the preference "favorites". A new instance at each use.
//
// Ids are compared as text after one leading "00" is dropped, so an id that
// reached one screen as "00123" (or as a number) and another as "123" is the
// same favourite everywhere.
#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <optional>

class QWidget;

// Tells every card showing a bookmark that the stored copy changed, so all
// cards of one document follow a toggle at once.
class FavoriteNotifier final : public QObject {
  Q_OBJECT
public:
  static FavoriteNotifier &instance();
Q_SIGNALS:
  void changed(const QJsonArray &favorites);
};

class FavoriteService {
public:
  // GET the list, store its ids under "favorites" and return them; nullopt
  // when the request did not succeed (the stored copy then stays).
  QCoro::Task<std::optional<QJsonArray>> getAllFav();
  // Toggles one document, deciding by the stored copy, and shows the outcome
  // as a notice in `context`'s window. The reply's "data", or nullopt.
  QCoro::Task<std::optional<QJsonValue>> addToFavorite(QString documentId, QWidget *context);

  // The stored copy; empty when absent or unreadable.
  static QJsonArray storedFavorites();
  // The id as compared: text (integral numbers without ".0"), one leading
  // "00" dropped.
  static QString normalizeId(const QJsonValue &id);
  static bool contains(const QJsonArray &favorites, const QString &documentId);

  static constexpr const char *addedText = "کتاب با موفقیت به علاقمندی ها اضافه شد.";
  static constexpr const char *removedText = "کتاب با موفقیت از علاقمندی ها حذف شد.";
  static constexpr const char *errorText = "مشکل در علاقمندی ها.";
};

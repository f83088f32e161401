#pragma once
// An interface language offered by the service.
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

struct LanguageModel {
  std::optional<QString> id;
  std::optional<QString> title;
  std::optional<QString> langTitle;
  std::optional<QString> short_;  // "short" is a keyword
  std::optional<QString> direction;
  std::optional<QString> image;

  // Every value must be a text or absent ("web_id" too, though it is not
  // kept); nullopt when one has another type.
  static std::optional<LanguageModel> fromJson(const QJsonObject &json);

  // The language's name in the interface's own language when its code is
  // one of the interface's; the service's title otherwise.
  [[nodiscard]] QString shownTitle() const;
  // The language to show as chosen: the one whose id is `storedId` (the
  // preference "lang_id"); without a match, the one whose code is the
  // interface's language; else the first. None in an empty list.
  static std::optional<LanguageModel> current(const QList<LanguageModel> &languages,
                                              const std::optional<QString> &storedId, const QString &interfaceLanguage);
};

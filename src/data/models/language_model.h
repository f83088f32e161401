#pragma once
// An interface language offered by the service.
#include <QJsonObject>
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
};

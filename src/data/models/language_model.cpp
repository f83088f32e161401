#include "data/models/language_model.h"

#include "core/json.h"

std::optional<LanguageModel> LanguageModel::fromJson(const QJsonObject &json) {
  LanguageModel m;
  bool ok = true;
  auto read = [&](const char *key) {
    bool fieldOk = true;
    auto v = json::optionalText(json, QString::fromLatin1(key), &fieldOk);
    ok = ok && fieldOk;
    return v;
  };
  m.id = read("id");
  m.title = read("title");
  m.langTitle = read("lang_title");
  m.short_ = read("short");
  m.direction = read("direction");
  m.image = read("image");
  read("web_id");
  if (!ok) return std::nullopt;
  return m;
}

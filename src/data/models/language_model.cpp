/*
 * Reads the service's language entries and picks which one to show. fromJson requires every key to
 * be a text or absent. shownTitle maps a language code to a translated name. current chooses from
 * a list by stored id, then by interface code, then by position.
 */
#include "data/models/language_model.h"

#include "core/json.h"
#include "core/localization.h"

std::optional<LanguageModel> LanguageModel::fromJson(const QJsonObject &json) {
  LanguageModel m;
  bool ok = true;
  // All keys are read even after a failure, and ok only ever goes from true to false, so one bad
  // value rejects the whole entry.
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

QString LanguageModel::shownTitle() const {
  // Each key at its own call, so the key check finds it.
  static const struct {
    const char *code;
    QString (*name)();
  } names[] = {{"en", [] { return loc::t("language_name_en"); }}, {"fa", [] { return loc::t("language_name_fa"); }},
               {"tr", [] { return loc::t("language_name_tr"); }}, {"ar", [] { return loc::t("language_name_ar"); }},
               {"ru", [] { return loc::t("language_name_ru"); }}, {"pa", [] { return loc::t("language_name_pa"); }},
               {"fr", [] { return loc::t("language_name_fr"); }}, {"ur", [] { return loc::t("language_name_ur"); }}};
  // The code is trimmed and lower-cased first, so " FA " matches "fa"; an unknown or missing code
  // falls back to title, or to an empty text.
  const QString code = short_.value_or(QString()).trimmed().toLower();
  for (const auto &n : names)
    if (code == QLatin1String(n.code)) return n.name();
  return title.value_or(QString());
}

std::optional<LanguageModel> LanguageModel::current(const QList<LanguageModel> &languages,
                                                    const std::optional<QString> &storedId,
                                                    const QString &interfaceLanguage) {
  if (languages.isEmpty()) return std::nullopt;
  if (storedId) {
    for (const LanguageModel &l : languages)
      if (l.id && *l.id == *storedId) return l;
  }
  // Only the entry's code is trimmed, and interfaceLanguage is compared as given, ignoring case,
  // so "fa" matches an entry whose short is " FA".
  for (const LanguageModel &l : languages)
    if (l.short_ && l.short_->trimmed().compare(interfaceLanguage, Qt::CaseInsensitive) == 0) return l;
  return languages.first();
}

#pragma once
// Addresses and credentials that come from the environment, with built-in
// defaults. Secrets have no default.
#include <QString>

namespace settings {
QString apiBase();            // LORVENDA_API_BASE
QString siteUrl();            // LORVENDA_SITE_URL
QString supportPhone();       // LORVENDA_SUPPORT_PHONE: printed on the gift card
QString paymentUrl();         // LORVENDA_PAYMENT_URL
QString dictionaryUrl();      // LORVENDA_DICTIONARY_URL
QString dictionaryToken();    // LORVENDA_DICTIONARY_TOKEN (no default)
QString dictionaryFilter();   // LORVENDA_DICTIONARY_FILTER: four dictionary ids, comma-separated
QString thesaurusUrl();       // LORVENDA_THESAURUS_URL
QString webSearchUrl();       // LORVENDA_WEB_SEARCH_URL
QString googleClientId();     // LORVENDA_GOOGLE_CLIENT_ID (no default)
QString googleClientSecret(); // LORVENDA_GOOGLE_CLIENT_SECRET (no default)
QString googleAuthUrl();      // LORVENDA_GOOGLE_AUTH_URL: Google's consent page
QString googleTokenUrl();     // LORVENDA_GOOGLE_TOKEN_URL: Google's token endpoint
QString passwordClientSecret(); // LORVENDA_CLIENT_SECRET: the password grant's client secret (no default)
QString dataDir();            // LORVENDA_DATA_DIR, else the user's application data folder
// Private temporary folder (mode 0700) for extracted books, share cards and
// staging files: one per user and data folder, so two copies with their own
// data folders never share one.
QString tempDir();
}  // namespace settings

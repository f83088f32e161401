#pragma once
// The endpoints of the local test store and the images it generates at start.
// Each area keeps its endpoints in a routes_<area>.cpp file of its own and
// registers them from its install function below.
#include <QByteArray>
#include <QJsonObject>
#include <QString>

class LocalStore;
class QImage;
struct StoreReply;
struct StoreRequest;

namespace storeroutes {
// Generates the images and registers every fixture endpoint on the store.
void install(LocalStore &store);

// One per area, called by install() in this order.
void installBooks(LocalStore &store);      // archives of bought books and samples
void installAuth(LocalStore &store);       // sign-in, SMS codes, Google
void installLibrary(LocalStore &store);    // the user's library, progress, highlights, favourites
void installHome(LocalStore &store);       // home sections and publishers strip
void installDocument(LocalStore &store);   // document page, comments, related books, cart
void installCommerce(LocalStore &store);   // payments, credit, discount codes, gift cards
void installCatalogue(LocalStore &store);  // paged lists, categories, contributors, sections
void installCommunity(LocalStore &store);  // competitions, news, questions and answers
void installProfile(LocalStore &store);    // profile lists, sessions, transactions
void installSearch(LocalStore &store);     // quick search
void installLookup(LocalStore &store);     // dictionary and thesaurus

// Makes the image served at "/images/" followed by `path` ("covers/10001.png")
// unless it is made already, so that serving it only sends its bytes; false
// when the store has no such image.
bool prepareImage(LocalStore &store, const QString &path);

// Shared by the areas.
// The image encoded as PNG.
QByteArray png(const QImage &img);
// "meta" of a list reply that holds every item on one page.
QJsonObject pagination(qsizetype total);
// "meta" of one page of a longer list.
QJsonObject pagination(qsizetype total, qsizetype perPage, qsizetype currentPage);
StoreReply unauthenticated();
// True when the request carries the demo account's bearer token.
bool isDemo(const StoreRequest &request);
// The demo account's record with its cart, library and credit as they stand now.
QJsonObject demoUser(const LocalStore &store);
// A text as the service compares titles: Arabic yeh and kaf as their Persian
// forms, no zero-width non-joiner, case folded.
QString foldTitle(const QString &text);
// Whether a title holds a searched word, compared as above.
bool titleMatches(const QString &title, const QString &word);
}  // namespace storeroutes

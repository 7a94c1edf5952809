#pragma once
// What the server says to a person, in German and in English, and which of
// the two a request asks for. German is the list's own language: English only
// for a request that ranks English above German. One table of every such
// text, the German beside its English; what a program reads (the receipt,
// "OK", status codes, the JSON's names) is no text of this table.

#include "common/Language.h"

#include <QByteArray>
#include <QString>

namespace HighscoreServer {

// The language of the answer to a request whose Accept-Language header is
// `header`: English when its q-values rank English ("en", "en-GB", ...) above
// German ("de", "de-AT", ...), "*" standing for either that it does not name;
// German else, also when it is missing or cannot be read.
Language LanguageOf(const QByteArray& header);

// "de" or "en", as a page's lang attribute.
QString LanguageTag(Language language);

// A text in each language, UTF-8.
struct Text {
    const char* german;
    const char* english;
};

QString In(Language language, const Text& text);

namespace Texts {
// The list page.
inline constexpr Text ListTitle{"Morvanispiel-Highscore", "Morvanispiel highscores"};
inline constexpr Text LevelsNavigation{"Stufe", "Level"};
inline constexpr Text PeriodsNavigation{"Zeitraum", "Period"};
inline constexpr Text NoEntries{"Noch keine Einträge.", "No entries yet."};
inline constexpr Text Rank{"Platz", "Rank"};
inline constexpr Text Name{"Name", "Name"};
inline constexpr Text Community{"Gemeinde", "Parish"}; // as the English game calls it
inline constexpr Text Points{"Punkte", "Points"};
inline constexpr Text Date{"Datum", "Date"};
inline constexpr Text New{"neu", "new"};
inline constexpr Text Unverified{"ungeprüft", "unverified"};
inline constexpr Text Today{"Heute", "Today"};
inline constexpr Text ThisWeek{"Diese Woche", "This week"};
inline constexpr Text ThisMonth{"Dieser Monat", "This month"};
inline constexpr Text AllTime{"Alle Zeiten", "All time"};
// Answers.
inline constexpr Text ListUnavailable{
    "Die Highscore-Liste ist gerade nicht erreichbar. Bitte später noch einmal.",
    "The highscore list cannot be reached just now. Please try again later."};
inline constexpr Text NotFound{"Nicht gefunden.", "Not found."};
inline constexpr Text BadRequest{"Fehlerhafte Anfrage.", "Bad request."};
inline constexpr Text TooSlow{"Die Anfrage kam nicht rechtzeitig an.",
                              "The request did not arrive in time."};
inline constexpr Text LengthNeeded{"Eine Einsendung braucht eine Content-Length.",
                                   "A submission needs a Content-Length."};
// %1: the most bytes taken.
inline constexpr Text TooLarge{"Der Inhalt ist größer als %1 Bytes.",
                               "The body is larger than %1 bytes."};
inline constexpr Text NoEncoding{"Content-Encoding wird nicht angenommen.",
                                 "No Content-Encoding is taken."};
inline constexpr Text Stopping{"Der Server hält gerade an. Bitte später noch einmal.",
                               "The server is stopping. Please try again later."};
inline constexpr Text TooManySubmissions{
    "Zu viele Einsendungen von dieser Adresse. Bitte in einer Minute noch einmal.",
    "Too many submissions from this address. Please try again in a minute."};
inline constexpr Text ScoresUnavailable{
    "Die Highscore-Liste nimmt gerade keine Punkte an. Bitte später noch einmal.",
    "The highscore list cannot take scores just now. Please try again later."};
inline constexpr Text RecordsUnavailable{
    "Die Highscore-Liste nimmt gerade keine Spielverläufe an. Bitte später noch einmal.",
    "The highscore list cannot take records just now. Please try again later."};
inline constexpr Text RecordsWaiting{
    "Zu viele Spielverläufe warten auf ihre Prüfung. Bitte später noch einmal.",
    "Too many records wait to be checked. Please try again later."};
inline constexpr Text UnknownReceipt{"Auf diesen Beleg wurden keine Punkte angenommen.",
                                     "No score was answered with this receipt."};
inline constexpr Text UsedReceipt{"Dieser Beleg ist schon benutzt.",
                                  "This receipt has been used already."};
inline constexpr Text ExpiredReceipt{"Dieser Beleg ist abgelaufen.", "This receipt has expired."};
inline constexpr Text OnlyChunked{"Als Transfer-Encoding wird nur chunked angenommen.",
                                  "No Transfer-Encoding but chunked is taken."};
} // namespace Texts

} // namespace HighscoreServer

#pragma once
// The receipt a highscore server that checks scores answers a stored one
// with, and which the game sends back with the game's record: 32
// lower-case hexadecimal digits.

#include <QByteArrayView>
#include <algorithm>

namespace ReceiptToken {

inline constexpr qsizetype Length = 32;

// Whether `text` is a receipt, spelt exactly so.
inline bool IsToken(QByteArrayView text) {
    return text.size() == Length && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

} // namespace ReceiptToken

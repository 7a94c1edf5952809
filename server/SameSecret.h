#pragma once
// Secrets compared without stopping at the first difference, so the time
// taken says nothing about how much of one was right.

#include <QByteArray>

namespace HighscoreServer {

inline bool SameSecret(const QByteArray& a, const QByteArray& b) {
    unsigned char differ = a.size() == b.size() ? 0 : 1;
    for (qsizetype i = 0; i < a.size(); ++i)
        differ |= static_cast<unsigned char>(a[i] ^ (i < b.size() ? b[i] : 0));
    return differ == 0;
}

} // namespace HighscoreServer

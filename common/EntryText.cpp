/*
 * Accepts a text by its length first, then by looking up each UTF-16 unit; empty text passes.
 */
#include "common/EntryText.h"

#include "common/Windows1252.h"

#include <algorithm>

namespace EntryText {

bool Storable(QStringView text) {
    return text.size() <= Longest && std::all_of(text.begin(), text.end(), [](QChar c) {
               return Windows1252::FromUnicode(c.unicode()).has_value();
           });
}

} // namespace EntryText

/*
 * Storable text is Acceptable, anything else Invalid; Intermediate is never returned.
 */
#include "windows/EntryValidator.h"

#include "common/EntryText.h"

QValidator::State TEntryValidator::validate(QString& input, int&) const {
    return EntryText::Storable(input) ? Acceptable : Invalid;
}

// libFuzzer target: the reader of a game's record, fed whatever a client might
// send. Run through `make fuzz`.

#include "game/GameRecord.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const GameRecord::Decoded decoded = GameRecord::Decode(text);
    // Either a record or a reason, never both, never neither.
    if (decoded.record.has_value() == (decoded.refusal != nullptr))
        std::abort();
    if (!decoded.record)
        return 0;
    const GameRecord::Record& record = *decoded.record;
    for (const GameRecord::Press& press : record.presses)
        if (press.x < 0 || press.x >= record.fieldWidth || press.y < 0 ||
            press.y >= record.fieldHeight || press.ticksBefore >= record.lostAtTick)
            std::abort();
    if (record.lostAtTick > GameRecord::MaxTicks)
        std::abort();
    // A record read is written back as one that reads the same.
    const GameRecord::Decoded again = GameRecord::Decode(GameRecord::Encode(record));
    if (!again.record || !(*again.record == record))
        std::abort();
    return 0;
}

/*
 * Turns a lost game into base64url text and back. The bytes are a version byte, then numbers of
 * varying length: level, seed, field width and height, the count of presses, a tick difference and
 * a place for each press, and last the ticks from the final press to the loss. Decode reads them
 * in the order Encode writes them, so the two must change together. It checks each value against
 * its limits before narrowing it or reserving memory for it.
 */
#include "game/GameRecord.h"

#include "common/Levels.h"

namespace GameRecord {
namespace {

constexpr auto Base64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

// Writes seven bits at a time, lowest first, with the top bit set while more follow. 300 becomes
// 0xAC 0x02, and 0 takes a single zero byte.
void PutNumber(QByteArray& out, std::uint64_t value) {
    while (value >= 0x80) {
        out.append(static_cast<char>((value & 0x7F) | 0x80));
        value >>= 7;
    }
    out.append(static_cast<char>(value));
}

// Reads the numbers of a record in order; the first fault sticks.
class NumberReader {
public:
    // Reading starts at the second byte, so Decode checks for an empty array first. The view needs
    // the bytes to outlive the reader.
    explicit NumberReader(QByteArrayView bytes) : bytes_(bytes) {}

    // An unsigned 32-bit number in at most five bytes, written shortest.
    std::uint32_t Next() {
        // Five groups can hold 35 bits, so the value is gathered in 64 and compared with the
        // 32-bit limit before narrowing.
        std::uint64_t value = 0;
        for (int shift = 0; shift < 35; shift += 7) {
            if (at_ >= bytes_.size()) {
                // A failed read gives 0 and leaves the flag set, so a caller may read several
                // numbers and ask once, before using them.
                failed_ = true;
                return 0;
            }
            const auto byte = static_cast<std::uint8_t>(bytes_[at_++]);
            value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
            if ((byte & 0x80) == 0) {
                // A zero last byte after the first is a longer way to write a
                // shorter number: one record, one spelling.
                if ((byte == 0 && shift > 0) || value > UINT32_MAX)
                    break;
                return static_cast<std::uint32_t>(value);
            }
        }
        // Reached by a fifth byte that announces another, by a number over 32 bits, and by a
        // padded spelling such as 0x80 0x00 for zero.
        failed_ = true;
        return 0;
    }

    bool Failed() const { return failed_; }
    qsizetype Left() const { return bytes_.size() - at_; }

private:
    QByteArrayView bytes_;
    qsizetype at_ = 1; // after the version byte
    bool failed_ = false;
};

Decoded Refused(const char* why) {
    return {std::nullopt, why};
}

} // namespace

QByteArray Encode(const Record& record) {
    QByteArray bytes;
    bytes.append(static_cast<char>(Version));
    PutNumber(bytes, static_cast<std::uint32_t>(record.level));
    PutNumber(bytes, record.seed);
    PutNumber(bytes, static_cast<std::uint32_t>(record.fieldWidth));
    PutNumber(bytes, static_cast<std::uint32_t>(record.fieldHeight));
    PutNumber(bytes, record.presses.size());
    std::uint32_t ticks = 0;
    for (const Press& press : record.presses) {
        // The presses must be in tick order, or this unsigned difference wraps. Two presses after
        // the same tick give 0.
        PutNumber(bytes, press.ticksBefore - ticks);
        // Position as one number, row by row: on a field 640 wide, x 10 and y 2 give 1290, which
        // Decode splits again by remainder and division.
        PutNumber(bytes, static_cast<std::uint64_t>(press.x) +
                             static_cast<std::uint64_t>(record.fieldWidth) *
                                 static_cast<std::uint64_t>(press.y));
        ticks = press.ticksBefore;
    }
    // Needs a finished game: lostAtTick must lie after the last press, or Decode refuses the text.
    PutNumber(bytes, record.lostAtTick - ticks);
    return bytes.toBase64(Base64Url);
}

Decoded Decode(QByteArrayView text) {
    // Checked first, so an overlong text is neither copied nor decoded.
    if (text.size() > MaxEncodedSize)
        return Refused("record too long");
    // Without the abort flag, characters outside the alphabet would be skipped, and many texts
    // would pass for one record.
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
        text.toByteArray(), Base64Url | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return Refused("record not base64url");
    const QByteArray& bytes = decoded.decoded;
    if (bytes.isEmpty() || static_cast<std::uint8_t>(bytes[0]) != Version)
        return Refused("unknown record version");

    NumberReader numbers(bytes);
    Record record;
    const std::uint32_t level = numbers.Next();
    record.seed = numbers.Next();
    const std::uint32_t width = numbers.Next();
    const std::uint32_t height = numbers.Next();
    const std::uint32_t count = numbers.Next();
    if (numbers.Failed())
        return Refused("record cut short or malformed");
    // The unsigned comparison comes first so that the cast to int cannot go out of range; the
    // lookup then refuses numbers that no level has.
    if (level > static_cast<std::uint32_t>(Levels::Last) ||
        Levels::Find(static_cast<int>(level)) == nullptr)
        return Refused("no such level");
    // A width of at least 1 also keeps the division by it below valid.
    if (width < 1 || width > MaxFieldSide || height < 1 || height > MaxFieldSide)
        return Refused("field size out of bounds");
    // Every press takes two bytes at least: a count beyond that is a lie, and
    // reserving for it would cost memory the record never pays for.
    if (count > MaxPresses || count > numbers.Left() / 2)
        return Refused("too many presses");
    record.level = static_cast<int>(level);
    record.fieldWidth = static_cast<int>(width);
    record.fieldHeight = static_cast<int>(height);
    record.presses.reserve(count);

    const std::uint64_t places = static_cast<std::uint64_t>(width) * height;
    // Kept in 64 bits, so adding a 32-bit difference cannot wrap before the limit is checked.
    std::uint64_t ticks = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        ticks += numbers.Next();
        const std::uint32_t place = numbers.Next();
        if (numbers.Failed())
            return Refused("record cut short or malformed");
        if (ticks > MaxTicks)
            return Refused("game too long");
        // This one test bounds both coordinates: a 640 x 480 field has 307200 places, and the
        // last, 307199, is x 639, y 479.
        if (place >= places)
            return Refused("press outside the field");
        record.presses.push_back({static_cast<std::uint32_t>(ticks),
                                  static_cast<int>(place % width),
                                  static_cast<int>(place / width)});
    }
    const std::uint32_t untilLost = numbers.Next();
    if (numbers.Failed())
        return Refused("record cut short or malformed");
    // Leftover bytes are refused, so a record cannot be respelt by adding a tail.
    if (numbers.Left() != 0)
        return Refused("bytes after the record");
    // The loss comes in a tick after the last press.
    if (untilLost == 0)
        return Refused("game lost before its last press");
    ticks += untilLost;
    if (ticks > MaxTicks)
        return Refused("game too long");
    record.lostAtTick = static_cast<std::uint32_t>(ticks);
    return {std::move(record), nullptr};
}

} // namespace GameRecord

#include "view/ValueText.h"

#include <algorithm>

namespace valuetext {

namespace {

bool continuesCharacter(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The bytes decoded at a time: the text as UTF-16 would be twice the value.
constexpr size_t pieceBytes = size_t(1) << 20;

// The start of the text up to at least this many bytes, ending where no
// character is cut: a lead byte's continuation bytes are three at most.
std::string_view wholeStart(std::string_view text, size_t bytes)
{
    size_t end = bytes;
    while (end < text.size() && end - bytes < 3 && continuesCharacter(text[end]))
        ++end;
    return text.substr(0, end);
}

} // namespace

std::string_view utf8Start(std::string_view text, size_t bytes)
{
    if (text.size() <= bytes)
        return text;
    size_t end = bytes;
    // Back to the lead byte of the character the cut falls in; at most three
    // bytes continue one.
    while (end > 0 && bytes - end < 3 && continuesCharacter(text[end]))
        --end;
    return text.substr(0, continuesCharacter(text[end]) ? bytes : end);
}

qsizetype characterCount(std::string_view text)
{
    qsizetype characters = 0;
    while (!text.empty()) {
        // Each piece ends before a character's lead byte, so it reads as it
        // does within the whole text.
        const std::string_view piece = text.size() <= pieceBytes ? text : wholeStart(text, pieceBytes);
        const QString decoded = QString::fromUtf8(piece.data(), qsizetype(piece.size()));
        characters += decoded.size()
            - qsizetype(std::count_if(decoded.begin(), decoded.end(), [](QChar unit) { return unit.isLowSurrogate(); }));
        text.remove_prefix(piece.size());
    }
    return characters;
}

QString firstCharacters(std::string_view text, qsizetype characters)
{
    // No character takes more than four bytes, nor fewer than one.
    QString start = QString::fromUtf8(utf8Start(text, size_t(characters) * 4));
    qsizetype units = 0;
    for (qsizetype counted = 0; units < start.size() && counted < characters; ++counted)
        units += start[units].isHighSurrogate() && units + 1 < start.size() ? 2 : 1;
    start.truncate(units);
    return start;
}

bool hasUnbrokenRun(const QString& text, qsizetype longest)
{
    qsizetype run = 0;
    for (const QChar character : text) {
        run = character.isSpace() ? 0 : run + 1;
        if (run > longest)
            return true;
    }
    return false;
}

} // namespace valuetext

/*
 * Builds delimited text by appending to a string the caller owns. delimitedLine uses the same
 * appendValue, appendSeparator and appendLineEnd that a caller making a line piece by piece uses,
 * so both ways give the same bytes. NULL and empty text are settled in appendValue, quoting one
 * step below in appendField.
 */
#include "data/export/DelimitedText.h"

#include <algorithm>
#include <array>

namespace {

char separator(Delimiter delimiter)
{
    return delimiter == Delimiter::Tab ? '\t' : ',';
}

// The characters that make a field quoted, by byte; one look-up per byte
// keeps long text quick.
using Specials = std::array<bool, 256>;

Specials specialsFor(Delimiter delimiter)
{
    Specials specials{};
    for (const char character : {separator(delimiter), '"', '\r', '\n'})
        specials[static_cast<unsigned char>(character)] = true;
    return specials;
}

bool needsQuotes(std::string_view value, Delimiter delimiter)
{
    // Both tables are built on the first call and only read after that.
    static const Specials tab = specialsFor(Delimiter::Tab);
    static const Specials comma = specialsFor(Delimiter::Comma);
    const Specials& specials = delimiter == Delimiter::Tab ? tab : comma;
    // Where char is signed, a UTF-8 byte such as 0xC3 would be a negative index without the cast.
    return std::any_of(value.begin(), value.end(),
                       [&](char character) { return specials[static_cast<unsigned char>(character)]; });
}

void appendField(std::string& line, std::string_view value, Delimiter delimiter)
{
    if (!needsQuotes(value, delimiter)) {
        line += value;
        return;
    }
    line += '"';
    // Each pass copies up to and including the next quote, then adds a second one: a"b goes out as
    // a"" and then b, so the field reads "a""b". After a final quote, from equals the length and
    // substr gives empty text.
    for (size_t from = 0;;) {
        const size_t quote = value.find('"', from);
        line += value.substr(from, quote == std::string_view::npos ? quote : quote + 1 - from);
        if (quote == std::string_view::npos)
            break;
        line += '"';
        from = quote + 1;
    }
    line += '"';
}

} // namespace

std::string delimitedField(std::string_view value, Delimiter delimiter)
{
    std::string field;
    appendField(field, value, delimiter);
    return field;
}

void appendValue(std::string& line, std::optional<std::string_view> value, Delimiter delimiter)
{
    if (!value)
        return;
    // CSV loaders read an empty unquoted field as NULL, so empty text is
    // quoted; a pasted cell cannot be NULL, so the clipboard leaves it bare.
    if (value->empty() && delimiter == Delimiter::Comma)
        line += "\"\"";
    else
        appendField(line, *value, delimiter);
}

void appendSeparator(std::string& line, Delimiter delimiter)
{
    line += separator(delimiter);
}

void appendLineEnd(std::string& line, Delimiter delimiter)
{
    line += delimiter == Delimiter::Comma ? "\r\n" : "\n";
}

std::string delimitedLine(const std::vector<CellValue>& fields, Delimiter delimiter)
{
    std::string line;
    for (size_t index = 0; index < fields.size(); ++index) {
        if (index > 0)
            appendSeparator(line, delimiter);
        appendValue(line, fields[index], delimiter);
    }
    appendLineEnd(line, delimiter);
    return line;
}

std::string hexText(std::string_view bytes)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const unsigned char byte : bytes) {
        // The high half comes first, so byte 0x4F becomes 4F; byte is unsigned, which keeps the
        // shifted index within 0 to 15.
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
    }
    return text;
}

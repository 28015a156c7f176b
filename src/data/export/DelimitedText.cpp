#include "data/export/DelimitedText.h"

namespace {

char separator(Delimiter delimiter)
{
    return delimiter == Delimiter::Tab ? '\t' : ',';
}

} // namespace

std::string delimitedField(std::string_view value, Delimiter delimiter)
{
    const char special[] = {separator(delimiter), '"', '\r', '\n'};
    if (value.find_first_of(std::string_view(special, sizeof special)) == std::string_view::npos)
        return std::string(value);
    std::string quoted = "\"";
    quoted.reserve(value.size() + 2);
    for (const char character : value) {
        if (character == '"')
            quoted += '"';
        quoted += character;
    }
    quoted += '"';
    return quoted;
}

std::string delimitedLine(const std::vector<CellValue>& fields, Delimiter delimiter)
{
    std::string line;
    for (size_t index = 0; index < fields.size(); ++index) {
        if (index > 0)
            line += separator(delimiter);
        if (!fields[index])
            continue;
        // CSV loaders read an empty unquoted field as NULL, so empty text is
        // quoted; a pasted cell cannot be NULL, so the clipboard leaves it bare.
        if (fields[index]->empty() && delimiter == Delimiter::Comma)
            line += "\"\"";
        else
            line += delimitedField(*fields[index], delimiter);
    }
    line += delimiter == Delimiter::Comma ? "\r\n" : "\n";
    return line;
}

std::string hexText(std::string_view bytes)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const unsigned char byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
    }
    return text;
}

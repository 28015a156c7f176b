#pragma once

#include <QString>

// True when every character of the text can be typed and shown: no control
// characters and no lone surrogates. A character outside the Basic
// Multilingual Plane counts as the one character its surrogate pair makes.
inline bool isPrintableText(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (qsizetype at = 0; at < text.size(); ++at) {
        char32_t character = text[at].unicode();
        if (text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate()) {
            character = QChar::surrogateToUcs4(text[at], text[at + 1]);
            ++at;
        }
        if (!QChar::isPrint(character))
            return false;
    }
    return true;
}

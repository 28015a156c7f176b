#pragma once

#include <QString>

#include <string_view>

// Bounded pieces of a value's UTF-8 text, for showing values of any size:
// Qt lays out and elides all of the text it is given.
namespace valuetext {

// The start of the text, at most this many bytes, never cutting a character.
std::string_view utf8Start(std::string_view text, size_t bytes);
// The characters (code points) QString::fromUtf8 reads from the text, each
// invalid byte as one, counted a piece at a time.
qsizetype characterCount(std::string_view text);
// The first characters (code points) QString::fromUtf8 reads from the text.
QString firstCharacters(std::string_view text, qsizetype characters);
// Whether some run of more than this many characters has no space to wrap a
// line at: wrapping at word boundaries takes time that grows with the square
// of such a run.
bool hasUnbrokenRun(const QString& text, qsizetype longest);

} // namespace valuetext

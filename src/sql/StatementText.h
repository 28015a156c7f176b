#pragma once

#include <QString>
#include <QStringList>

// The text sent for the query's lines: each line followed by CR LF, the last
// one included; no lines give an empty text.
QString statementText(const QStringList& lines);

// The lines of the editor's text, raw or plain. CR LF, LF, CR and the
// document's paragraph and line separators each end a line; a break
// at the very end starts no further line, so a trailing line break does not
// change the statement.
QStringList editorLines(const QString& text);

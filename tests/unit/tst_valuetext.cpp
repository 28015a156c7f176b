/*
 * Checks the valuetext functions against fixed expectations and against QString's own decoding of
 * the same UTF-8, invalid bytes included. Each test slot runs once per row of the slot with the
 * same name plus "_data", and QFETCH must repeat a column's name and type exactly. No state passes
 * from one slot to another.
 */
#include "view/ValueText.h"

#include <QTest>

#include <string>

namespace {

// Pieces of text are decoded a mebibyte at a time.
constexpr size_t mebibyte = size_t(1) << 20;

// Filler of this many bytes, then the tail: a tail at the piece's end puts
// its characters across the boundary.
std::string filled(size_t bytes, const std::string& tail)
{
    return std::string(bytes, 'a') + tail;
}

} // namespace

// Bounded starts and piecewise counts of UTF-8 text read as QString reads
// the whole text.
class TestValueText : public QObject {
    Q_OBJECT

private slots:
    void countsWhatQStringReads_data()
    {
        QTest::addColumn<std::string>("text");
        QTest::newRow("empty") << std::string();
        QTest::newRow("two-byte character across the first piece's end") << filled(mebibyte - 1, "\u00e9b");
        // Two of the first character's three bytes end the first piece and the third opens the
        // next; the second character then lies wholly in the next piece.
        QTest::newRow("three-byte character across it") << filled(mebibyte - 2, "\u20ac\u20acb");
        QTest::newRow("four-byte character across it") << filled(mebibyte - 3, "\U0001F600\U0001F600");
        QTest::newRow("four-byte character after it") << filled(mebibyte, "\U0001F600");
        // E2 82 82 is a well-formed character split after its first byte. Two stray continuation
        // bytes and a lead byte with nothing after it follow.
        QTest::newRow("invalid bytes across it") << filled(mebibyte - 1, "\xE2\x82\x82\x82\x82\xC3");
        QTest::newRow("cut character at the end") << filled(2 * mebibyte + 5, "\xF0\x9F\x98");
        // Two of the nine bytes fall in the first piece and seven in the second.
        QTest::newRow("stray continuation bytes") << filled(mebibyte - 2, std::string(9, '\x80'));
    }

    void countsWhatQStringReads()
    {
        QFETCH(std::string, text);
        // toUcs4 gives one element per code point, whereas QString::size would count a character
        // beyond U+FFFF as two.
        QCOMPARE(valuetext::characterCount(text), QString::fromStdString(text).toUcs4().size());
    }

    void startsAreStartsOfWhatQStringReads_data()
    {
        QTest::addColumn<std::string>("text");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("start");
        QTest::newRow("short text whole") << std::string("ab\u00e9") << 10 << QStringLiteral("ab\u00e9");
        // The two-byte character takes bytes 3 and 4, so a limit of 3 leaves only the two letters.
        QTest::newRow("cut before a two-byte character") << std::string("ab\u00e9c") << 3 << QStringLiteral("ab");
        QTest::newRow("cut before a four-byte character")
            << std::string("a\U0001F600b") << 4 << QStringLiteral("a");
        QTest::newRow("cut after it") << std::string("a\U0001F600b") << 5 << QStringLiteral("a\U0001F600");
        // Each stray byte decodes to its own U+FFFD, so five bytes give the letter and four
        // replacements.
        QTest::newRow("invalid bytes cut as single ones")
            << std::string("a\x80\x80\x80\x80\x80") << 5 << QStringLiteral("a\uFFFD\uFFFD\uFFFD\uFFFD");
    }

    // A start in bytes never ends within a character.
    void startsAreStartsOfWhatQStringReads()
    {
        QFETCH(std::string, text);
        QFETCH(int, limit);
        QFETCH(QString, start);
        const std::string_view cut = valuetext::utf8Start(text, size_t(limit));
        QVERIFY(cut.size() <= size_t(limit));
        QCOMPARE(QString::fromUtf8(cut.data(), qsizetype(cut.size())), start);
    }

    void firstCharactersCountCodePoints_data()
    {
        QTest::addColumn<std::string>("text");
        QTest::addColumn<int>("characters");
        QTest::addColumn<QString>("first");
        QTest::newRow("a pair is one character") << std::string("\U0001F600\U0001F600x") << 1
                                                 << QStringLiteral("\U0001F600");
        // Four characters here are 1 + 2 + 3 + 4 = 10 bytes of UTF-8 but five UTF-16 units, so
        // counting either would give another result.
        QTest::newRow("mixed widths") << std::string("a\u00e9\u20ac\U0001F600b") << 4
                                      << QStringLiteral("a\u00e9\u20ac\U0001F600");
        QTest::newRow("fewer than asked") << std::string("ab") << 5 << QStringLiteral("ab");
        // The literal is split because "abc" would otherwise be read as more hex digits of the
        // \xFE escape.
        QTest::newRow("invalid bytes one each") << std::string("\xFF\xFE" "abc") << 3
                                                << QStringLiteral("\uFFFD\uFFFDa");
    }

    void firstCharactersCountCodePoints()
    {
        QFETCH(std::string, text);
        QFETCH(int, characters);
        QFETCH(QString, first);
        QCOMPARE(valuetext::firstCharacters(text, characters), first);
    }

    void unbrokenRuns_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("longer");
        // A run of exactly the limit does not count as longer.
        QTest::newRow("run of the limit") << QString(5, 'x') + QStringLiteral(" ") + QString(5, 'y') << false;
        QTest::newRow("run past the limit") << QStringLiteral("ab ") + QString(6, 'x') << true;
        QTest::newRow("line breaks break runs") << QString(4, 'x') + QStringLiteral("\n") + QString(4, 'x') << false;
    }

    void unbrokenRuns()
    {
        QFETCH(QString, text);
        QFETCH(bool, longer);
        QCOMPARE(valuetext::hasUnbrokenRun(text, 5), longer);
    }
};

QTEST_APPLESS_MAIN(TestValueText)
#include "tst_valuetext.moc"

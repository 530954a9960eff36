/*
 * Feeds terminal output, cut into pieces, to a TerminalText and compares the text, the styled runs
 * and the redraw flag of each TerminalPiece that comes back. Two table-driven tests split the
 * cases by that flag: one requires that no piece redraws the open line, the other records the flag
 * as a leading ^. One TerminalText lives through all the pieces of a row, so a row with several
 * pieces also checks what is carried from one Feed to the next. The last test sends random text
 * through the parser and on to ErrorLocations, and checks limits instead of exact results.
 */
#include "lang/ErrorLocations.h"
#include "lang/TerminalText.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

// "start+length:style" for each run, the style as fg/bg in hex (- for the default) and b, i, u.
QStringList Runs(const TerminalPiece &piece)
{
    QStringList out;
    // The hex has no leading zeros: 0x00a000 reads a000, 0x010203 reads 10203 and black reads 0.
    // Expected strings in the tables must be written the same way.
    auto colour = [](qint32 c) { return c == TextStyle::Default ? QStringLiteral("-") : QString::number(c, 16); };
    for (const StyledRun &run : piece.runs)
        out << QStringLiteral("%1+%2:%3/%4%5%6%7")
                   .arg(run.start)
                   .arg(run.length)
                   .arg(colour(run.style.foreground), colour(run.style.background))
                   .arg(run.style.bold ? "b" : "")
                   .arg(run.style.italic ? "i" : "")
                   .arg(run.style.underline ? "u" : "");
    return out;
}

} // namespace

class tst_TerminalText : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs a test with its rows by name: the _data slot runs first, then the test once
    // per row. The two must be renamed together.
    void plainTextAndStyles_data();
    void plainTextAndStyles();
    void redrawnLineKeepsItsLastState_data();
    void redrawnLineKeepsItsLastState();
    void arbitraryBytesNeverBreakIt();
};

void tst_TerminalText::plainTextAndStyles_data()
{
    QTest::addColumn<QStringList>("pieces");
    QTest::addColumn<QString>("text"); // all pieces' text
    QTest::addColumn<QStringList>("runs"); // of the last piece

    // Text in the default style gets no run at all, so an empty list means that nothing in the
    // last piece is styled.
    QTest::newRow("plain text passes") << QStringList{"a.c:1:1: error: x\r\nb\tc\n"} << "a.c:1:1: error: x\r\nb\tc\n"
                                       << QStringList{};
    // Recorded: gcc -fdiagnostics-color=always
    QTest::newRow("gcc's colours")
        << QStringList{"\x1b[01m\x1b[Kmain.c:2:25:\x1b[m\x1b[K \x1b[01;31m\x1b[Kerror: \x1b[m\x1b[K‘y’ undeclared\n"}
        << "main.c:2:25: error: ‘y’ undeclared\n" << QStringList{"0+12:-/-b", "13+7:cd0000/-b"};
    // Recorded: cargo with CARGO_TERM_COLOR=always
    QTest::newRow("cargo's bright colours")
        << QStringList{"\x1b[0m\x1b[1m\x1b[91merror[E0425]\x1b[0m\x1b[1m: cannot find\x1b[0m\n"}
        << "error[E0425]: cannot find\n" << QStringList{"0+12:ff0000/-b", "12+13:-/-b"};
    // Of the 256 colours, 196 is 16 + 5*36, the cube's full red, and 21 is 16 + 5, its full blue.
    // 244 is a grey of 8 + 10*(244-232) = 128, or 80 in hex. The colon notation has an empty field
    // before the three colour values, which must not be taken for red.
    QTest::newRow("256 colours and 24-bit colours, both notations")
        << QStringList{"\x1b[38;5;196ma\x1b[48;5;21mb\x1b[0;38;2;1;2;3mc\x1b[38:2::16:32:48md\x1b[38;5;244me\x1b[m"}
        << "abcde"
        << QStringList{"0+1:ff0000/-", "1+1:ff0000/ff", "2+1:10203/-", "3+1:102030/-", "4+1:808080/-"};
    // Default colours have no value that could be swapped, so inverse turns them into white on
    // black, ffffff/0. At v, 39 brings back the default foreground and the run list ends before
    // it.
    QTest::newRow("italic, underline, their ends, inverse")
        << QStringList{"\x1b[3;4mx\x1b[23my\x1b[24;7mz\x1b[27;33mw\x1b[39mv"} << "xyzwv"
        << QStringList{"0+1:-/-iu", "1+1:-/-u", "2+1:ffffff/0", "3+1:9a7a00/-"};
    // The first escape sequence is complete only in the third piece. The second one, cut right
    // after its escape character, resets the style, so c has no run.
    QTest::newRow("sequence cut between pieces") << QStringList{"a\x1b[0", "1;3", "1mb\x1b", "[0mc"} << "abc"
                                                 << QStringList{};
    // Titles and hyperlinks may end with BEL or with escape and backslash, and both endings occur
    // here. The link's visible text stays. The literal is split before "7ok" because a hex escape
    // in C++ would take in the 7 as another digit.
    QTest::newRow("cursor moves, erases, titles and hyperlinks are dropped")
        << QStringList{"\x1b[2J\x1b[H\x1b]0;title\x07\x1b]8;;http://x\x1b\\link\x1b]8;;\x1b\\\x1b[?25l\x1b(B\x07\x1b" "7ok\n"}
        << "linkok\n" << QStringList{};
    // Run positions count from the start of their own piece: " still" is 6 characters from 0,
    // although the colour was set in the piece before. The line feed is outside the run.
    QTest::newRow("a style goes on into the next piece") << QStringList{"\x1b[31mred", " still\n"}
                                                         << "red still\n" << QStringList{"0+6:cd0000/-"};
    // U+009B does in one character what escape and [ do in two.
    QTest::newRow("8-bit control sequence") << QStringList{QString("a") + QChar(0x9B) + "31mb"} << "ab"
                                            << QStringList{"1+1:cd0000/-"};
    // Only the first 64 characters of parameters are read: the 31 after them is not.
    QTest::newRow("more parameters than are read, whole and cut in two")
        << QStringList{"\x1b[" + QString("0;").repeated(20),
                       QString("0;").repeated(20) + "1;31my\x1b[01" + QString(";1").repeated(40) + ";31mx"}
        << "yx" << QStringList{"1+1:-/-b"};
    QTest::newRow("a broken sequence gives back what follows") << QStringList{"a\x1b[12\nb"} << "a\nb"
                                                                << QStringList{};
    // NUL is added as a QChar because a string literal would end there. "c" is a literal of its
    // own, as it would otherwise be read as a hex digit of \x01.
    QTest::newRow("NUL passes, DEL and other controls go") << QStringList{QString("a") + QChar(0) + "b\x7f\x01" "c"}
                                                           << QString("a") + QChar(0) + "bc" << QStringList{};
    // Controls at every place of a long run of text, next to the characters
    // that are printed (U+007E, U+00A0, U+00FF) at both ends of the C1 range.
    QTest::newRow("controls among long text, wherever they lie")
        << QStringList{QString("0123456789") + QChar(0x7F) + "abcdefg" + QChar(0x80) + "hijklmnopq" + QChar(0x9C)
                       + QChar(0x7E) + QChar(0xA0) + QChar(0xFF) + "rstu" + QChar(0x85) + "vwxyz" + QChar(0x1F)
                       + QChar(0x01) + " \u3042" + QChar(0x9F) + "an APC string" + QChar(0x9C) + "\n"}
        << QString("0123456789abcdefghijklmnopq") + QChar(0x7E) + QChar(0xA0) + QChar(0xFF) + "rstuvwxyz \u3042\n"
        << QStringList{};
}

void tst_TerminalText::plainTextAndStyles()
{
    QFETCH(QStringList, pieces);
    QFETCH(QString, text);
    QFETCH(QStringList, runs);
    TerminalText terminal;
    QString all;
    // Outlives the loop because only the last piece's runs are compared.
    TerminalPiece last;
    for (const QString &raw : pieces) {
        last = terminal.Feed(raw);
        // A redraw replaces text given earlier, so joining the pieces would no longer give what
        // stands on the screen. Such cases belong in the other table.
        QVERIFY(!last.redrawsOpenLine);
        all += last.text;
    }
    QCOMPARE(all, text);
    QCOMPARE(Runs(last), runs);
}

void tst_TerminalText::redrawnLineKeepsItsLastState_data()
{
    QTest::addColumn<QStringList>("pieces");
    QTest::addColumn<QStringList>("given"); // each piece's text, "^" in front when it redraws the open line
    QTest::addColumn<QStringList>("runs");  // of the last piece

    // States overwritten within one piece are settled before the piece is given out, so only the
    // last one appears and nothing is marked as a redraw.
    QTest::newRow("progress meter in one piece") << QStringList{"10%\r50%\r100%\n"} << QStringList{"100%\n"}
                                                 << QStringList{};
    QTest::newRow("progress meter across pieces") << QStringList{"10%", "\r50%", "\r100% done\n"}
                                                  << QStringList{"10%", "^50%", "^100% done\n"} << QStringList{};
    // A CR at the end of a piece may be a line end's first half or a return to the line's start.
    // It is held back until the next character decides, so the first piece gives "ok" and the
    // second the whole "\r\n".
    QTest::newRow("CR LF cut between pieces is a line end") << QStringList{"ok\r", "\nnext"}
                                                            << QStringList{"ok", "\r\nnext"} << QStringList{};
    // The first state has 24 characters and the second 13. Without the erase, the last 11 of the
    // old state would stay behind the new one.
    QTest::newRow("a shorter state erased to the end")
        << QStringList{"[1/2] Building long name", "\r[2/2] Linking\x1b[K\n"}
        << QStringList{"[1/2] Building long name", "^[2/2] Linking\n"} << QStringList{};
    QTest::newRow("overwrite keeps the rest, as a terminal shows it") << QStringList{"abcdef\rXY\n"}
                                                                      << QStringList{"XYcdef\n"} << QStringList{};
    // A redraw gives the whole open line again, not just the changed character, so the receiver
    // can replace the line as it stands.
    QTest::newRow("a spinner drawn with backspaces") << QStringList{"wait |", "\b/", "\b-\n"}
                                                     << QStringList{"wait |", "^wait /", "^wait -\n"} << QStringList{};
    QTest::newRow("colours of the redrawn state")
        << QStringList{"\x1b[31mold\x1b[0m", "\r\x1b[32mnew\x1b[0m!\n"} << QStringList{"old", "^new!\n"}
        << QStringList{"0+3:a000/-"};
    // The return goes to the start of the kept part, not of all 70000 characters. X overwrites the
    // first kept character and MaxOpenLine / 2 - 1 of them follow it.
    QTest::newRow("a line without end keeps its last part for a redraw")
        << QStringList{QString(70000, u'a'), "\rX\n"}
        << QStringList{QString(70000, u'a'), "^X" + QString(TerminalText::MaxOpenLine / 2 - 1, u'a') + "\n"}
        << QStringList{};
    // An erased line is still a redraw: the empty text before the line feed has to replace the
    // "abc" given earlier.
    QTest::newRow("an erased line") << QStringList{"abc", "\r\x1b[2K\n"} << QStringList{"abc", "^\n"}
                                    << QStringList{};
    // Backspaces change only the line that is still open. "done" is finished and passes as it is.
    QTest::newRow("a spinner within one piece, after a finished line")
        << QStringList{"done\nwait |\b/\b-\n"} << QStringList{"done\nwait -\n"} << QStringList{};
    // The cursor stays in column 2, so two blanks fill the erased part, without a run of their
    // own. "ok\n" takes 3 characters and the blanks 2, which puts the red c at 5.
    QTest::newRow("erased to the cursor within its piece, the cursor kept")
        << QStringList{"ok\n\x1b[31mab\x1b[1Kc\n"} << QStringList{"ok\n  c\n"} << QStringList{"5+1:cd0000/-"};
    // Erasing the whole line does not move the cursor: c lands in column 2 behind two blanks. The
    // last erase finds nothing to the right of it.
    QTest::newRow("erased whole within its piece, the cursor kept")
        << QStringList{"\x1b[1mab\x1b[2Kc\x1b[K\n"} << QStringList{"  c\n"} << QStringList{"2+1:-/-b"};
}

void tst_TerminalText::redrawnLineKeepsItsLastState()
{
    QFETCH(QStringList, pieces);
    QFETCH(QStringList, given);
    QFETCH(QStringList, runs);
    TerminalText terminal;
    QStringList got;
    TerminalPiece last;
    for (const QString &raw : pieces) {
        last = terminal.Feed(raw);
        got << (last.redrawsOpenLine ? "^" : "") + last.text;
    }
    QCOMPARE(got, given);
    QCOMPARE(Runs(last), runs);
}

// Random bytes, cut into random pieces, as a broken or hostile tool may print
// them: the parser and the recogniser end, the text holds no escape or control
// character, and every run lies inside its text.
void tst_TerminalText::arbitraryBytesNeverBreakIt()
{
    // A fixed seed gives the same bytes on each execution, so a failure can be repeated.
    QRandomGenerator random(20261213);
    const QByteArray alphabet = QByteArray("\x1b[]();:0123456789mKJH?\r\n\b\t\x07\\ abcP_X^")
                                + QByteArray("/.:ef-Trace") + "\xc2\x9b\xc2\x9d\xe3\x81\x82";
    for (int round = 0; round < 300; ++round) {
        // The upper bound is exclusive: 1 to 3999 bytes, never none.
        QByteArray bytes(int(random.bounded(1, 4000)), Qt::Uninitialized);
        // About a third of the bytes take any value. The rest come from the alphabet, which makes
        // sequences begin, continue and end far more often than even chance would.
        for (char &b : bytes)
            b = random.bounded(3) == 0 ? char(random.bounded(256)) : alphabet[random.bounded(alphabet.size())];
        TerminalText terminal;
        ErrorLocations locations;
        locations.BeginRun(round % 2 ? LocationKind::Error : LocationKind::Plain);
        // Decoding replaces invalid bytes by U+FFFD and joins valid groups, so the text's length
        // differs from the byte count. The cuts below go by characters of this text.
        const QString text = QString::fromUtf8(bytes);
        for (qsizetype at = 0; at < text.size();) {
            // At least 1, so the loop moves on, and at most what is left, so the slice stays
            // inside the text.
            const qsizetype size = qMin<qsizetype>(random.bounded(1, 300), text.size() - at);
            const TerminalPiece piece = terminal.Feed(QStringView(text).sliced(at, size));
            at += size;
            for (const QChar c : piece.text)
                QVERIFY2(c.unicode() >= 0x20 || c == u'\n' || c == u'\r' || c == u'\t' || c == QChar(0),
                         qPrintable(QString::number(c.unicode(), 16)));
            // An empty run fails, while a run that reaches the very end passes: start 3 and length
            // 2 in a text of 5.
            for (const StyledRun &run : piece.runs)
                QVERIFY(run.start >= 0 && run.length > 0 && run.start + run.length <= piece.text.size());
            // Either way in is used as the flag says, so the recogniser meets replaced lines as
            // well as appended text.
            if (piece.redrawsOpenLine)
                locations.ReplacePartialLine(piece.text);
            else
                locations.Feed(piece.text);
            (void)RecogniseLocation(QStringView(text).sliced(at - size, size));
        }
        // The right count for random text is unknown. What matters is that the calls before it
        // came back.
        QVERIFY(locations.Errors() >= 0);
    }
}

// There is no application object and so no event loop. A test that waits for events or timers
// would need another main macro.
QTEST_APPLESS_MAIN(tst_TerminalText)
#include "tst_TerminalText.moc"

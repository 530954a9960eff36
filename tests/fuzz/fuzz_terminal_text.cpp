#include "FuzzInput.h"
#include "lang/TerminalText.h"

// Any tool output, cut in two anywhere: the parser ends; its text holds no
// escape or control character but tabs, NULs and line ends; every run lies
// inside its piece; and the lines a window shows of the two pieces (a redraw
// replacing the line being received) are those of the output read whole.
namespace {

void CheckPiece(const TerminalPiece &piece)
{
    for (const QChar c : piece.text)
        FUZZ_CHECK(c.unicode() >= 0x20 || c == u'\n' || c == u'\r' || c == u'\t' || c == QChar(0));
    for (const StyledRun &run : piece.runs)
        FUZZ_CHECK(run.start >= 0 && run.length > 0 && run.start + run.length <= piece.text.size());
}

// What a window shows once piece has come after shown.
void Show(QString &shown, const TerminalPiece &piece)
{
    CheckPiece(piece);
    if (piece.redrawsOpenLine)
        shown.truncate(shown.lastIndexOf(u'\n') + 1);
    shown += piece.text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const uint8_t cut = input.Choice();
    const QString output = QString::fromUtf8(input.Rest());
    QString whole;
    TerminalText wholeTerminal;
    Show(whole, wholeTerminal.Feed(output));
    QString inTwo;
    TerminalText twoTerminal;
    const qsizetype at = output.isEmpty() ? 0 : cut % (output.size() + 1);
    Show(inTwo, twoTerminal.Feed(QStringView(output).first(at)));
    Show(inTwo, twoTerminal.Feed(QStringView(output).sliced(at)));
    FUZZ_CHECK(whole == inTwo);
    return 0;
}

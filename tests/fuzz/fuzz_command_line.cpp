#include "FuzzInput.h"
#include "util/CommandLine.h"

#include <QRegularExpression>

// Any command line is split without a failure; text without quotes or
// backslashes splits at its blanks; an inserted text is one whole word.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const QString written = input.Text();
    const QString inserted = input.Text();
    const QStringList words = SplitCommandLine(written);
    if (!written.contains(u'"') && !written.contains(u'\\')) {
        static const QRegularExpression blanks(QStringLiteral("[ \t]+"));
        FUZZ_CHECK(words == written.split(blanks, Qt::SkipEmptyParts));
    }
    if (!inserted.isEmpty()) {
        const QStringList pieces = SplitCommandLine(
            {{CommandPiece::Written, QStringLiteral("tool ")}, {CommandPiece::Inserted, inserted}});
        FUZZ_CHECK(pieces == (QStringList{QStringLiteral("tool"), inserted}));
    }
    return 0;
}

#include "FuzzInput.h"
#include "lang/ErrorLocations.h"

#include <QList>

#include <tuple>

// Any tool output: a location names a line of the output and a file written
// in it, and output that arrives cut in two is read as when it arrives whole.
namespace {

QList<std::tuple<qint64, ErrorLocation, QString>> Located(const ErrorLocations &locations)
{
    QList<std::tuple<qint64, ErrorLocation, QString>> lines;
    for (qint64 n = 0; n <= locations.CurrentLine(); ++n)
        if (const ErrorLocations::Line *line = locations.At(n))
            lines.append({line->number, line->place.Copy(), line->directory.toString()});
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const uint8_t cut = input.Choice();
    const QString output = QString::fromUtf8(input.Rest());
    qsizetype from = 0;
    while (from <= output.size()) {
        const qsizetype end = NextLineEnd(output, from);
        const QStringView line = QStringView(output).sliced(from, end - from);
        if (const auto location = RecogniseLocation(line)) {
            FUZZ_CHECK(!location->file.isEmpty());
            FUZZ_CHECK(location->line >= 0 && location->column >= 0);
        }
        from = end + 1;
    }
    ErrorLocations whole;
    whole.Feed(output);
    ErrorLocations inTwo;
    const qsizetype at = output.isEmpty() ? 0 : cut % (output.size() + 1);
    inTwo.Feed(QStringView(output).first(at));
    inTwo.Feed(QStringView(output).sliced(at));
    FUZZ_CHECK(whole.CurrentLine() == inTwo.CurrentLine());
    FUZZ_CHECK(Located(whole) == Located(inTwo));
    FUZZ_CHECK(whole.Errors() == inTwo.Errors() && whole.Warnings() == inTwo.Warnings());
    return 0;
}

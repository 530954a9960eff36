#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <deque>
#include <optional>

// What a located line of tool output reports. Error and Warning lines are
// coloured and counted; Note and Plain lines can be opened but are not counted.
enum class LocationKind { Plain, Note, Warning, Error };

// A place in a file named by one line of tool output, as printed: file is the
// name as the tool wrote it (relative or absolute), column 0 when none is given.
struct ErrorLocation
{
    QString file;
    int line = 0;
    int column = 0;
    LocationKind kind = LocationKind::Plain;

    friend bool operator==(const ErrorLocation &, const ErrorLocation &) = default;
};

// The location named by one line (without its line end), or nothing. Knows the
// forms of GCC and Clang (file:line:col: error: ..., file:line: ...), flake8 and
// pylint codes (x.py:7:1: E302 ...), MSVC (C:\x.c(12,5): error C2065: ...),
// Python tracebacks (File "x.py", line 7) and make (make: *** [Makefile:12: all]
// Error 2). Times (12:30:45) and URLs (http://x:80) are not locations. Only the
// first 4096 characters of a line are looked at.
std::optional<ErrorLocation> RecogniseLocation(QStringView line);

// Where the next line end ('\r' or '\n') at or after from lies; text.size() when none.
inline qsizetype NextLineEnd(QStringView text, qsizetype from)
{
    // Two searches of Qt's, which look at many characters at a time.
    qsizetype lineFeed = text.indexOf(u'\n', from);
    if (lineFeed < 0)
        lineFeed = text.size();
    const qsizetype carriageReturn = text.first(lineFeed).indexOf(u'\r', from);
    return carriageReturn < 0 ? lineFeed : carriageReturn;
}

// Recognises locations in output that arrives in pieces. Lines are numbered
// from 0 in the order they arrive and end at "\r\n", "\r" or "\n" (as a text box
// breaks them). Names after make's "Entering directory" are relative to that
// folder until the matching "Leaving directory". A located line keeps only its
// number and kind: the rest is read again from its text (RecogniseLocation)
// when it is opened, since nearly all of a build's lines leave the window unread.
class ErrorLocations
{
public:
    struct Line
    {
        qint64 number = 0;
        LocationKind kind = LocationKind::Plain;
    };

    // Takes the next piece of output; every line it completes is recognised.
    void Feed(QStringView text);
    // The number of the line now being received (complete lines come before it).
    qint64 CurrentLine() const { return lineNumber_; }
    // True when the last piece ended in "\r", whose "\n" may come next.
    bool AwaitsLineFeed() const { return afterCarriageReturn_; }
    // Lines before first left the text: forget them.
    void ForgetLinesBefore(qint64 first);

    // The located line with this number, or null.
    const Line *At(qint64 number) const;
    // make's folder in force at the line with this number, or empty.
    QString DirectoryAt(qint64 number) const;
    // The nearest error line after (forward) or before the line `from`, or null.
    const Line *NextError(qint64 from, bool forward) const;

    // Counting starts again; errors and warnings are counted from here on.
    void BeginRun();
    qint64 RunStartLine() const { return runStart_; }
    int Errors() const { return errors_; }
    int Warnings() const { return warnings_; }

private:
    // Where make's folder changes: from this line on, names are relative to directory.
    struct DirectoryRange
    {
        qint64 first = 0;
        QString directory;
    };

    void CompleteLine(QStringView line);
    void SetDirectoryFrom(qint64 first);

    std::deque<Line> located_; // ascending numbers
    std::deque<DirectoryRange> directoryRanges_; // ascending first lines
    QString partial_;
    qint64 lineNumber_ = 0;
    bool afterCarriageReturn_ = false;
    QStringList directories_; // make's folders, innermost last
    qint64 runStart_ = 0;
    int errors_ = 0;
    int warnings_ = 0;
};

// The path of a location's file: a relative name is taken from make's folder
// in force (directory), or else from the project folder.
QString LocationPath(const ErrorLocation &location, const QString &directory, const QString &projectDir);

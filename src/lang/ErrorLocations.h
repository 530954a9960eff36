#pragma once

#include "lang/LocationKind.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <deque>
#include <optional>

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

// The location named by one line (without its line end) read by itself, or
// nothing. Knows the forms of GCC and Clang (file:line:col: error: ...,
// file:line: ..., their include chains and inlining notes), flake8 and pylint
// codes, MSVC and tsc (x.c(12,5): error C2065: ...), tsc's other form
// (a.ts:2:7 - error TS2322: ...), javac, pytest (x.py:3: AssertionError),
// Python tracebacks, Java and Node stack frames, Go panic frames, rustc's
// places (--> src/main.rs:3:20) and panics, CMake (CMake Error at
// CMakeLists.txt:4 (...):) and make (make: *** [Makefile:12: all] Error 2).
// Times (12:30:45) and URLs (http://x:80) are not locations. Only the first
// 4096 characters of a line are looked at. What a line means within the
// output around it (a traceback, rustc's header) is ErrorLocations' work.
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

// Recognises the places named in output that arrives in pieces, with what the
// lines around them say. Lines are numbered from 0 in the order they arrive
// and end at "\r\n", "\r" or "\n" (as a text box breaks them). Names after
// make's "Entering directory" are relative to that folder until the matching
// "Leaving directory". rustc's place line (-->) takes the kind of the header
// above it; a Python traceback is one error, on its exception line, which opens
// the innermost frame inside the project (else the last frame).
//
// Each place is kept with its line's start, so that the places of the current
// run outlive their text in the window (at most MaxKeptPlaces of them); places
// of earlier runs go with their text. Their texts are kept in large blocks,
// which go when their last place does: a build's flood of places costs no
// allocation of its own, and dropping old places costs no freeing of each.
class ErrorLocations
{
public:
    static constexpr qsizetype MaxKeptPlaces = 100000;
    // How much of a located line is kept to show once its text has left the window.
    static constexpr qsizetype MaxKeptText = 300;
    // The characters of one block of kept texts.
    static constexpr qsizetype BlockChars = 65536;

    // A kept place; its file names a view of the kept texts.
    struct PlaceView
    {
        QStringView file;
        int line = 0;
        int column = 0;
        LocationKind kind = LocationKind::Plain;

        ErrorLocation Copy() const { return {file.toString(), line, column, kind}; }
    };

    // A located line. It and the texts it views stay valid until the next call
    // that takes output or begins a run: copy what must live longer.
    struct Line
    {
        qint64 number = 0;
        PlaceView place;
        // make's "*** [...] Error N": counted, and visited by NextError, only
        // when the run printed no other error.
        bool summary = false;
        QStringView directory; // make's folder in force, or empty
        QStringView text;      // the line's start
    };

    // The folder that a Python traceback's project frames lie in.
    void SetProjectFolder(const QString &folder) { projectFolder_ = folder; }
    // Takes the next piece of output; every line it completes is recognised.
    void Feed(QStringView text);
    // The line being received is replaced by text (a tool redrew it after a
    // carriage return); nothing of it was recognised yet.
    void ReplacePartialLine(QStringView text);
    // The number of the line now being received (complete lines come before it).
    qint64 CurrentLine() const { return lineNumber_; }
    // True when the last piece ended in "\r", whose "\n" may come next.
    bool AwaitsLineFeed() const { return afterCarriageReturn_; }
    // Lines before first left the text: their places go, but for the current run's.
    void ForgetLinesBefore(qint64 first);

    // The located line with this number, or null.
    const Line *At(qint64 number) const;
    // The nearest error line after (forward) or before the line `from`, or null.
    // make's summary lines are visited only when the current run printed no other error.
    const Line *NextError(qint64 from, bool forward) const;

    // Counting starts again; errors and warnings are counted from here on. A
    // place without a kind word counts as plainPlaceKind (a tool such as Go's
    // compiler prints its errors that way).
    void BeginRun(LocationKind plainPlaceKind = LocationKind::Plain);
    qint64 RunStartLine() const { return runStart_; }
    // make's summaries count as one error when nothing else did.
    int Errors() const { return errors_ > 0 ? errors_ : qMin(summaries_, 1); }
    int Warnings() const { return warnings_; }

private:
    // Kept texts, appended within a capacity reserved once: views of them stay valid.
    struct TextBlock
    {
        QString chars;
        qint64 lastLine = 0; // the number of the last line that keeps text here
    };

    void CompleteLine(QStringView line);
    void Keep(QStringView text, PlaceView place, bool summary);
    QStringView Store(QStringView text);
    QStringView StoredDirectory();
    void DropPlacesBefore(qint64 first);
    bool InsideProject(const QString &file) const;
    void TracebackFrame(const ErrorLocation &frame);

    std::deque<Line> located_; // ascending numbers
    std::deque<TextBlock> blocks_;
    TextBlock spareBlock_; // the last block dropped, emptied, with its memory
    QStringView storedDirectory_; // the last folder stored in the last block; null from a new block on
    QString partial_;
    qint64 lineNumber_ = 0;
    bool afterCarriageReturn_ = false;
    QStringList directories_; // make's folders, innermost last
    QString projectFolder_;
    qint64 runStart_ = 0;
    qint64 textFirstLine_ = 0;
    LocationKind plainPlaceKind_ = LocationKind::Plain;
    int errors_ = 0;
    int warnings_ = 0;
    int summaries_ = 0;
    // rustc: the kind of the last diagnostic header, for its place line.
    std::optional<LocationKind> headerKind_;
    // A Python traceback being read: its frame to open, and whether it lies in the project.
    bool inTraceback_ = false;
    std::optional<ErrorLocation> tracebackTarget_;
    bool tracebackTargetInProject_ = false;
};

// The path of a location's file: a relative name is taken from make's folder
// in force (directory), or else from the project folder.
QString LocationPath(QStringView file, QStringView directory, const QString &projectDir);

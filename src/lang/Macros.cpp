/*
 * Expands the "$" macros of command lines, either into one string or into the words of a program
 * call. ExpandToPieces scans the command once and marks each piece as written text, an inserted
 * value or a break between files. ExpandMacros joins these pieces, while ExpandCommandWords passes
 * them to SplitCommandLine with the marks that keep inserted names whole. ExpandPathMacros has a
 * loop of its own because it consumes "$$" and the file macros differently.
 */
#include "lang/Macros.h"

#include "app/AppContext.h"
#include "util/CommandLine.h"
#include "util/PathUtil.h"

namespace {

const QString Dollar = QStringLiteral("$");

// The path macro's selector, the last character of the macro's tail.
QString PathMacro(const AppContext &ctx, QChar selector)
{
    switch (selector.toUpper().unicode()) {
    case 'A':
        return ctx.ExeDir;
    case 'P':
        return ctx.ProjectDir;
    case 'F':
        return ctx.ProjectFile;
    default:
        return Dollar;
    }
}

// A file name that begins with "-" would read as an option: "./" keeps it a name.
QString FileField(const clsFileHead &file, QChar head)
{
    QString field;
    switch (head.unicode()) {
    case 'c':
    case 'o':
        field = file.FileName;
        break;
    case 'f':
        field = PathUtil::RemoveExtension(file.FileName);
        break;
    default: // 'C', 'O'
        return file.FullPath;
    }
    // The full paths of 'C' and 'O' have returned above, so the prefix goes to bare names alone.
    return field.startsWith(u'-') ? QStringLiteral("./") + field : field;
}

// One file's field, or every file's with a break between two: each file stays
// whole, and the list becomes as many words. A list of thousands of paths
// shares the entries' texts.
void AppendFileListMacro(QList<CommandPiece> &pieces, const AppContext &ctx, QChar head, QChar indexChar)
{
    const uC_FileHead &files = (head == u'o' || head == u'O') ? ctx.OtherFiles : ctx.SourceFiles;
    const int index = PathUtil::ToInt(QString(indexChar));
    if (index != 0) {
        if (const auto file = files.Item(index))
            pieces.append({CommandPiece::Inserted, FileField(*file, head)});
        return;
    }
    bool first = true;
    for (const auto &slot : files) {
        // Breaks stand only between files: three files give five pieces, and an empty list gives
        // none.
        if (!first)
            pieces.append({CommandPiece::Break, QString()});
        first = false;
        pieces.append({CommandPiece::Inserted, FileField(*slot.entry, head)});
    }
}

bool IsFileListHead(QChar head)
{
    return head == u'c' || head == u'C' || head == u'o' || head == u'O' || head == u'f';
}

bool IsPathHead(QChar head)
{
    return head == u'p' || head == u'P';
}

} // namespace

namespace {

void AppendWritten(QList<CommandPiece> &pieces, QChar ch)
{
    // Neighbouring characters share one piece until an insertion ends it: "-I$pP/x" gives written
    // "-I", the inserted folder, then written "/x".
    if (pieces.isEmpty() || pieces.last().kind != CommandPiece::Written)
        pieces.append({CommandPiece::Written, QString()});
    pieces.last().text += ch;
}

QList<CommandPiece> ExpandToPieces(const AppContext &ctx, const QString &cmd)
{
    const qsizetype n = cmd.size();
    QList<CommandPiece> pieces;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = cmd.at(i);
        if (ch != u'$') {
            AppendWritten(pieces, ch);
            continue;
        }
        // At the end of the command the tail is shorter: a final "$" has none, and in a final "$c"
        // the "c" serves as both head and index.
        const QString tail = cmd.mid(i + 1, 2);
        const QChar head = tail.isEmpty() ? QChar() : tail.front();
        // This comes before the skip of two because "$$" uses up one character less: "$$c1" gives
        // the text "$c1".
        if (head == u'$') {
            AppendWritten(pieces, u'$');
            i += 1;
            continue;
        }
        // An unknown macro loses both its characters: "a$xyb" becomes "a$b".
        i += 2;
        if (IsFileListHead(head))
            AppendFileListMacro(pieces, ctx, head, tail.back());
        else if (IsPathHead(head))
            pieces.append({CommandPiece::Inserted, PathMacro(ctx, tail.back())});
        else
            AppendWritten(pieces, u'$');
    }
    return pieces;
}

} // namespace

QString ExpandMacros(const AppContext &ctx, const QString &cmd)
{
    QString result;
    result.reserve(cmd.size());
    // Inserted names get no quotes, so a name with a space can no longer be told from two words in
    // this result.
    for (const CommandPiece &piece : ExpandToPieces(ctx, cmd))
        result += piece.kind == CommandPiece::Break ? QStringLiteral(" ") : piece.text;
    return result;
}

QStringList ExpandCommandWords(const AppContext &ctx, const QString &cmd)
{
    return SplitCommandLine(ExpandToPieces(ctx, cmd));
}

QString ExpandPathMacros(const AppContext &ctx, const QString &text)
{
    const qsizetype n = text.size();
    QString result;
    result.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = text.at(i);
        if (ch != u'$') {
            result += ch;
            continue;
        }
        const QString tail = text.mid(i + 1, 2);
        // Two characters go even after "$$", so "$$pA" gives "$A" here, where ExpandMacros gives
        // "$pA".
        i += 2;
        result += (!tail.isEmpty() && IsPathHead(tail.front())) ? PathMacro(ctx, tail.back()) : Dollar;
    }
    return result;
}

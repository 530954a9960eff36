#include "lang/Macros.h"

#include "app/AppContext.h"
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

QString FileField(const clsFileHead &file, QChar head)
{
    switch (head.unicode()) {
    case 'c':
    case 'o':
        return file.FileName;
    case 'f':
        return PathUtil::RemoveExtension(file.FileName);
    default: // 'C', 'O'
        return file.FullPath;
    }
}

// Appends one file's field, or every file's separated by blanks, straight to
// the result: a list of thousands of paths is copied once.
void AppendFileListMacro(QString &result, const AppContext &ctx, QChar head, QChar indexChar)
{
    const uC_FileHead &files = (head == u'o' || head == u'O') ? ctx.OtherFiles : ctx.SourceFiles;
    const int index = PathUtil::ToInt(QString(indexChar));
    if (index != 0) {
        if (const auto file = files.Item(index))
            result += FileField(*file, head);
        return;
    }
    bool first = true;
    for (const auto &slot : files) {
        if (!first)
            result += u' ';
        first = false;
        result += FileField(*slot.entry, head);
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

QString ExpandMacros(const AppContext &ctx, const QString &cmd)
{
    const qsizetype n = cmd.size();
    QString result;
    result.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = cmd.at(i);
        if (ch != u'$') {
            result += ch;
            continue;
        }
        const QString tail = cmd.mid(i + 1, 2);
        const QChar head = tail.isEmpty() ? QChar() : tail.front();
        if (head == u'$') {
            result += Dollar;
            i += 1;
            continue;
        }
        i += 2;
        if (IsFileListHead(head))
            AppendFileListMacro(result, ctx, head, tail.back());
        else if (IsPathHead(head))
            result += PathMacro(ctx, tail.back());
        else
            result += Dollar;
    }
    return result;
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
        i += 2;
        result += (!tail.isEmpty() && IsPathHead(tail.front())) ? PathMacro(ctx, tail.back()) : Dollar;
    }
    return result;
}

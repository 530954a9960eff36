/*
 * Works out which known editor a command line starts and which option text makes that editor open
 * at a line. The command is split into words, each word is reduced to a few candidate names, and
 * the first name found in the table decides both family and form. A command that matches nothing
 * still gets a general form from DefaultEditorLine.
 */
#include "windows/EditorLineForms.h"

#include "util/CommandLine.h"

#include <QStringList>

namespace {

struct EditorRow
{
    QStringList names;
    KnownEditor editor;
};

// Each form is the editor's documented command-line option; an editor given
// "+4" without knowing it opens a file named "+4" instead.
const QList<EditorRow> &KnownEditors()
{
    // Static because callers get a reference to the list. Names are written in lower case, as the
    // lookup distinguishes case.
    static const QList<EditorRow> rows = {
        {{"vi", "vim", "nvim", "gvim", "view", "nvi"}, {"vi", "+%l"}},
        {{"nano", "rnano", "pico"}, {"nano", "+%l,%c"}},
        {{"emacs", "emacsclient", "xemacs", "emacs-gtk", "emacs-nox", "emacs-lucid"}, {"emacs", "+%l:%c"}},
        {{"micro"}, {"micro", "+%l:%c"}},
        {{"joe"}, {"joe", "+%l"}},
        {{"mcedit"}, {"mcedit", "+%l"}},
        {{"geany"}, {"geany", "--line=%l"}},
        {{"kate", "kwrite"}, {"kate", "--line %l"}},
        {{"gedit", "pluma", "xed"}, {"gedit", "+%l"}},
        {{"code", "codium", "code-oss", "vscodium"}, {"code", "--goto %f:%l:%c"}},
        {{"mousepad"}, {"mousepad", "--line=%l"}},
        {{"xedit"}, {"xedit", ""}},
    };
    return rows;
}

std::optional<KnownEditor> EditorNamed(const QString &name)
{
    for (const EditorRow &row : KnownEditors())
        if (row.names.contains(name))
            return row.editor;
    return std::nullopt;
}

std::optional<KnownEditor> EditorOfWord(const QString &word)
{
    const QString name = word.section(u'/', -1).toLower();
    // Tried from most to least exact: "/usr/bin/vim.basic" gives "vim.basic", "vim" and "basic",
    // and the second matches; "org.gnome.gedit" matches only by its last part.
    for (const QString &candidate : {name, name.section(u'.', 0, 0), name.section(u'.', -1)}) {
        if (auto editor = EditorNamed(candidate))
            return editor;
    }
    return std::nullopt;
}

} // namespace

std::optional<KnownEditor> RecogniseEditor(const QString &editorCommand)
{
    for (const QString &word : SplitCommandLine(editorCommand)) {
        if (auto editor = EditorOfWord(word))
            return editor;
    }
    return std::nullopt;
}

QString DefaultEditorLine(const QString &editorCommand)
{
    const std::optional<KnownEditor> editor = RecogniseEditor(editorCommand);
    // The fallback is for unrecognised commands only: xedit is known, so its empty form is
    // returned as it is.
    return editor ? editor->lineForm : QStringLiteral("+%l");
}

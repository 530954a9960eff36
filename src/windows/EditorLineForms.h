#pragma once

#include <QString>

#include <optional>

// How the editors the shell knows are told the line (and column) to start at,
// in the words of "行番号の指定": %l the line, %c the column, %f the file's path
// where the editor wants it joined to the line. An empty form: the editor has
// no such option, and a file opens without a line.
struct KnownEditor
{
    QString family; // the editor's own name: vi, vim and nvim are one family "vi"
    QString lineForm;
};

// The editor an editor command starts: the first word that names one the shell
// knows ("xterm -e vim" starts vim). Names are compared without their folder,
// and also by the part before the first dot and after the last one
// (vim.basic, org.gnome.gedit). None for an editor the shell does not know.
std::optional<KnownEditor> RecogniseEditor(const QString &editorCommand);

// The form used when the settings name none: the known editor's, else "+%l",
// which most terminal editors understand.
QString DefaultEditorLine(const QString &editorCommand);

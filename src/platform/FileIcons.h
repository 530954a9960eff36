#pragma once

#include <QIcon>
#include <QString>

// Pictures and desktop icons of files, for the toolbar and the file list.
namespace FileIcons {

// The icon the desktop shows for the file's type (a program file: the program
// icon). Looked up once per file type, so thousands of files cost little.
QIcon Associated(const QString &path);

// The file loaded as a picture (PNG, ICO, XPM ...); a null icon when it is none.
QIcon Picture(const QString &path);

// An empty 16x16 image: what a button or node shows when there is no icon.
QIcon Blank();

} // namespace FileIcons

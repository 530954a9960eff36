#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// What the tests of the shipped language files share.

// The program folder of the tests: the language files, their scripts and icons
// as the source tree holds them.
inline const QString ShippedDataDir = QStringLiteral(QUANDELORY_SOURCE_DIR "/data");

// A file of a sample project: its name in the project folder and its text.
struct SampleFile
{
    QString name;
    QByteArray text;
};
using SampleFiles = QList<SampleFile>;

// The toolchains that scripts/setup installs from Debian come first on PATH: a
// per-user toolchain manager found earlier would look for its settings in the
// real home, which the test's own home hides.
inline void PutDebianToolchainsFirst()
{
    qputenv("PATH", "/usr/bin:/bin:" + qgetenv("PATH"));
}

#include "project/ProjectFileCheck.h"

#include "store/ProfileText.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// Project files are small; a file beyond this is no project, and is not read whole.
constexpr qint64 MaxProjectFileBytes = 16 << 20;

// Text as profile files hold it: tabs and line ends, no other control bytes
// (a NUL, and the control bytes that fill binary files).
bool IsText(const QByteArray &bytes)
{
    return std::none_of(bytes.cbegin(), bytes.cend(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') || byte == 0x7F;
    });
}

QString NotAProject(const QString &path, const QString &why)
{
    return QStringLiteral("%1\nはプロジェクトファイルではないため開きません (%2)。").arg(path, why);
}

} // namespace

QString ProjectFileRefusal(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return QStringLiteral("%1\nはファイルではありません。").arg(path);
    if (info.size() > MaxProjectFileBytes)
        return NotAProject(path, QStringLiteral("大きすぎます"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("%1\nを読み込めません。").arg(path);
    const QByteArray bytes = file.read(MaxProjectFileBytes + 1);
    if (!IsText(bytes))
        return NotAProject(path, QStringLiteral("テキストではありません"));
    const ProfileText text = ProfileText::Parse(bytes);
    const QString main = QStringLiteral("MAIN");
    if (!text.Value(main, QStringLiteral("PROJECT-NAME")) && !text.Value(main, QStringLiteral("LANGFILE")))
        return NotAProject(path, QStringLiteral("[MAIN] に PROJECT-NAME も LANGFILE もありません"));
    return {};
}

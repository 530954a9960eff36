#include "platform/MessageBoxService.h"
#include "store/ProfileStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

const QString WriteFailed = QStringLiteral("への書き込みに失敗しました");

// "あ" in CP932; the sequence is not valid UTF-8, so such a file reads as CP932.
const QByteArray Cp932A("\x82\xa0");
const QByteArray Utf8A("\xe3\x81\x82");
const QByteArray Bom("\xef\xbb\xbf");

} // namespace

class tst_ProfileStore : public QObject
{
    Q_OBJECT

private:
    QString PathOf(const QString &name) const { return dir_->filePath(name); }

    QString Fixture(const QByteArray &bytes, const QString &name = QStringLiteral("p.ini"))
    {
        const QString path = PathOf(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write the fixture %s", qPrintable(path));
        file.write(bytes);
        return path;
    }

    static QByteArray Contents(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }

    std::unique_ptr<QTemporaryDir> dir_;
    ScriptedMessageBoxes boxes_;

private slots:
    void init()
    {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        boxes_.shown.clear();
    }

    void reads_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");

        const QByteArray basic("; settings\r\n[System]\r\nMode = 2\r\nEmpty=\r\n[Other]\r\nMode=9\r\n");
        QTest::newRow("plain") << basic << "System" << "Mode" << "2";
        QTest::newRow("names ignore case") << basic << "SYSTEM" << "mode" << "2";
        QTest::newRow("present but empty") << basic << "System" << "Empty" << "";
        QTest::newRow("missing key") << basic << "System" << "None" << "<def>";
        QTest::newRow("missing section") << basic << "Nowhere" << "Mode" << "<def>";
        QTest::newRow("key of another section") << basic << "Other" << "Empty" << "<def>";
        QTest::newRow("before any section") << QByteArray("Mode=1\r\n[S]\r\n") << "S" << "Mode"
                                            << "<def>";
        QTest::newRow("first equals sign splits")
            << QByteArray("[S]\r\nCmd=make CFLAGS=-O2\r\n") << "S" << "Cmd" << "make CFLAGS=-O2";
        QTest::newRow("blanks and tabs trimmed") << QByteArray("[ S ]\r\n\t k \t=\t v w \t\r\n")
                                                 << "S" << "k" << "v w";
        QTest::newRow("double quotes") << QByteArray("[S]\r\nEditor=\"/usr/bin/my editor\"\r\n")
                                       << "S" << "Editor" << "/usr/bin/my editor";
        QTest::newRow("single quotes") << QByteArray("[S]\r\nk=' x '\r\n") << "S" << "k" << " x ";
        QTest::newRow("unpaired quotes stay") << QByteArray("[S]\r\nk=\"x'\r\n") << "S" << "k"
                                              << "\"x'";
        QTest::newRow("quoted empty") << QByteArray("[S]\r\nk=\"\"\r\n") << "S" << "k" << "";
        QTest::newRow("comment is no key") << QByteArray("[S]\r\n;k=1\r\n") << "S" << ";k"
                                           << "<def>";
        QTest::newRow("first of duplicate keys") << QByteArray("[S]\r\nk=1\r\nK=2\r\n") << "S"
                                                 << "k" << "1";
        QTest::newRow("first of duplicate sections")
            << QByteArray("[S]\r\nk=1\r\n[s]\r\nk=2\r\nj=3\r\n") << "S" << "j" << "<def>";
        QTest::newRow("LF only") << QByteArray("[S]\na=1\nb=2") << "S" << "b" << "2";
        QTest::newRow("NUL ends the value") << QByteArray("[S]\r\nk=ab\0cd\r\n", 15) << "S" << "k"
                                            << "ab";
        QTest::newRow("300 ASCII cut to 255")
            << "[S]\r\nk=" + QByteArray(300, 'x') + "\r\n" << "S" << "k" << QString(255, u'x');
        // 'a' + 84 three-byte characters = 253 bytes; one more would make 256.
        QTest::newRow("UTF-8 cut between characters")
            << "[S]\r\nk=a" + Utf8A.repeated(100) + "\r\n" << "S" << "k"
            << "a" + QString(84, QChar(0x3042));
        // 'a' + 63 four-byte characters (surrogate pairs in UTF-16) = 253 bytes.
        QTest::newRow("UTF-8 cut between surrogate pairs")
            << "[S]\r\nk=a" + QByteArray("\xf0\x9f\x98\x80").repeated(64) + "\r\n" << "S" << "k"
            << "a" + QString::fromUtf8(QByteArray("\xf0\x9f\x98\x80").repeated(63));
        QTest::newRow("UTF-8 with BOM") << Bom + "[S]\r\nk=" + Utf8A + "\r\n" << "S" << "k"
                                        << QString(QChar(0x3042));
        QTest::newRow("CP932 value") << "[S]\r\nk=" + Cp932A.repeated(2) + "\r\n" << "S" << "k"
                                     << QString(2, QChar(0x3042));
        QTest::newRow("CP932 section name") << "[" + Cp932A + "]\r\nk=1\r\n"
                                            << QString(QChar(0x3042)) << "k" << "1";
        // "ab" + 126 two-byte characters = 254 bytes; one more would make 256.
        QTest::newRow("CP932 cut between characters")
            << "[S]\r\nk=ab" + Cp932A.repeated(200) + "\r\n" << "S" << "k"
            << "ab" + QString(126, QChar(0x3042));
    }

    void reads()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        ProfileStore store;
        QCOMPARE(store.GetIniString(section, key, QStringLiteral("<def>"), Fixture(file)), expected);
    }

    void missingFileGivesDefaultsAndIsNotCreated()
    {
        ProfileStore store(&boxes_);
        const QString path = PathOf(QStringLiteral("absent.ini"));
        QCOMPARE(store.GetIniString("S", "k", "dflt", path), QStringLiteral("dflt"));
        QCOMPARE(store.GetIniString("S", "k", QString(300, u'y'), path), QString(255, u'y'));
        QVERIFY(store.GetIniSectionNames(path).isEmpty());
        store.WriteIniString("S", "k", QString(), path);
        store.WriteIniString("S", std::nullopt, QString(), path);
        QVERIFY(!QFile::exists(path));
        QVERIFY(boxes_.shown.isEmpty());
    }

    void sectionNames_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("file order") << QByteArray("[MAIN]\r\na=1\r\n[B1]\r\n[B2]\r\nb=2\r\n")
                                    << QStringList{"MAIN", "B1", "B2"};
        QTest::newRow("empty file") << QByteArray() << QStringList();
        QTest::newRow("no section") << QByteArray("a=1\r\n") << QStringList();
        QTest::newRow("repeated name once") << QByteArray("[A]\r\n[B]\r\n[a]\r\n")
                                            << QStringList{"A", "B"};
        QTest::newRow("empty name skipped") << QByteArray("[]\r\n[B]\r\n") << QStringList{"B"};

        // Ten names of 100 bytes fill 1011 of the 1024 bytes (with NULs); the
        // eleventh does not fit and is left out whole.
        QByteArray many;
        QStringList fitting;
        for (int i = 0; i < 11; ++i) {
            const QString name = QString::number(i).rightJustified(100, u'x');
            many += "[" + name.toLatin1() + "]\r\n";
            if (i < 10)
                fitting.append(name);
        }
        QTest::newRow("1024-byte list") << many << fitting;
        // CP932 counts two bytes per character: names of 22 bytes (23 with the
        // NUL) fit 44 times, where UTF-8 would take 33 bytes each.
        QByteArray wide;
        QStringList wideFitting;
        for (int i = 10; i < 60; ++i) {
            wide += "[" + Cp932A.repeated(10) + QByteArray::number(i) + "]\r\n";
            if (wideFitting.size() < 44)
                wideFitting.append(QString(10, QChar(0x3042)) + QString::number(i));
        }
        QTest::newRow("1024-byte list in CP932") << wide << wideFitting;
    }

    void sectionNames()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, expected);
        ProfileStore store;
        QCOMPARE(store.GetIniSectionNames(Fixture(file)), expected);
    }

    // How a write changes the file: placement, deletion and CR LF line ends.
    void writes_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("section");
        QTest::addColumn<bool>("wholeSection");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("after");

        const QByteArray two("[A]\r\nx=1\r\ny=2\r\n\r\n[B]\r\nz=3\r\n");
        QTest::newRow("new file") << QByteArray() << "S" << false << "k" << "v"
                                  << QByteArray("[S]\r\nk=v\r\n");
        QTest::newRow("missing section at the end")
            << two << "C" << false << "k" << "v" << two + "[C]\r\nk=v\r\n";
        QTest::newRow("missing key at the end of its section")
            << two << "a" << false << "w" << "4"
            << QByteArray("[A]\r\nx=1\r\ny=2\r\nw=4\r\n\r\n[B]\r\nz=3\r\n");
        QTest::newRow("existing key keeps its place and name")
            << two << "A" << false << "X" << "9"
            << QByteArray("[A]\r\nx=9\r\ny=2\r\n\r\n[B]\r\nz=3\r\n");
        QTest::newRow("empty value deletes the key")
            << two << "A" << false << "x" << ""
            << QByteArray("[A]\r\ny=2\r\n\r\n[B]\r\nz=3\r\n");
        QTest::newRow("section deleted, others kept")
            << two << "a" << true << "" << "" << QByteArray("[B]\r\nz=3\r\n");
        QTest::newRow("every copy of a section deleted")
            << QByteArray("[A]\r\nx=1\r\n[B]\r\n[a]\r\nx=2\r\n") << "A" << true << "" << ""
            << QByteArray("[B]\r\n");
        QTest::newRow("LF file written with CR LF")
            << QByteArray("[A]\nx=1\n; note\n") << "A" << false << "x" << "2"
            << QByteArray("[A]\r\nx=2\r\n; note\r\n");
        QTest::newRow("quoted value stays as given")
            << QByteArray() << "S" << false << "Editor" << "\"/opt/my editor/ed\""
            << QByteArray("[S]\r\nEditor=\"/opt/my editor/ed\"\r\n");
    }

    void writes()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, section);
        QFETCH(bool, wholeSection);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QByteArray, after);
        const QString path = PathOf(QStringLiteral("w.ini"));
        if (!before.isEmpty())
            Fixture(before, QStringLiteral("w.ini"));
        ProfileStore store(&boxes_);
        store.WriteIniString(section, wholeSection ? std::nullopt : std::optional(key), value, path);
        QCOMPARE(Contents(path), after);
        QVERIFY(boxes_.shown.isEmpty());
    }

    // Several sections rewritten at the end of the file as one write.
    void replaceSections()
    {
        const QString path = Fixture("[Files]\r\n1=old.c\r\n2=gone.c\r\n[Main]\r\nx=1\r\n"
                                     "[files]\r\n3=dup.c\r\n");
        ProfileStore store(&boxes_);
        store.ReplaceIniSections({{"FILES", {{"1", "a.c"}, {"2", ""}, {"3", "b.c"}}},
                                  {"New", {{"k", "v"}}}},
                                 path);
        QCOMPARE(Contents(path),
                 QByteArray("[Main]\r\nx=1\r\n[FILES]\r\n1=a.c\r\n3=b.c\r\n[New]\r\nk=v\r\n"));
        QVERIFY(boxes_.shown.isEmpty());

        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner));
        store.ReplaceIniSections({{"Main", {{"x", "2"}}}, {"New", {{"k", "w"}}}}, path);
        QCOMPARE(boxes_.shown.size(), 1);
        QCOMPARE(boxes_.shown.first().text, path + u'\n' + WriteFailed);
        QCOMPARE(store.GetIniString("Main", "x", "d", path), QStringLiteral("1"));
    }

    void writtenValuesReadBack()
    {
        const QString path = PathOf(QStringLiteral("rw.ini"));
        ProfileStore store(&boxes_);
        store.WriteIniString("S", "Editor", "\"/opt/my editor/ed\" -n", path);
        store.WriteIniString("S", "Gone", "1", path);
        QCOMPARE(store.GetIniString("s", "gone", "d", path), QStringLiteral("1"));
        store.WriteIniString("S", "Gone", QString(), path);
        QCOMPARE(store.GetIniString("S", "Gone", "d", path), QStringLiteral("d"));
        QCOMPARE(store.GetIniString("S", "Editor", "d", path), QStringLiteral("\"/opt/my editor/ed\" -n"));
        store.WriteIniString("S", "Editor", "\"/opt/my editor/ed\"", path);
        QCOMPARE(store.GetIniString("S", "Editor", "d", path), QStringLiteral("/opt/my editor/ed"));
        QVERIFY(boxes_.shown.isEmpty());
    }

    void encodingKeptOnWrite_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("after");

        const QString a(QChar(0x3042));
        QTest::newRow("CP932 stays CP932")
            << "[" + Cp932A + "]\r\nk=1\r\n" << a << "[" + Cp932A + "]\r\nk=" + Cp932A + "\r\n";
        QTest::newRow("BOM kept") << Bom + "[" + Utf8A + "]\r\nk=1\r\n" << a
                                  << Bom + "[" + Utf8A + "]\r\nk=" + Utf8A + "\r\n";
        QTest::newRow("plain UTF-8") << "[" + Utf8A + "]\r\nk=1\r\n" << a
                                     << "[" + Utf8A + "]\r\nk=" + Utf8A + "\r\n";
        // A character CP932 cannot hold would be lost: the file turns to UTF-8.
        QTest::newRow("CP932 turns to UTF-8 rather than lose text")
            << "[" + Cp932A + "]\r\nk=1\r\n" << QStringLiteral("\u00e9")
            << "[" + Utf8A + "]\r\nk=\xc3\xa9\r\n";
    }

    void encodingKeptOnWrite()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, value);
        QFETCH(QByteArray, after);
        const QString path = Fixture(before);
        ProfileStore store(&boxes_);
        store.WriteIniString(QString(QChar(0x3042)), "k", value, path);
        QCOMPARE(Contents(path), after);
        QCOMPARE(store.GetIniString(QString(QChar(0x3042)), "k", "d", path), value);
    }

    // A failed write warns once, changes nothing and lets the caller go on.
    void failedWritesWarnOnce_data()
    {
        QTest::addColumn<QString>("target"); // relative to the test folder unless absolute
        QTest::addColumn<QString>("value");

        QTest::newRow("read-only file") << "readonly.ini" << "v";
        QTest::newRow("missing folder") << "no/such/folder/p.ini" << "v";
        QTest::newRow("a folder") << "folder.ini" << "v";
        QTest::newRow("a device") << "/dev/full" << "v";
        QTest::newRow("line break in the value") << "readwrite.ini" << "v\r\n[Evil]\r\nk=1";
    }

    void failedWritesWarnOnce()
    {
        QFETCH(QString, target);
        QFETCH(QString, value);
        const QByteArray original("[S]\r\nk=old\r\n");
        Fixture(original, QStringLiteral("readwrite.ini"));
        QFile::setPermissions(Fixture(original, QStringLiteral("readonly.ini")),
                              QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("folder.ini")));
        const QString path = target.startsWith(u'/') ? target : PathOf(target);
        struct stat before{};
        const bool existed = ::stat(QFile::encodeName(path).constData(), &before) == 0;

        ProfileStore store(&boxes_);
        store.WriteIniString("S", "k", value, path);

        QCOMPARE(boxes_.shown.size(), 1);
        const ScriptedMessageBoxes::Shown &box = boxes_.shown.first();
        QCOMPARE(box.icon, MsgIcon::Warning);
        QCOMPARE(box.buttons, MsgButtons::Ok);
        QVERIFY(box.title.isEmpty());
        QCOMPARE(box.text, path + u'\n' + WriteFailed);

        struct stat after{};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &after) == 0, existed);
        if (existed) {
            QCOMPARE(after.st_mode, before.st_mode);
            QCOMPARE(after.st_ino, before.st_ino);
        }
        if (QFileInfo(path).isFile() && !target.startsWith(u'/'))
            QCOMPARE(Contents(path), original);
        // The caller goes on: the next write to a good file works without a warning.
        store.WriteIniString("S", "k", "new", PathOf(QStringLiteral("readwrite.ini")));
        QCOMPARE(store.GetIniString("S", "k", "d", PathOf(QStringLiteral("readwrite.ini"))),
                 QStringLiteral("new"));
        QCOMPARE(boxes_.shown.size(), 1);
    }

    void unchangedWriteDoesNotTouchTheFile()
    {
        const QString path = Fixture("[S]\r\nk=same\r\n");
        QFile::setPermissions(path, QFile::ReadOwner);
        ProfileStore store(&boxes_);
        store.WriteIniString("S", "k", "same", path);
        store.WriteIniString("S", "absent", QString(), path);
        store.WriteIniString("Absent", std::nullopt, QString(), path);
        QVERIFY(boxes_.shown.isEmpty());
    }

    void permissionsKept()
    {
        const QString path = Fixture("[S]\r\nk=1\r\n");
        const auto permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
        QVERIFY(QFile::setPermissions(path, permissions));
        ProfileStore store(&boxes_);
        store.WriteIniString("S", "k", "2", path);
        QCOMPARE(Contents(path), QByteArray("[S]\r\nk=2\r\n"));
        QCOMPARE(QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser), permissions);
    }

    void writeThroughSymlinkKeepsTheLink()
    {
        const QString target = Fixture("[S]\r\nk=1\r\n");
        const QString link = PathOf(QStringLiteral("link.ini"));
        QVERIFY(QFile::link(target, link));
        ProfileStore store(&boxes_);
        store.WriteIniString("S", "k", "2", link);
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(Contents(target), QByteArray("[S]\r\nk=2\r\n"));
    }

    // Files that are no profile at all: reads give defaults, writes still work.
    void hostileFiles_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("existingKey"); // in section S, value "1"

        QByteArray garbage(64 * 1024, '\0');
        QRandomGenerator random(42);
        for (char &byte : garbage)
            byte = char(random.bounded(256));
        QTest::newRow("binary garbage") << garbage << "";
        QTest::newRow("NUL bytes") << QByteArray("[S]\0\r\nk\0=\0\r\n[S]\r\nk=1\r\n", 22) << "";
        QTest::newRow("10 MB line") << "[S]\r\nlong=" + QByteArray(10 * 1024 * 1024, 'x')
                                           + "\r\nk=1\r\n" << "k";
        QTest::newRow("10 MB header") << "[" + QByteArray(10 * 1024 * 1024, 'x') + "]\r\n[S]\r\nk=1\r\n"
                                      << "k";
        QTest::newRow("lone CP932 lead byte") << QByteArray("[S]\r\nj=\x82\r\nk=1\r\n") << "k";
    }

    void hostileFiles()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, existingKey);
        const QString path = Fixture(file);
        ProfileStore store(&boxes_);
        QCOMPARE(store.GetIniString("S", "nokey", "d", path), QStringLiteral("d"));
        if (!existingKey.isEmpty())
            QCOMPARE(store.GetIniString("S", existingKey, "d", path), QStringLiteral("1"));
        (void)store.GetIniSectionNames(path);
        store.WriteIniString("Added", "key", "value", path);
        QCOMPARE(store.GetIniString("Added", "key", "d", path), QStringLiteral("value"));
        QVERIFY(boxes_.shown.isEmpty());
        // The bytes that were there stay; only line ends become CR LF.
        const auto lf = [](QByteArray bytes) { return bytes.replace("\r\n", "\n"); };
        QVERIFY(lf(Contents(path)).startsWith(lf(file)));
    }

    // Every read sees what another writer did, also behind a cached file.
    void outsideChangesSeen_data()
    {
        QTest::addColumn<bool>("settled"); // the file's time is long past
        QTest::addColumn<bool>("replace"); // a new file renamed over the old one
        QTest::addColumn<bool>("sameTime"); // the change keeps the time (a coarse clock)

        QTest::newRow("fresh file, in place") << false << false << false;
        QTest::newRow("fresh file, in place, same time") << false << false << true;
        QTest::newRow("old file, in place") << true << false << false;
        QTest::newRow("fresh file, replaced") << false << true << false;
        QTest::newRow("old file, replaced, same time") << true << true << true;
    }

    void outsideChangesSeen()
    {
        QFETCH(bool, settled);
        QFETCH(bool, replace);
        QFETCH(bool, sameTime);
        const QString path = Fixture("[S]\r\nk=1\r\n");
        const auto age = [&] {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                     QFileDevice::FileModificationTime));
        };
        if (settled)
            age();
        ProfileStore store(&boxes_);
        ProfileStore other(&boxes_);
        QCOMPARE(store.GetIniString("S", "k", "d", path), QStringLiteral("1"));
        QCOMPARE(store.GetIniString("S", "k", "d", path), QStringLiteral("1"));
        struct stat read{};
        QVERIFY(::stat(QFile::encodeName(path).constData(), &read) == 0);

        if (replace) {
            const QString fresh = Fixture("[S]\r\nk=2\r\n", QStringLiteral("fresh.ini"));
            QVERIFY(::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()) == 0);
        } else {
            Fixture("[S]\r\nk=2\r\n");
        }
        if (sameTime) {
            const timespec times[2] = {read.st_atim, read.st_mtim};
            QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0);
        }
        QCOMPARE(store.GetIniString("S", "k", "d", path), QStringLiteral("2"));

        // A write by another store is seen as well.
        other.WriteIniString("S", "k", "3", path);
        QCOMPARE(store.GetIniString("S", "k", "d", path), QStringLiteral("3"));
        QVERIFY(QFile::remove(path));
        QCOMPARE(store.GetIniString("S", "k", "d", path), QStringLiteral("d"));
        QVERIFY(store.GetIniSectionNames(path).isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_ProfileStore)
#include "tst_ProfileStore.moc"

/*
 * Checks an INI file store down to the bytes: what reads return, how writes change a file, which
 * encoding is kept, and that a failed write leaves the file alone and warns once. Fixture puts
 * down the starting bytes, a ProfileStore reads or writes them, Contents fetches the raw result
 * and boxes_ records the warnings. init gives each test row a new folder and an empty record. A
 * store may answer from a cached parse, so tests that mean the disk use a second ProfileStore, and
 * the later tests change files behind a store's back.
 */
#include "platform/MessageBoxService.h"
#include "store/ProfileStore.h"
#include "util/SafeWrite.h"

#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The second line of the warning text; the first is the path of the file.
const QString WriteFailed = QStringLiteral("への書き込みに失敗しました");

// "あ" in CP932; the sequence is not valid UTF-8, so such a file reads as CP932.
const QByteArray Cp932A("\x82\xa0");
// The same character as Cp932A, but three bytes long instead of two. The length tests build on
// that difference.
const QByteArray Utf8A("\xe3\x81\x82");
const QByteArray Bom("\xef\xbb\xbf");

// The bytes of a literal that holds NULs, without the one that ends it.
template <size_t N>
QByteArray Bytes(const char (&text)[N])
{
    // The length is passed because QByteArray(text) alone would stop at the first NUL. For
    // "ab\0cd" N is 6, and the result has 5 bytes.
    return QByteArray(text, qsizetype(N) - 1);
}

// "テスト" in CP932.
const QByteArray Cp932Test("\x83" "e\x83" "X\x83" "g");

// Makes the writes of its lifetime fail at one step: through the writer's test
// hook, or for real (step < 0) by a file size limit, so that write() fails with EFBIG.
class FailingWrites
{
public:
    // Hook and limit act on the whole process, so an object of this class should enclose the write
    // under test and nothing else.
    explicit FailingWrites(int step)
    {
        if (step >= 0) {
            SafeWrite::FailStepForTesting(SafeWrite::Step(step));
            return;
        }
        limited_ = true;
        getrlimit(RLIMIT_FSIZE, &saved_);
        // Going over the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets
        // write() return with an error instead.
        savedHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved_;
        // Sixteen bytes are fewer than the file under test needs. Only the soft limit is lowered;
        // the hard one stays, so that the old value can be set again without special rights.
        small.rlim_cur = 16;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    // Puts back whatever the constructor changed, also when a failed check leaves the scope early;
    // otherwise the fixtures of later tests would fail too. The hook is cleared in either mode,
    // while limit and handler are restored only if they were changed.
    ~FailingWrites()
    {
        SafeWrite::FailStepForTesting(std::nullopt);
        if (limited_) {
            setrlimit(RLIMIT_FSIZE, &saved_);
            std::signal(SIGXFSZ, savedHandler_);
        }
    }
    // A copy would restore the limit a second time, at the moment the first of the two is
    // destroyed.
    FailingWrites(const FailingWrites &) = delete;
    FailingWrites &operator=(const FailingWrites &) = delete;

private:
    bool limited_ = false;
    rlimit saved_{};
    void (*savedHandler_)(int) = nullptr;
};

// Runs each step in a pass of its own of a running event loop, as user actions run.
void RunInPasses(const QList<std::function<void()>> &steps)
{
    QEventLoop loop;
    // These locals are captured by reference in runNext. That holds because exec() below does not
    // return before the last pass has run.
    qsizetype next = 0;
    std::function<void()> runNext = [&] {
        // With two steps there are three passes: one for each step and one that finds nothing left
        // and ends the loop.
        if (next == steps.size()) {
            loop.quit();
            return;
        }
        steps.at(next++)();
        // Queued, not called directly: a direct call would run the next step within the same pass.
        QMetaObject::invokeMethod(&loop, runNext, Qt::QueuedConnection);
    };
    // The first step is queued as well, so it runs once exec() has started the loop and not
    // before.
    QMetaObject::invokeMethod(&loop, runNext, Qt::QueuedConnection);
    loop.exec();
}

// Sets access and modification time to the same value. The tests use it to put the old time back
// after a change, so that the modification time no longer gives the change away.
void SetTimes(const QString &path, const timespec &modified)
{
    const timespec times[2] = {modified, modified};
    QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0);
}

} // namespace

// A slot whose name ends in _data fills the table for the slot of the same name without that
// ending, which then runs once for each row.
class tst_ProfileStore : public QObject
{
    Q_OBJECT

private:
    QString PathOf(const QString &name) const { return dir_->filePath(name); }

    // Writes the bytes as they are, without going through the store. An existing file is truncated
    // and filled again, so it stays the same file on disk; later tests use this to act as another
    // program. It returns a path, and QVERIFY cannot be used in such a function, so a failure ends
    // the run through qFatal.
    QString Fixture(const QByteArray &bytes, const QString &name = QStringLiteral("p.ini"))
    {
        const QString path = PathOf(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write the fixture %s", qPrintable(path));
        file.write(bytes);
        return path;
    }

    // The marker for a file that cannot be read keeps it from looking like an empty one in a
    // comparison.
    static QByteArray Contents(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }

    // Hidden entries are included so that a temporary file left beside the target is found even if
    // its name starts with a dot.
    QStringList FolderEntries() const
    {
        return QDir(dir_->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // Held by pointer so that init can exchange it; the old folder is deleted from the disk at
    // that moment.
    std::unique_ptr<QTemporaryDir> dir_;
    ScriptedMessageBoxes boxes_;

private slots:
    void init()
    {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        // The record belongs to the test object, so without this the warnings of one row would
        // count in the next.
        boxes_.shown.clear();
    }

    void reads_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        // "<def>" is the default handed to the store, so a row that expects it says that nothing
        // was found.
        QTest::addColumn<QString>("expected");

        const QByteArray basic("; settings\r\n[System]\r\nMode = 2\r\nEmpty=\r\n[Other]\r\nMode=9\r\n");
        QTest::newRow("plain") << basic << "System" << "Mode" << "2";
        QTest::newRow("names ignore case") << basic << "SYSTEM" << "mode" << "2";
        // A key that is present without a value gives an empty string, not the default.
        QTest::newRow("present but empty") << basic << "System" << "Empty" << "";
        QTest::newRow("missing key") << basic << "System" << "None" << "<def>";
        QTest::newRow("missing section") << basic << "Nowhere" << "Mode" << "<def>";
        // Empty exists in [System] only; the search stops at the end of the section asked for.
        QTest::newRow("key of another section") << basic << "Other" << "Empty" << "<def>";
        QTest::newRow("before any section") << QByteArray("Mode=1\r\n[S]\r\n") << "S" << "Mode"
                                            << "<def>";
        QTest::newRow("first equals sign splits")
            << QByteArray("[S]\r\nCmd=make CFLAGS=-O2\r\n") << "S" << "Cmd" << "make CFLAGS=-O2";
        // Blanks and tabs are cut from both ends of section name, key and value, while the blank
        // inside "v w" stays.
        QTest::newRow("blanks and tabs trimmed") << QByteArray("[ S ]\r\n\t k \t=\t v w \t\r\n")
                                                 << "S" << "k" << "v w";
        QTest::newRow("double quotes") << QByteArray("[S]\r\nEditor=\"/usr/bin/my editor\"\r\n")
                                       << "S" << "Editor" << "/usr/bin/my editor";
        // One matching pair of quotes is taken off after trimming, so quotes can protect blanks at
        // the edges.
        QTest::newRow("single quotes") << QByteArray("[S]\r\nk=' x '\r\n") << "S" << "k" << " x ";
        QTest::newRow("unpaired quotes stay") << QByteArray("[S]\r\nk=\"x'\r\n") << "S" << "k"
                                              << "\"x'";
        QTest::newRow("quoted empty") << QByteArray("[S]\r\nk=\"\"\r\n") << "S" << "k" << "";
        QTest::newRow("comment is no key") << QByteArray("[S]\r\n;k=1\r\n") << "S" << ";k"
                                           << "<def>";
        QTest::newRow("first of duplicate keys") << QByteArray("[S]\r\nk=1\r\nK=2\r\n") << "S"
                                                 << "k" << "1";
        // Only the first section of a name is searched: j stands in the second, so the default
        // comes back.
        QTest::newRow("first of duplicate sections")
            << QByteArray("[S]\r\nk=1\r\n[s]\r\nk=2\r\nj=3\r\n") << "S" << "j" << "<def>";
        // The last line has no line end and is read all the same.
        QTest::newRow("LF only") << QByteArray("[S]\na=1\nb=2") << "S" << "b" << "2";
        QTest::newRow("NUL ends the value") << Bytes("[S]\r\nk=ab\0cd\r\n") << "S" << "k"
                                            << "ab";
        // Values are cut to 255 bytes, counted in the encoding of the file and not in characters.
        // The rows that follow show that the cut never splits a character.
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
        // The BOM has to be skipped, or the first line would not begin with a bracket and the
        // section would not be found.
        QTest::newRow("UTF-8 with BOM") << Bom + "[S]\r\nk=" + Utf8A + "\r\n" << "S" << "k"
                                        << QString(QChar(0x3042));
        QTest::newRow("CP932 value") << "[S]\r\nk=" + Cp932A.repeated(2) + "\r\n" << "S" << "k"
                                     << QString(2, QChar(0x3042));
        // Section names are decoded before they are compared, so the caller's Unicode name finds
        // the CP932 bytes.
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
        // The default is cut to 255 as well, just like a value from a file.
        QCOMPARE(store.GetIniString("S", "k", QString(300, u'y'), path), QString(255, u'y'));
        QVERIFY(store.GetIniSectionNames(path).isEmpty());
        // An empty value asks to delete the key, and nullopt as the key asks to delete the
        // section. There is nothing to delete here, so no file may appear and no warning either.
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
        // Names are the same regardless of case, and the spelling met first is the one reported.
        QTest::newRow("repeated name once") << QByteArray("[A]\r\n[B]\r\n[a]\r\n")
                                            << QStringList{"A", "B"};
        QTest::newRow("empty name skipped") << QByteArray("[]\r\n[B]\r\n") << QStringList{"B"};

        // Ten names of 100 bytes fill 1011 of the 1024 bytes (with NULs); the
        // eleventh does not fit and is left out whole.
        QByteArray many;
        QStringList fitting;
        // Each name takes 101 bytes with its NUL, so ten take 1010, and one more NUL ends the list
        // at 1011. An eleventh name would need 1112 bytes.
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
        // Counting from 10 to 59 keeps the number at two digits, so the names are equally long. 44
        // of them take 1012 bytes; a 45th would bring the list to 1035 and past the limit.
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
        // When true, the key column is ignored and the write is aimed at the section itself.
        QTest::addColumn<bool>("wholeSection");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("after");

        // The blank line between the sections matters: the rows below show on which side of it new
        // text goes and when it is removed.
        const QByteArray two("[A]\r\nx=1\r\ny=2\r\n\r\n[B]\r\nz=3\r\n");
        QTest::newRow("new file") << QByteArray() << "S" << false << "k" << "v"
                                  << QByteArray("[S]\r\nk=v\r\n");
        // The new section follows the last line directly; no blank line is put in between.
        QTest::newRow("missing section at the end")
            << two << "C" << false << "k" << "v" << two + "[C]\r\nk=v\r\n";
        // The new key goes after the last key but before the blank line, so the gap between the
        // sections stays where it was. [A] is found although the caller wrote "a".
        QTest::newRow("missing key at the end of its section")
            << two << "a" << false << "w" << "4"
            << QByteArray("[A]\r\nx=1\r\ny=2\r\nw=4\r\n\r\n[B]\r\nz=3\r\n");
        // The caller wrote X, but the file keeps its own x.
        QTest::newRow("existing key keeps its place and name")
            << two << "A" << false << "X" << "9"
            << QByteArray("[A]\r\nx=9\r\ny=2\r\n\r\n[B]\r\nz=3\r\n");
        QTest::newRow("empty value deletes the key")
            << two << "A" << false << "x" << ""
            << QByteArray("[A]\r\ny=2\r\n\r\n[B]\r\nz=3\r\n");
        // The blank line that ended [A] goes with it, so the file starts cleanly at [B].
        QTest::newRow("section deleted, others kept")
            << two << "a" << true << "" << "" << QByteArray("[B]\r\nz=3\r\n");
        // Reads look at the first copy only. If a deletion took just that one, the second copy
        // would come to light with its old values.
        QTest::newRow("every copy of a section deleted")
            << QByteArray("[A]\r\nx=1\r\n[B]\r\n[a]\r\nx=2\r\n") << "A" << true << "" << ""
            << QByteArray("[B]\r\n");
        // The line ends of the whole file are converted, not just that of the changed line; the
        // comment line is kept.
        QTest::newRow("LF file written with CR LF")
            << QByteArray("[A]\nx=1\n; note\n") << "A" << false << "x" << "2"
            << QByteArray("[A]\r\nx=2\r\n; note\r\n");
        // Values the reader would change go into one more pair of quotes.
        QTest::newRow("enclosing quotes get one more pair")
            << QByteArray() << "S" << false << "Editor" << "\"/opt/my ed/ed\" \"-x y\""
            << QByteArray("[S]\r\nEditor=\"\"/opt/my ed/ed\" \"-x y\"\"\r\n");
        // The reader trims blanks at the edges, so they survive only inside quotes. The key keeps
        // its place in the section.
        QTest::newRow("edge blanks quoted in place")
            << two << "A" << false << "x" << " 1\t"
            << QByteArray("[A]\r\nx=\" 1\t\"\r\ny=2\r\n\r\n[B]\r\nz=3\r\n");
        QTest::newRow("inner quotes need none")
            << QByteArray() << "S" << false << "k" << "a \"b\" c" << QByteArray("[S]\r\nk=a \"b\" c\r\n");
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
        // For an empty "before" no file is made at all, so that row also shows the store creating
        // one.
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
        // The section to be replaced is there twice in different spelling, with [Main] between the
        // copies, so the result shows that both go and that [Main] is left as it was.
        const QString path = Fixture("[Files]\r\n1=old.c\r\n2=gone.c\r\n[Main]\r\nx=1\r\n"
                                     "[files]\r\n3=dup.c\r\n");
        ProfileStore store(&boxes_);
        store.ReplaceIniSections({{"FILES", {{"1", "a.c"}, {"2", ""}, {"3", "b.c"}}},
                                  {"New", {{"k", "v"}}}},
                                 path);
        // The new sections stand at the end in the order given and spelled as the caller wrote
        // them. Key 2 had an empty value and was therefore not written.
        QCOMPARE(Contents(path),
                 QByteArray("[Main]\r\nx=1\r\n[FILES]\r\n1=a.c\r\n3=b.c\r\n[New]\r\nk=v\r\n"));
        QVERIFY(boxes_.shown.isEmpty());

        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner));
        store.ReplaceIniSections({{"Main", {{"x", "2"}}}, {"New", {{"k", "w"}}}}, path);
        // One box although two sections were to be replaced: they count as a single write.
        QCOMPARE(boxes_.shown.size(), 1);
        QCOMPARE(boxes_.shown.first().text, path + u'\n' + WriteFailed);
        // The refused values must not be left in the store's memory; the read gives what the file
        // still holds.
        QCOMPARE(store.GetIniString("Main", "x", "d", path), QStringLiteral("1"));
    }

    void writtenValuesReadBack()
    {
        const QString path = PathOf(QStringLiteral("rw.ini"));
        ProfileStore store(&boxes_);
        // This value starts with a quote but does not end in one, so it is not a pair the reader
        // would take off.
        store.WriteIniString("S", "Editor", "\"/opt/my editor/ed\" -n", path);
        store.WriteIniString("S", "Gone", "1", path);
        QCOMPARE(store.GetIniString("s", "gone", "d", path), QStringLiteral("1"));
        store.WriteIniString("S", "Gone", QString(), path);
        QCOMPARE(store.GetIniString("S", "Gone", "d", path), QStringLiteral("d"));
        QCOMPARE(store.GetIniString("S", "Editor", "d", path), QStringLiteral("\"/opt/my editor/ed\" -n"));
        QVERIFY(boxes_.shown.isEmpty());
    }

    // What is written is what a later run reads, whatever quotes and blanks it holds.
    void valuesReadBackAsWritten_data()
    {
        // Each value here could be spoiled on the way back, by trimming, by the removal of quotes
        // or by being taken for a comment.
        QTest::addColumn<QString>("value");
        QTest::newRow("quoted words") << "\"+call cursor(%l, %c)\"";
        QTest::newRow("two quoted words") << "\"/opt/my ed/ed\" \"-x y\"";
        QTest::newRow("quoted path") << "\"/opt/my editor/ed\"";
        QTest::newRow("single quotes") << "'x'";
        QTest::newRow("leading blank") << " notes.txt";
        QTest::newRow("trailing blank") << "./notes.txt ";
        QTest::newRow("tab at the edge") << "\tx";
        QTest::newRow("leading semicolon") << ";x";
        // First and last character are the same single quote; it must not be taken for a pair.
        QTest::newRow("a lone quote") << "\"";
        QTest::newRow("two quotes") << "\"\"";
        QTest::newRow("quote and blank") << "\" ";
    }

    void valuesReadBackAsWritten()
    {
        QFETCH(QString, value);
        const QString path = PathOf(QStringLiteral("q.ini"));
        ProfileStore(&boxes_).WriteIniString("S", "k", value, path);
        // Writer and reader are separate temporary stores, so the value has to travel through the
        // file and not through a cache.
        QCOMPARE(ProfileStore().GetIniString("S", "k", "d", path), value);
        // Rewriting what was read changes nothing.
        const QByteArray written = Contents(path);
        // If quotes were added without being removed on reading, the value would grow by a pair
        // with each save.
        ProfileStore(&boxes_).WriteIniString("S", "k", ProfileStore().GetIniString("S", "k", "d", path), path);
        QCOMPARE(Contents(path), written);
        QVERIFY(boxes_.shown.isEmpty());
    }

    // The encoding is decided from the whole file, and a write keeps it: a file
    // whose last character was cut in half, or with a stray byte, stays UTF-8.
    void encodingDecidedFromTheWholeFile_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("key"); // read before and after the write
        QTest::addColumn<QString>("expected");

        const QByteArray editor = "EDITOR=/x/" + QStringLiteral("エディター").toUtf8() + "/ed\r\n";
        // Two of the three bytes of the character, as if the file had been cut off in the middle
        // of it.
        const QByteArray cutHon = QStringLiteral("本").toUtf8().first(2);
        QTest::newRow("last character cut")
            << "[S]\r\n" + editor + "NAME=" + QStringLiteral("日").toUtf8() + cutHon << "EDITOR"
            << QStringLiteral("/x/エディター/ed");
        // Here the cut character is the only text outside ASCII, so nothing else in the file
        // points to UTF-8. It reads as the decoder's replacement for broken bytes.
        QTest::newRow("only the last character, cut") << "[S]\r\nA=" + cutHon << "A" << QString::fromUtf8(cutHon);
        QTest::newRow("a stray byte") << "[S]\r\nNAME=" + QStringLiteral("日本").toUtf8() + "\r\nB=x\xff\r\n"
                                      << "NAME" << QStringLiteral("日本");
        QTest::newRow("CP932 stays CP932") << "[S]\r\nNAME=" + Cp932Test + "\r\n" << "NAME"
                                           << QStringLiteral("テスト");
    }

    void encodingDecidedFromTheWholeFile()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        const QString path = Fixture(before);
        QCOMPARE(ProfileStore().GetIniString("S", key, "d", path), expected);
        // Two writes by two stores: the encoding is judged from the file again for the second,
        // which must come to the same result with the text added by the first.
        ProfileStore(&boxes_).WriteIniString("S", "PROJECT-NAME", QStringLiteral("日本"), path);
        ProfileStore(&boxes_).WriteIniString("S", "LAST", QStringLiteral("x"), path);
        ProfileStore again;
        QCOMPARE(again.GetIniString("S", key, "d", path), expected);
        QCOMPARE(again.GetIniString("S", "PROJECT-NAME", "d", path), QStringLiteral("日本"));
        // The bytes that were there are kept, each line now ending in CR LF.
        QVERIFY2(Contents(path).startsWith(before.endsWith('\n') ? before : before + "\r\n"), Contents(path));
        // A byte that cannot be decoded is kept and is no reason for a warning here.
        QVERIFY(boxes_.shown.isEmpty());
    }

    // An edit that takes away what told the file's encoding leaves its values
    // reading as they did: a UTF-8 file left with more stray bytes than
    // characters gets a BOM, a CP932 file left looking like UTF-8 turns to UTF-8.
    void encodingKeptWhenAnEditTakesAwayTheEvidence_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<QString>("value"); // of B, before and after
        QTest::addColumn<bool>("warned");

        // Without A only two stray bytes remain and no whole character beside them, so the content
        // no longer speaks for UTF-8; the BOM now does.
        QTest::newRow("UTF-8 left mostly stray bytes")
            << "[S]\r\nA=" + QStringLiteral("日本語").toUtf8() + "\r\nB=x\xff\xfe\r\n"
            << Bom + "[S]\r\nB=x\xff\xfe\r\n" << QString::fromUtf8("x\xff\xfe") << false;
        // E3 81 is one character in CP932 and a cut one in UTF-8.
        QTest::newRow("CP932 left looking like UTF-8")
            << "[S]\r\nA=" + Cp932Test + "\r\nB=\xe3\x81\r\n"
            << "[S]\r\nB=" + QStringLiteral("縺").toUtf8() + "\r\n" << QStringLiteral("縺") << false;
        // 0xFF is no CP932: such a file cannot turn to UTF-8, and the write is refused.
        const QByteArray twoUtf8A = Utf8A + Utf8A;
        // The same bytes serve as "before" and "after", because the write is refused and the file
        // has to stay as it is.
        const QByteArray undecodable = "[S]\r\nA=" + Cp932Test + "\r\nB=" + twoUtf8A + "\r\nC=\xff\r\n";
        QTest::newRow("CP932 with a byte it cannot decode")
            << undecodable << undecodable << QString(QStringDecoder("windows-31j").decode(twoUtf8A)) << true;
    }

    void encodingKeptWhenAnEditTakesAwayTheEvidence()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QFETCH(QString, value);
        QFETCH(bool, warned);
        const QString path = Fixture(before);
        QCOMPARE(ProfileStore().GetIniString("S", "B", "d", path), value);
        // Deletes the line that made the encoding clear. B is not touched, yet it is the value
        // that would read differently afterwards.
        ProfileStore(&boxes_).WriteIniString("S", "A", QString(), path);
        QCOMPARE(Contents(path), after);
        // Read through a new store, which has to judge the encoding from the changed bytes alone.
        QCOMPARE(ProfileStore().GetIniString("S", "B", "d", path), value);
        QCOMPARE(boxes_.shown.size(), warned ? 1 : 0);
    }

    void encodingKeptOnWrite_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("after");

        const QString a(QChar(0x3042));
        // Both the section name and the new value have to be written in the encoding found in the
        // file.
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
        // The section is looked up by its Unicode name, so each row also shows that the existing
        // section is found and no second one is added.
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
        // Writes to /dev/full fail as on a full disk. The device has to remain a device, which the
        // comparison of mode and inode below confirms.
        QTest::newRow("a device") << "/dev/full" << "v";
        // A line break would make the value spill over into lines of its own, here a new section
        // with a key, so such a value is refused as a whole.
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
        // False only for the target in the missing folder; the check after the write then requires
        // that nothing was created there.
        const bool existed = ::stat(QFile::encodeName(path).constData(), &before) == 0;

        ProfileStore store(&boxes_);
        store.WriteIniString("S", "k", value, path);

        QCOMPARE(boxes_.shown.size(), 1);
        const ScriptedMessageBoxes::Shown &box = boxes_.shown.first();
        // The form of the warning is fixed too: a warning icon, a single OK button and no title.
        QCOMPARE(box.icon, MsgIcon::Warning);
        QCOMPARE(box.buttons, MsgButtons::Ok);
        QVERIFY(box.title.isEmpty());
        QCOMPARE(box.text, path + u'\n' + WriteFailed);

        struct stat after{};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &after) == 0, existed);
        if (existed) {
            QCOMPARE(after.st_mode, before.st_mode);
            // An unchanged inode means that the file was not swapped for another one with the same
            // content.
            QCOMPARE(after.st_ino, before.st_ino);
        }
        // A folder and a device have no contents to compare, so only mode and inode count for
        // them.
        if (QFileInfo(path).isFile() && !target.startsWith(u'/'))
            QCOMPARE(Contents(path), original);
        // The caller goes on: the next write to a good file works without a warning.
        store.WriteIniString("S", "k", "new", PathOf(QStringLiteral("readwrite.ini")));
        QCOMPARE(store.GetIniString("S", "k", "d", PathOf(QStringLiteral("readwrite.ini"))),
                 QStringLiteral("new"));
        QCOMPARE(boxes_.shown.size(), 1);
    }

    // A CP932 file whose bytes are not all CP932 keeps them: what CP932 holds is
    // written around them, and text it cannot hold (which would turn the file
    // to UTF-8 and those bytes to U+FFFD) is refused with the reason.
    void undecodableBytesKept()
    {
        QFile fixture(QStringLiteral(QUANDELORY_TEST_DATA "/cp932_undecodable.qpj"));
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        const QByteArray original = fixture.readAll();
        const QString path = Fixture(original, QStringLiteral("p.qpj"));
        ProfileStore store(&boxes_);

        // CP932 has no é, so the file would have to become UTF-8, and its undecodable bytes stand
        // in the way of that. The whole replacement is refused, including the entries that would
        // have fitted.
        store.ReplaceIniSections({{"FILES", {{"N", "2"}, {"1", "main.c"}, {"2", "\u00e9.c"}}}}, path);
        QCOMPARE(boxes_.shown.size(), 1);
        const QString warning = boxes_.shown.first().text;
        QVERIFY2(warning.startsWith(path + u'\n' + WriteFailed + u'\n'), qPrintable(warning));
        // The warning quotes the very text that could not be written, so that the user can find
        // it.
        QVERIFY2(warning.contains(QStringLiteral("「\u00e9.c」")), qPrintable(warning));
        QVERIFY2(warning.contains(QStringLiteral("Shift_JIS")), qPrintable(warning));
        QCOMPARE(Contents(path), original);

        store.WriteIniString("MAIN", "PROJECT-NAME", QString(QChar(0x3042)), path);
        QByteArray expected = original;
        // The expectation is made from the original bytes with one value exchanged, so any other
        // byte that moved would show.
        expected.replace("PROJECT-NAME=" + Cp932Test, "PROJECT-NAME=" + Cp932A);
        QCOMPARE(Contents(path), expected);
        QCOMPARE(store.GetIniString("MAIN", "PROJECT-NAME", "d", path), QString(QChar(0x3042)));
        // Still the one box from the refused write; the second write gave none.
        QCOMPARE(boxes_.shown.size(), 1);
    }

    void unchangedWriteDoesNotTouchTheFile()
    {
        const QString path = Fixture("[S]\r\nk=same\r\n");
        // The file is read-only, so an attempt to write would give a warning. No box means that
        // the store saw there was nothing to change.
        QFile::setPermissions(path, QFile::ReadOwner);
        ProfileStore store(&boxes_);
        store.WriteIniString("S", "k", "same", path);
        // Deleting a key or a section that is not there is no change either.
        store.WriteIniString("S", "absent", QString(), path);
        store.WriteIniString("Absent", std::nullopt, QString(), path);
        QVERIFY(boxes_.shown.isEmpty());
    }

    void permissionsKept()
    {
        const QString path = Fixture("[S]\r\nk=1\r\n");
        const auto permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
        QVERIFY(QFile::setPermissions(path, permissions));
        // Root writes other users' files too; they stay theirs.
        const bool root = ::geteuid() == 0;
        // Only root may give a file away, so the owner is checked just when the test runs as root.
        if (root)
            QVERIFY(::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0);
        ProfileStore store(&boxes_);
        store.WriteIniString("S", "k", "2", path);
        QCOMPARE(Contents(path), QByteArray("[S]\r\nk=2\r\n"));
        // QFile also reports the rights of the current user, which the test did not set, so those
        // bits are masked out.
        QCOMPARE(QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser), permissions);
        if (root) {
            QCOMPARE(QFileInfo(path).ownerId(), 65534u);
            QCOMPARE(QFileInfo(path).groupId(), 65534u);
        }
    }

    // A write that fails at any step leaves the file as it was, byte for byte,
    // with its permissions, and nothing beside it; the next write works.
    void failedStepKeepsTheFile_data()
    {
        QTest::addColumn<int>("step"); // a SafeWrite::Step, or -1: beyond the file size limit

        QTest::newRow("create") << int(SafeWrite::Step::Create);
        QTest::newRow("write") << int(SafeWrite::Step::Write);
        QTest::newRow("sync") << int(SafeWrite::Step::Sync);
        QTest::newRow("close") << int(SafeWrite::Step::Close);
        QTest::newRow("rename") << int(SafeWrite::Step::Rename);
        // The rows above use the hook; this one lets the system itself refuse the bytes.
        QTest::newRow("write beyond the file size limit") << -1;
    }

    void failedStepKeepsTheFile()
    {
        QFETCH(int, step);
        const QByteArray original("[S]\r\nk=old\r\n[T]\r\nx=1\r\n");
        const QString path = Fixture(original);
        const auto permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
        QVERIFY(QFile::setPermissions(path, permissions));
        ProfileStore store(&boxes_);
        // This read can leave a parse in the store's cache, so the failed write below has a chance
        // to spoil it.
        QCOMPARE(store.GetIniString("S", "k", "d", path), QStringLiteral("old"));
        {
            FailingWrites failing(step);
            // A value of 100 characters takes the new file well past the limit of 16 bytes. The
            // inner scope ends right after the write, so the checks run under normal conditions
            // again.
            store.WriteIniString("S", "k", QString(100, u'n'), path);
        }
        QCOMPARE(boxes_.shown.size(), 1);
        QCOMPARE(boxes_.shown.first().text, path + u'\n' + WriteFailed);
        QCOMPARE(Contents(path), original);
        QCOMPARE(QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser), permissions);
        // A file left over from the failed attempt would appear here beside p.ini.
        QCOMPARE(FolderEntries(), QStringList{"p.ini"});
        // The store must answer with the old value, not with the one it failed to write.
        QCOMPARE(store.GetIniString("S", "k", "d", path), QStringLiteral("old"));

        // The same store object is used on purpose: a failure must not block it for later writes.
        store.WriteIniString("S", "k", "new", path);
        QCOMPARE(Contents(path), QByteArray("[S]\r\nk=new\r\n[T]\r\nx=1\r\n"));
        QCOMPARE(boxes_.shown.size(), 1);
    }

    // A full file system for real: a small one is mounted and filled.
    void fullDiskKeepsTheFile_data()
    {
        QTest::addColumn<bool>("project"); // the project save rather than one setting

        QTest::newRow("settings file") << false;
        QTest::newRow("project file") << true;
    }

    void fullDiskKeepsTheFile()
    {
        QFETCH(bool, project);
        // In a mount namespace of its own the mount goes away with this process.
        if (::unshare(CLONE_NEWNS) == 0)
            QVERIFY(::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0);
        const QString mountPoint = PathOf(QStringLiteral("full"));
        QVERIFY(QDir().mkpath(mountPoint));
        const QByteArray mountPath = QFile::encodeName(mountPoint);
        // Mounting needs rights that a normal user does not have, so the test is skipped instead
        // of failing there.
        if (::mount("tmpfs", mountPath.constData(), "tmpfs", 0, "size=64k") != 0)
            QSKIP("This machine does not let the test mount a small file system.");
        // Set up only after the mount has succeeded and run on any way out, also after a failed
        // check. The lazy unmount works even if something on the file system is still open.
        const auto unmount = qScopeGuard([&] { ::umount2(mountPath.constData(), MNT_DETACH); });

        const QString path = mountPoint + (project ? "/p.qpj" : "/quandelory.ini");
        const QByteArray original = project
            ? QByteArray("[MAIN]\r\nPROJECT-NAME=p\r\n[FILES]\r\nN=1\r\n1=a.c\r\n")
            : QByteArray("[SYSTEM]\r\nEDITOR=/usr/bin/vi\r\nMODE=0\r\n");
        // Written before the filler, while there is still room.
        Fixture(original, QStringLiteral("full/") + QFileInfo(path).fileName());
        const QString filler = mountPoint + QStringLiteral("/filler");
        {
            const int fd = ::open(QFile::encodeName(filler).constData(), O_WRONLY | O_CREAT, 0600);
            QVERIFY(fd >= 0);
            const QByteArray chunk(4096, 'f');
            // Writes until the system refuses, so the loop needs no knowledge of how much of the
            // 64k is usable.
            while (::write(fd, chunk.constData(), chunk.size()) > 0) {
            }
            // errno is checked before anything else can change it, to be sure that a full file
            // system ended the loop and not some other error.
            QCOMPARE(errno, ENOSPC);
            ::close(fd);
        }

        ProfileStore store(&boxes_);
        // Kept as a lambda so that exactly the same save is made twice: on the full file system,
        // and again after the filler is gone.
        const auto save = [&] {
            if (project)
                store.ReplaceIniSections({{"FILES", {{"N", "2"}, {"1", "a.c"}, {"2", "b.c"}}}}, path);
            else
                store.WriteIniString("SYSTEM", "MODE", "1", path);
        };
        save();
        QCOMPARE(boxes_.shown.size(), 1);
        QCOMPARE(boxes_.shown.first().text, path + u'\n' + WriteFailed);
        QCOMPARE(Contents(path), original);
        // Just the file itself and the filler; a partly written temporary file would make a third.
        QCOMPARE(QDir(mountPoint).entryList(QDir::Files | QDir::Hidden).size(), 2);

        // Removing the filler frees the space, and the second save has to succeed without another
        // warning.
        QVERIFY(QFile::remove(filler));
        save();
        QCOMPARE(boxes_.shown.size(), 1);
        QCOMPARE(Contents(path), project
                 ? QByteArray("[MAIN]\r\nPROJECT-NAME=p\r\n[FILES]\r\nN=2\r\n1=a.c\r\n2=b.c\r\n")
                 : QByteArray("[SYSTEM]\r\nEDITOR=/usr/bin/vi\r\nMODE=1\r\n"));
    }

    void writeThroughSymlinkKeepsTheLink()
    {
        const QString target = Fixture("[S]\r\nk=1\r\n");
        const QString link = PathOf(QStringLiteral("link.ini"));
        QVERIFY(QFile::link(target, link));
        ProfileStore store(&boxes_);
        store.WriteIniString("S", "k", "2", link);
        // A writer that renames a new file over the given path would replace the link; the path
        // has to be followed to its target first.
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(Contents(target), QByteArray("[S]\r\nk=2\r\n"));
    }

    // Files that are no profile at all: reads give defaults, writes still work.
    void hostileFiles_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("existingKey"); // in section S, value "1"

        QByteArray garbage(64 * 1024, '\0');
        // A fixed seed gives the same bytes in each run, so a failure can be repeated.
        QRandomGenerator random(42);
        for (char &byte : garbage)
            byte = char(random.bounded(256));
        QTest::newRow("binary garbage") << garbage << "";
        // The key column is empty where no value can be expected for sure; the test then only asks
        // for a missing key and writes.
        QTest::newRow("NUL bytes") << Bytes("[S]\0\r\nk\0=\0\r\n[S]\r\nk=1\r\n") << "";
        QTest::newRow("10 MB line") << "[S]\r\nlong=" + QByteArray(10 * 1024 * 1024, 'x')
                                           + "\r\nk=1\r\n" << "k";
        QTest::newRow("10 MB header") << "[" + QByteArray(10 * 1024 * 1024, 'x') + "]\r\n[S]\r\nk=1\r\n"
                                      << "k";
        // A lead byte waits for a second byte, and here the line end follows. It must not be
        // swallowed, or k on the next line would be lost.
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
        // A section with a name of its own is added, so it goes to the end and leaves what was
        // there in front of it.
        store.WriteIniString("Added", "key", "value", path);
        QCOMPARE(store.GetIniString("Added", "key", "d", path), QStringLiteral("value"));
        QVERIFY(boxes_.shown.isEmpty());
        // The bytes that were there stay; only line ends become CR LF.
        const auto lf = [](QByteArray bytes) { return bytes.replace("\r\n", "\n"); };
        // Only the start is compared, since [Added] now follows. Both sides are brought to LF
        // first, because the write changes the line ends.
        QVERIFY(lf(Contents(path)).startsWith(lf(file)));
    }

    // Every read sees what another writer did, also behind a cached file.
    void outsideChangesSeen_data()
    {
        QTest::addColumn<bool>("settled"); // the file's time is long past
        QTest::addColumn<bool>("replace"); // a new file renamed over the old one
        QTest::addColumn<bool>("sameTime"); // the change keeps the time (a coarse clock)

        QTest::newRow("fresh file, in place") << false << false << false;
        // The hardest case for a cache: same file, same size and same time, with only the content
        // different.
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
        // Moves the modification time an hour back, so that the file no longer looks as if it had
        // just been written.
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
        // Read a second time so that a cached parse may come into play before the file changes.
        QCOMPARE(store.GetIniString("S", "k", "d", path), QStringLiteral("1"));
        struct stat read{};
        QVERIFY(::stat(QFile::encodeName(path).constData(), &read) == 0);

        if (replace) {
            const QString fresh = Fixture("[S]\r\nk=2\r\n", QStringLiteral("fresh.ini"));
            // The rename puts another file in place of the old one, while Fixture in the other
            // branch refills the same file. Old and new content have the same length in both
            // cases.
            QVERIFY(::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()) == 0);
        } else {
            Fixture("[S]\r\nk=2\r\n");
        }
        if (sameTime) {
            // The array order is fixed by utimensat: access time first, then modification time.
            // Both are taken from the state after the reads.
            const timespec times[2] = {read.st_atim, read.st_mtim};
            QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0);
        }
        QCOMPARE(store.GetIniString("S", "k", "d", path), QStringLiteral("2"));

        // A write by another store is seen as well.
        other.WriteIniString("S", "k", "3", path);
        QCOMPARE(store.GetIniString("S", "k", "d", path), QStringLiteral("3"));
        // A removed file has to give defaults again, not the values that were last read from it.
        QVERIFY(QFile::remove(path));
        QCOMPARE(store.GetIniString("S", "k", "d", path), QStringLiteral("d"));
        QVERIFY(store.GetIniSectionNames(path).isEmpty());
    }

    // Writes in a batch are seen by the store's reads at once and reach the
    // disk together when the outermost batch closes; a failure warns once.
    void batchWritesOnce()
    {
        const QByteArray original("[S]\r\nk=1\r\n");
        const QString path = Fixture(original);
        const QString created = PathOf(QStringLiteral("new.ini"));
        ProfileStore store(&boxes_);
        {
            // Batches nest: the end of the inner one writes nothing, which the comparison with the
            // original below shows.
            const ProfileStore::Batch outer(store);
            {
                const ProfileStore::Batch inner(store);
                store.WriteIniString("S", "k", "2", path);
                store.WriteIniString("T", "x", "3", path);
                store.WriteIniString("N", "y", "4", created);
            }
            // Takes back the key set in the inner batch, so the value 2 never reaches the disk.
            store.WriteIniString("S", "k", QString(), path);
            QCOMPARE(Contents(path), original);
            QVERIFY(!QFile::exists(created));
            QCOMPARE(store.GetIniString("S", "k", "d", path), QStringLiteral("d"));
            QCOMPARE(store.GetIniString("T", "x", "d", path), QStringLiteral("3"));
            // Reads find the pending value even though its file does not exist yet.
            QCOMPARE(store.GetIniString("N", "y", "d", created), QStringLiteral("4"));
        }
        // [S] has lost its last key but stays as an empty section; removing a key does not remove
        // the section around it.
        QCOMPARE(Contents(path), QByteArray("[S]\r\n[T]\r\nx=3\r\n"));
        QCOMPARE(Contents(created), QByteArray("[N]\r\ny=4\r\n"));
        QVERIFY(boxes_.shown.isEmpty());

        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner));
        {
            const ProfileStore::Batch batch(store);
            store.WriteIniString("S", "a", "1", path);
            store.WriteIniString("S", "b", "2", path);
            store.WriteIniString("S", "c", "3", path);
        }
        // Three edits to one file are saved together, so the failure gives one box and not three.
        QCOMPARE(boxes_.shown.size(), 1);
        QCOMPARE(boxes_.shown.first().text, path + u'\n' + WriteFailed);
        QCOMPARE(Contents(path), QByteArray("[S]\r\n[T]\r\nx=3\r\n"));
        // The edits that could not be saved are dropped with the batch, and the store reads the
        // disk's state again.
        QCOMPARE(store.GetIniString("S", "a", "d", path), QStringLiteral("d"));
    }

    // Inside the event loop a cached file is checked once per pass: a change
    // made outside is seen in the next pass, a write by any store at once, and
    // a relative path is checked at every read.
    void changesSeenInTheEventLoop_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("samePass"); // the change must show within the pass

        QTest::newRow("in place, same size and time") << "in place" << false;
        QTest::newRow("renamed over, same time") << "renamed" << false;
        QTest::newRow("written by another store") << "other store" << true;
        QTest::newRow("relative path, other current folder") << "folder" << true;
    }

    void changesSeenInTheEventLoop()
    {
        QFETCH(QString, change);
        QFETCH(bool, samePass);
        const QString path = Fixture("[S]\r\nk=1\r\n");
        const QString elsewhere = PathOf(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkpath(elsewhere));
        // A file of the same name with another value, so that a mere change of the current folder
        // changes the answer for "p.ini".
        Fixture("[S]\r\nk=2\r\n", QStringLiteral("elsewhere/p.ini"));
        const QString read = change == "folder" ? QStringLiteral("p.ini") : path;
        const QString oldFolder = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir_->path()));
        // The current folder belongs to the whole process, so it is set back however the test
        // ends.
        const auto back = qScopeGuard([&] { QDir::setCurrent(oldFolder); });

        ProfileStore store(&boxes_);
        ProfileStore other(&boxes_);
        QStringList seen;
        const auto makeChange = [&] {
            struct stat before{};
            QVERIFY(::stat(QFile::encodeName(path).constData(), &before) == 0);
            // The new text has the same length and gets the old time back, so neither size nor
            // modification time shows the change.
            if (change == "in place") {
                Fixture("[S]\r\nk=2\r\n");
                SetTimes(path, before.st_mtim);
            } else if (change == "renamed") {
                const QString fresh = Fixture("[S]\r\nk=2\r\n", QStringLiteral("fresh.ini"));
                QVERIFY(::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()) == 0);
                SetTimes(path, before.st_mtim);
            } else if (change == "other store") {
                other.WriteIniString("S", "k", "2", path);
            } else {
                QVERIFY(QDir::setCurrent(elsewhere));
            }
        };
        // The first pass reads, makes the change and, for samePass rows, reads again; the second
        // pass reads once more. So "1", "2", "2" means seen at once, and "1", "2" means seen by
        // the next pass.
        RunInPasses({[&] {
                         seen << store.GetIniString("S", "k", "d", read);
                         makeChange();
                         if (samePass)
                             seen << store.GetIniString("S", "k", "d", read);
                     },
                     [&] { seen << store.GetIniString("S", "k", "d", read); }});
        const QStringList expected = samePass ? QStringList{"1", "2", "2"} : QStringList{"1", "2"};
        QCOMPARE(seen, expected);

        // Without a running event loop (start-up, tests) every read looks at the disk.
        const QString name = change == "folder" ? QStringLiteral("elsewhere/p.ini") : QStringLiteral("p.ini");
        struct stat before{};
        // RunInPasses has returned, so no loop is running any more. The same kind of hidden
        // change, same size and same time, now has to show at the very next read.
        QVERIFY(::stat(QFile::encodeName(PathOf(name)).constData(), &before) == 0);
        Fixture("[S]\r\nk=4\r\n", name);
        SetTimes(PathOf(name), before.st_mtim);
        QCOMPARE(store.GetIniString("S", "k", "d", read), QStringLiteral("4"));
    }

    // Edits change the cached parse in place. Whatever their order, it must
    // read as the file reads from the disk.
    void editsReadAsTheFileOnDisk()
    {
        // A file system in memory where there is one: a few hundred synced writes.
        QTemporaryDir memory(QFileInfo(QStringLiteral("/dev/shm")).isDir()
                                 ? QStringLiteral("/dev/shm/tst_ProfileStore-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/tst_ProfileStore-XXXXXX"));
        QVERIFY(memory.isValid());
        const QString path = memory.filePath(QStringLiteral("p.ini"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The start already holds the awkward cases: a key before any section, a repeated key,
            // a repeated section, blank lines, a comment and CP932 text.
            file.write("; before any section\r\nstray=1\r\n[A]\r\nk=1\r\nK=dup\r\n\r\n; note\r\n"
                       "[b]\r\nx=" + Cp932A + "\r\n\r\n[a]\r\nk=2\r\n[C]\r\n");
        }
        // The names differ in case and in blanks at the edges, so different spellings meet the
        // same section, and some contain a bracket that could be mistaken for a header.
        const QStringList sections{"A", "a", " b ", "B", "C", "D", "[E]x"};
        const QStringList keys{"k", "K", " k ", "x", "y", "[z"};
        const QStringList values{"", "1", "two words", "\"quoted\"", QString(QChar(0x3042)), "\u00e9"};
        // The seed is fixed so that the same 300 edits come in the same order in each run.
        QRandomGenerator random(7);
        const auto pick = [&](const QStringList &list) { return list.at(random.bounded(int(list.size()))); };
        // This one store lives through the whole loop, so its parse is carried from edit to edit.
        ProfileStore store(&boxes_);
        for (int edit = 0; edit < 300; ++edit) {
            const QString section = pick(sections);
            // One edit in five on average deletes a section and one in five replaces one; the rest
            // write or delete a single key.
            switch (random.bounded(5)) {
            case 0:
                store.WriteIniString(section, std::nullopt, QString(), path);
                break;
            case 1:
                store.ReplaceIniSections({{section, {{pick(keys), pick(values)}, {pick(keys), pick(values)}}}}, path);
                break;
            default:
                store.WriteIniString(section, pick(keys), pick(values), path);
            }
            // A new store has nothing cached and must parse the file. A difference between the two
            // thus points to the edit just made.
            ProfileStore disk;
            QCOMPARE(store.GetIniSectionNames(path), disk.GetIniSectionNames(path));
            // 7 sections times 6 keys make 42 comparisons after each edit, including names that
            // were not touched, so damage to a neighbouring section is noticed too.
            for (const QString &s : sections) {
                for (const QString &k : keys)
                    QCOMPARE(store.GetIniString(s, k, "<none>", path), disk.GetIniString(s, k, "<none>", path));
            }
        }
        QVERIFY(boxes_.shown.isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_ProfileStore)
#include "tst_ProfileStore.moc"

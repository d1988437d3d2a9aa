/*
 * Checks that saving over an existing file either replaces it completely or leaves the old bytes
 * untouched, using a small scratch file system that can be filled or made read-only.
 * SaveFile::replace, replaceIfChanged and checkWritable are driven directly, then each program
 * writer built by writers() is run against the same faults. Every case first puts OldBytes in the
 * target, injects a fault, performs the write and compares the bytes read back with the success
 * flag and the reason text. initTestCase runs first and sets up the scratch application directory,
 * language, controller type and the command and parameter tables the writers rely on.
 */
#include "baxwin/mdlfile.h"
#include "korvel/controller/trafficlog.h"
#include "korvel/model/commandtable.h"
#include "korvel/model/programdoc.h"
#include "korvel/model/programfile.h"
#include "korvel/model/runconfig.h"
#include "korvel/shell/recentfiles.h"
#include "korvel/shell/typcfg.h"
#include "shared/apppaths.h"
#include "shared/comsettings.h"
#include "shared/inifile.h"
#include "shared/savefile.h"

#include "recordingpresenter.h"
#include "smallfs.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <functional>
#include <sys/stat.h>

namespace {

// Placed in every target before a write: a failing case must read it back unchanged, a successful
// one must read something different.
const QByteArray OldBytes("the old file, which must survive\r\n");

// One writer of the programs, the tools or the simulator's shared code: it writes `name` in
// `dir` and says whether it reports success.
struct Writer {
    // Serves both as the file created in the directory and as the row label in
    // writersKeepOldFile_data.
    QString name;
    // Returns true only when this writer reports success; each lambda decides how its writer's
    // success is read.
    std::function<bool(const QString& dir)> write;
};

// The configuration files go to the application directory `dir`, read-only or not (an empty
// text restores the real one): the test must not reach the user's folder.
void inAppDir(const QString& dir) {
    // An empty text clears both overrides, so every caller that sets a directory must call this
    // again with QString() afterwards, as the typ.cfg and com.cfg writers do.
    AppPaths::setApplicationDirOverride(dir);
    // With a directory set, the writable check answers yes for every path, so the write itself
    // meets the full or read-only fault.
    if (dir.isEmpty())
        AppPaths::setWritableCheckOverride(nullptr);
    else
        AppPaths::setWritableCheckOverride([](const QString&) { return true; });
}

// Builds a fresh list on each call; the data function stores only an index and writersKeepOldFile
// looks that index up again, so the order here must stay stable.
QList<Writer> writers() {
    QList<Writer> list;
    list.append({QStringLiteral("program.txt"), [](const QString& dir) {
                     // A one-axis program with a single AbsoluteGo cell whose second value is
                     // 1000, giving content that differs from OldBytes.
                     ProgramDoc doc(RunConfig::maxStepsForType(1));
                     doc.setAxis(1);
                     ValueArray v = defaultValues(Cmd::AbsoluteGo);
                     v[0] = QString::number(Cmd::AbsoluteGo);
                     v[1] = QStringLiteral("1000");
                     doc.applyCellEdit(1, 1, Cmd::AbsoluteGo, v);
                     doc.setStep(1);
                     QString why;
                     const bool ok = writeProgramFile(doc, dir + QStringLiteral("/program.txt"),
                                                      &why);
                     // A save that returns true but still gives a reason counts as failure.
                     return ok && why.isEmpty();
                 }});
    list.append({QStringLiteral("param.txt"), [](const QString& dir) {
                     ParValueTable t;
                     // Every parameter value is set to 12345 before the table is written.
                     t.fill(QStringLiteral("12345"));
                     return MdlFile::writeParFile(dir + QStringLiteral("/param.txt"), t, false);
                 }});
    list.append({QStringLiteral("traffic.log"), [](const QString& dir) {
                     QString why;
                     return writeTrafficLog(dir + QStringLiteral("/traffic.log"),
                                            QStringLiteral("header"),
                                            QStringList{QStringLiteral(">?:")}, &why);
                 }});
    list.append({QStringLiteral("recent.txt"), [](const QString& dir) {
                     RecentFiles recent(dir + QStringLiteral("/recent.txt"));
                     recent.add(QStringLiteral("/somewhere/new.txt"));
                     // RecentFiles gives no success flag here, so success is read as the new path
                     // being the first entry.
                     return recent.entries().value(0) == QStringLiteral("/somewhere/new.txt");
                 }});
    list.append({QStringLiteral("typ.cfg"), [](const QString& dir) {
                     // typ.cfg and com.cfg are written to the application directory, so it points
                     // at the scratch directory only for the write and is restored before
                     // returning.
                     inAppDir(dir);
                     const WriteResult r = writeControllerType(3);
                     inAppDir(QString());
                     return r.ok;
                 }});
    list.append({QStringLiteral("com.cfg"), [](const QString& dir) {
                     inAppDir(dir);
                     SerialSettings settings;
                     // Settings built from a five-character code and saved through SerialSettings.
                     ComSettings s = ComCode::settingsFromCode(QStringLiteral("24121"));
                     const bool ok = settings.setComSettings(s);
                     inAppDir(QString());
                     return ok;
                 }});
    return list;
}

} // namespace

class TestSaveFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void replaceKeepsOldFile_data();
    void replaceKeepsOldFile();
    void unchangedFileIsNotWritten();
    void outputCheckedBeforeUse_data();
    void outputCheckedBeforeUse();
    void writersKeepOldFile_data();
    void writersKeepOldFile();

private:
    // Held for the whole test case so the scratch application directory outlives every test
    // function.
    std::unique_ptr<ScratchAppDir> m_app;
};

void TestSaveFile::initTestCase() {
    m_app = std::make_unique<ScratchAppDir>();
    m_app->useLanguage(1);
    RunConfig::setControllerType(1);
    // The command table and parameter limits are built once here, before any writer builds a
    // program or parameter table.
    buildCommandTable();
    buildParameterLimits();
}

void TestSaveFile::replaceKeepsOldFile_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("size"); // bytes written
    QTest::newRow("full, a few bytes") << "full" << 10;
    // 100 KiB, well beyond one write buffer, on a file system with no room left.
    QTest::newRow("full, more than a buffer") << "full" << 100 * 1024;
    // After 32 KiB of filler the space left is smaller than the 48 KiB to be saved, so the save
    // runs out of room partway through.
    QTest::newRow("nearly full, bigger than what is left") << "nearly full" << 48 * 1024;
    QTest::newRow("read-only") << "read-only" << 10;
    // The empty fault is the only row expected to succeed.
    QTest::newRow("room enough") << "" << 10;
}

// The old file stays byte for byte whatever fails, and the failure is reported with a reason;
// a save that has room replaces the file.
void TestSaveFile::replaceKeepsOldFile() {
    QFETCH(QString, fault);
    QFETCH(int, size);
    SmallFileSystem fs;
    REQUIRE_SMALL_FS(fs);
    fs.write(QStringLiteral("f.txt"), OldBytes);
    if (fault == QLatin1String("full"))
        fs.fill();
    if (fault == QLatin1String("nearly full"))
        fs.write(QStringLiteral("big"), QByteArray(32 * 1024, 'b'));
    if (fault == QLatin1String("read-only"))
        fs.setReadOnly(true);
    const QByteArray bytes(size, 'n');
    QString why;
    const bool ok = SaveFile::replace(fs.file(QStringLiteral("f.txt")), bytes, &why);
    // Success is expected exactly when no fault was injected.
    QCOMPARE(ok, fault.isEmpty());
    QCOMPARE(fs.read(QStringLiteral("f.txt")), fault.isEmpty() ? bytes : OldBytes);
    // A reason is given exactly on failure.
    QCOMPARE(why.isEmpty(), ok);
    // No temporary file is left behind.
    fs.setReadOnly(false);
    QStringList left = QDir(fs.path()).entryList(QDir::Files | QDir::Hidden);
    // The filler file and big are the fault's own files; anything else besides f.txt would be a
    // leftover of the save.
    left.removeAll(QStringLiteral(".filler"));
    left.removeAll(QStringLiteral("big"));
    QCOMPARE(left, QStringList{QStringLiteral("f.txt")});
}

// A setting written again at every start, unchanged, needs no room on the disk.
void TestSaveFile::unchangedFileIsNotWritten() {
    SmallFileSystem fs;
    REQUIRE_SMALL_FS(fs);
    // The file already holds exactly what is saved next, and the disk is then filled, so only a
    // skipped write can succeed.
    fs.write(QStringLiteral("com.cfg"), "12121\r\n");
    fs.fill();
    QVERIFY(SaveFile::replaceIfChanged(fs.file(QStringLiteral("com.cfg")), "12121\r\n"));
    QString why;
    // Changed content on the full disk must fail with a reason and leave the first content intact.
    QVERIFY(!SaveFile::replaceIfChanged(fs.file(QStringLiteral("com.cfg")), "22121\r\n", &why));
    QVERIFY(!why.isEmpty());
    QCOMPARE(fs.read(QStringLiteral("com.cfg")), QByteArray("12121\r\n"));
}

void TestSaveFile::outputCheckedBeforeUse_data() {
    QTest::addColumn<QString>("where");
    QTest::addColumn<bool>("writable");
    QTest::newRow("free file system") << "free" << true;
    QTest::newRow("full file system") << "full" << false;
    QTest::newRow("read-only file system") << "read-only" << false;
    QTest::newRow("missing folder") << "missing" << false;
    QTest::newRow("a folder") << "folder" << false;
    // A path under an absent folder, a directory and a FIFO are all refused even though the disk
    // has room.
    QTest::newRow("a pipe") << "pipe" << false;
}

// What a tool checks before a long transfer: nothing at the path changes, and nothing is left.
void TestSaveFile::outputCheckedBeforeUse() {
    QFETCH(QString, where);
    QFETCH(bool, writable);
    SmallFileSystem fs;
    REQUIRE_SMALL_FS(fs);
    fs.write(QStringLiteral("out.txt"), OldBytes);
    // Most rows check the existing out.txt; missing, folder and pipe replace the path checked.
    QString path = fs.file(QStringLiteral("out.txt"));
    if (where == QLatin1String("full"))
        fs.fill();
    if (where == QLatin1String("read-only"))
        fs.setReadOnly(true);
    if (where == QLatin1String("missing"))
        path = fs.file(QStringLiteral("none/out.txt"));
    if (where == QLatin1String("folder")) {
        QDir(fs.path()).mkdir(QStringLiteral("dir"));
        path = fs.file(QStringLiteral("dir"));
    }
    if (where == QLatin1String("pipe")) {
        path = fs.file(QStringLiteral("fifo"));
        // mkfifo returns 0 on success; mode 0600 gives read and write to the owner only.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    }
    QString why;
    QCOMPARE(SaveFile::checkWritable(path, &why), writable);
    // A reason is given exactly when the path is refused.
    QCOMPARE(why.isEmpty(), writable);
    // The check must not touch the existing file, including in rows that check another path.
    QCOMPARE(fs.read(QStringLiteral("out.txt")), OldBytes);
    fs.setReadOnly(false);
    // Write access and free space are restored before listing.
    fs.unfill();
    // System is included so a FIFO would be listed; the one made by the pipe row is then removed,
    // leaving out.txt as the only expected entry.
    QStringList left = QDir(fs.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    left.removeAll(QStringLiteral("fifo"));
    QCOMPARE(left, QStringList{QStringLiteral("out.txt")});
}

void TestSaveFile::writersKeepOldFile_data() {
    QTest::addColumn<int>("writer");
    QTest::addColumn<QString>("fault");
    const QList<Writer> list = writers();
    for (int i = 0; i < list.size(); ++i) {
        // Three rows per writer; the empty fault text is labelled room enough.
        for (const char* fault : {"full", "read-only", ""}) {
            QTest::addRow("%s, %s", qPrintable(list[i].name), *fault ? fault : "room enough")
                << i << QString::fromLatin1(fault);
        }
    }
}

// Every writer of the programs: on a full or read-only file system the old file stays as it was
// and the writer does not report success.
void TestSaveFile::writersKeepOldFile() {
    QFETCH(int, writer);
    QFETCH(QString, fault);
    // writers() is rebuilt because the data function passes only the index.
    const Writer w = writers().at(writer);
    // Kept alive for the whole write; what it records is not checked here.
    RecordingPresenter presenter;
    SmallFileSystem fs;
    REQUIRE_SMALL_FS(fs);
    // The old file has the writer's own name, so the writer replaces it rather than creating a new
    // one.
    fs.write(w.name, OldBytes);
    if (fault == QLatin1String("full"))
        fs.fill();
    if (fault == QLatin1String("read-only"))
        fs.setReadOnly(true);
    const bool ok = w.write(fs.path());
    QCOMPARE(ok, fault.isEmpty());
    const QByteArray now = fs.read(w.name);
    // On success the writer must have left non-empty content that differs from OldBytes.
    if (fault.isEmpty())
        QVERIFY(now != OldBytes && !now.isEmpty());
    else
        QCOMPARE(now, OldBytes);
}

QTEST_GUILESS_MAIN(TestSaveFile)
#include "test_savefile.moc"

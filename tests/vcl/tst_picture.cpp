/*
 * Checks the XPM reader against Qt's own, using pictures compiled in as resources. One test reads
 * every picture while Qt's plugin messages are collected, and shows that no image format plugin
 * was involved. The next compares each result with what QImage loads from the same path, and the
 * last feeds in malformed text and a missing path, which must give null images.
 */
#include "Picture.h"

#include <QLoggingCategory>
#include <QTest>

using namespace vcl;

namespace {

const char *const Pictures[] = {"MAINICON", "FirTree", "x1", "x2", "m1", "m2", "q1", "q2"};

QString Resource(const char *name) {
    return QStringLiteral(":/%1.xpm").arg(QLatin1String(name));
}

QStringList g_pluginMessages;

// While installed it replaces Qt's handler, so messages of other categories are dropped.
void KeepPluginMessages(QtMsgType, const QMessageLogContext &context, const QString &message) {
    if (QByteArray(context.category).startsWith("qt.core.plugin")) g_pluginMessages << message;
}

} // namespace

class PictureTest : public QObject {
    Q_OBJECT

private slots:
    // First: once Qt has read a picture file itself, its plugins are in.
    void readsWithoutImagePlugins();
    void sameAsQtReadsTheFile_data();
    void sameAsQtReadsTheFile();
    void notAPicture_data();
    void notAPicture();
};

void PictureTest::readsWithoutImagePlugins() {
    // Plugin debug messages are off by default; without this rule the list would stay empty and
    // the final check would prove nothing.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.core.plugin.*.debug=true"));
    const QtMessageHandler previous = qInstallMessageHandler(KeepPluginMessages);
    for (const char *name : Pictures) {
        QVERIFY(IsPicture(Resource(name)));
        QVERIFY(!ReadPicture(Resource(name)).isNull());
    }
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules({});
    QVERIFY2(g_pluginMessages.filter(QStringLiteral("imageformats")).isEmpty(),
             qPrintable(g_pluginMessages.join('\n')));
}

void PictureTest::sameAsQtReadsTheFile_data() {
    QTest::addColumn<QString>("path");
    for (const char *name : Pictures)
        QTest::newRow(name) << Resource(name);
}

void PictureTest::sameAsQtReadsTheFile() {
    QFETCH(QString, path);
    const QImage ours = ReadPicture(path);
    // Size and pixel format must match too, not only the visible colours.
    QCOMPARE(ours, QImage(path));
}

void PictureTest::notAPicture_data() {
    QTest::addColumn<QByteArray>("text");
    const QByteArray head = "/* XPM */\nstatic const char *p[] = {\n";
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("another format") << QByteArray("\x89PNG\r\n\x1a\n");
    QTest::newRow("no header") << head + "};\n";
    QTest::newRow("a header of words") << head + "\"two by two\",\n};\n";
    QTest::newRow("no rows") << head + "\"0 0 1 1\",\n\"a c #000000\",\n};\n";
    // Qt's reader of a picture in memory would read past the strings given.
    QTest::newRow("rows missing") << head +
                                         "\"2 3 1 1\",\n\"a c #000000\",\n\"aa\",\n\"aa\",\n};\n";
    // The header promises 2 x 1 pixels and 4 colours of one character each, but one colour line
    // follows, so "aa" stands where the second colour belongs.
    QTest::newRow("colours missing") << head + "\"2 1 4 1\",\n\"a c #000000\",\n\"aa\",\n};\n";
}

void PictureTest::notAPicture() {
    QFETCH(QByteArray, text);
    QVERIFY(ReadXpm(text).isNull());
    QVERIFY(!IsPicture(QStringLiteral(":/nothere.xpm")));
    QVERIFY(ReadPicture(QStringLiteral(":/nothere.xpm")).isNull());
}

QTEST_MAIN(PictureTest)
#include "tst_picture.moc"

// Every module the application's QML imports is installed where the QML engine looks for it,
// and so is every module that those modules' own QML and qmldir files import in turn (the
// controls need their helper module QtQuick.Controls.impl). A module missing at run time is a
// blank page or a crash, never a build error, so the check reads what is installed.
#include "QmlModuleMirror.h"

#include <QDirIterator>
#include <QFile>
#include <QLibraryInfo>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

#include <deque>

namespace tessary {
namespace {

// The modules a QML file imports; directory and script imports (quoted) are not modules.
QStringList importsOf(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    static const QRegularExpression line(QStringLiteral(R"(^\s*import\s+([A-Za-z_][\w.]*))"));
    QStringList uris;
    for (const QString& text : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')))
        if (const auto m = line.match(text); m.hasMatch()) uris << m.captured(1);
    return uris;
}

// The folder of module `uri` among `paths` ("qrc:" paths are the application's resources);
// empty when none of them holds its qmldir.
QString moduleFolder(const QString& uri, const QStringList& paths) {
    for (QString path : paths) {
        if (path.startsWith(QLatin1String("qrc:"))) path = path.mid(3);
        const QString folder = path + QLatin1Char('/') + QString(uri).replace(QLatin1Char('.'), QLatin1Char('/'));
        if (QFile::exists(folder + QStringLiteral("/qmldir"))) return folder;
    }
    return {};
}

// What an installed module needs: the modules its qmldir imports or depends on (optional ones
// left out) and those its own QML files import.
QStringList needsOf(const QString& folder) {
    QFile f(folder + QStringLiteral("/qmldir"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    QStringList uris;
    for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        const QStringList words = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.size() >= 2 && (words[0] == QLatin1String("import") || words[0] == QLatin1String("depends")))
            uris << words[1];
        else if (!words.isEmpty() && words.last().endsWith(QLatin1String(".qml")))
            uris << importsOf(folder + QLatin1Char('/') + words.last());
    }
    return uris;
}

// Every module that `files` import, directly or through installed modules, that `paths` do not
// hold, as "module (imported by file or module)".
QStringList missingModules(const QStringList& files, const QStringList& paths) {
    std::deque<std::pair<QString, QString>> queue;  // module, who imports it
    for (const QString& file : files)
        for (const QString& uri : importsOf(file)) queue.emplace_back(uri, QFileInfo(file).fileName());
    QSet<QString> seen;
    QStringList missing;
    while (!queue.empty()) {
        const auto [uri, by] = queue.front();
        queue.pop_front();
        if (seen.contains(uri)) continue;
        seen.insert(uri);
        const QString folder = moduleFolder(uri, paths);
        if (folder.isEmpty()) {
            missing << QStringLiteral("%1 (imported by %2)").arg(uri, by);
            continue;
        }
        for (const QString& need : needsOf(folder)) queue.emplace_back(need, uri);
    }
    return missing;
}

QStringList applicationQml() {
    QStringList files;
    for (QDirIterator it(QStringLiteral(TESSARY_SOURCE_DIR "/src"), {QStringLiteral("*.qml")}, QDir::Files,
                         QDirIterator::Subdirectories);
         it.hasNext();)
        files << it.next();
    return files;
}

// Where the application's engine looks: Qt's own folders and the application's modules.
QStringList enginePaths() {
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    return engine.importPathList();
}

TEST(QmlImportsTest, EveryModuleTheApplicationsQmlNeedsIsInstalled) {
    const QStringList files = applicationQml();
    ASSERT_GT(files.size(), 50) << "the application's QML was not found";
    const QStringList missing = missingModules(files, enginePaths());
    EXPECT_TRUE(missing.isEmpty()) << "not installed: " << missing.join(QStringLiteral(", ")).toStdString()
                                   << "; scripts/setup-deps.sh installs the application's modules";
}

// The check finds what a system without the controls' helper module lacks.
TEST(QmlImportsTest, AModuleMissingBeneathAQtModuleIsFound) {
    QTemporaryDir dir;
    const QString system = QLibraryInfo::path(QLibraryInfo::QmlImportsPath);
    ASSERT_TRUE(test::mirrorQmlModules(system, dir.path(), QStringLiteral("QtQuick/Controls/impl")));
    QStringList paths;
    for (const QString& p : enginePaths()) paths << (QDir(p) == QDir(system) ? dir.path() : p);
    const QStringList missing = missingModules(applicationQml(), paths);
    ASSERT_EQ(missing.size(), 1) << missing.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(missing.front().startsWith(QStringLiteral("QtQuick.Controls.impl (imported by QtQuick.Controls)")))
        << missing.front().toStdString();
}

}  // namespace
}  // namespace tessary

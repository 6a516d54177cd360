/*
 * Finds the user guide's start page among three candidate folders relative to the program and
 * hands it to a browser. GuidePlaces builds the candidates, FindGuide picks the first that exists,
 * and OpenGuide reports either the places it searched or the page that could not be opened.
 */
#include "guide.h"
#include "platform/forms/messages.h"
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

namespace vestra {

QString InstalledGuideFolderName()
{
    return QStringLiteral("衡衣服装鞋业进销存管理软件操作手册");
}

QStringList GuidePlaces(const QString &programFolder)
{
    const QDir program(programFolder);
    QStringList places;
    // cleanPath resolves the "..": a program folder /usr/bin gives
    // /usr/share/vestra/guide/index.html.
    for (const QString &folder : {InstalledGuideFolderName(), QStringLiteral("../share/vestra/guide"), QStringLiteral("guide")})
        places.append(QDir::cleanPath(program.filePath(folder + QStringLiteral("/index.html"))));
    return places;
}

QString FindGuide(const QString &programFolder)
{
    for (const QString &page : GuidePlaces(programFolder))
        if (QFileInfo(page).isFile())
            return page;
    return {};
}

bool OpenGuide(const QString &programFolder)
{
    const QString page = FindGuide(programFolder);
    // With no page found, the message lists every searched path, one per line.
    if (page.isEmpty()) {
        forms::ShowInfo(QStringLiteral("没有找到操作手册。软件在以下位置查找过：\n%1\n请重新安装软件。")
                            .arg(GuidePlaces(programFolder).join(QLatin1Char('\n'))));
        return false;
    }
    const QUrl url = QUrl::fromLocalFile(page);
    // The OpenGuidePage hook replaces the desktop call when it is set; its boolean result decides
    // the message and the return value.
    const bool opened = OpenGuidePage ? OpenGuidePage(url) : QDesktopServices::openUrl(url);
    if (!opened)
        forms::ShowInfo(QStringLiteral("操作手册无法打开：没有可以显示网页的浏览器。\n操作手册在：%1").arg(page));
    return opened;
}

bool OpenGuide()
{
    return OpenGuide(QCoreApplication::applicationDirPath());
}

} // namespace vestra

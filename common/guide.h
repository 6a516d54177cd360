#pragma once
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

namespace vestra {

// The folder the setup file installs the user guide in, beside the program.
QString InstalledGuideFolderName(); // 衡衣服装鞋业进销存管理软件操作手册

// The guide's start pages a program in this folder looks at, in order: where
// the setup file installs it, where the Debian package installs it
// (../share/vestra/guide from /usr/bin), then a guide folder beside the
// program (a build folder).
QStringList GuidePlaces(const QString &programFolder);

// The first of those pages that exists, or empty.
QString FindGuide(const QString &programFolder);

// 帮助主题: opens the guide in the desktop's browser; when there is none,
// says where it looked. True when a page was handed to the browser.
bool OpenGuide(const QString &programFolder);
bool OpenGuide();

// Hands the page to the desktop (QDesktopServices::openUrl by default).
// Tests replace it.
inline std::function<bool(const QUrl &page)> OpenGuidePage;

} // namespace vestra

// What the practice-software tests share: the worked request and a folder of a short name.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QString>

namespace dormelo::test {

// The worked request (ISO 8859-1): Müller, Anna, born 14.03.1961, number 4711.
inline const QByteArray
    gdtRequest("01380006302\r\n014810000168\r\n0178315SCHLAFTB\r\n0178316PRAX_EDV\r\n01092063\r\n"
               "014921802.10\r\n01330004711\r\n0153101M\xFCller\r\n0133102Anna\r\n017310314031961\r\n"
               "01031102\r\n0158402ALLG00\r\n");

// A template for a folder of a short name: the result record gives the spreadsheet's whole path
// 60 bytes.
inline QString shortFolder() {
#ifdef Q_OS_WIN
    return QDir::rootPath() + QStringLiteral("gdtXXXXXX");
#else
    return QStringLiteral("/tmp/gdtXXXXXX");
#endif
}

} // namespace dormelo::test

// Writes entries "k<i>" = "value <i>" from a first index on, one write at a time, and prints each
// index once its write has returned; the kill test trusts every printed index to be in the file.
#include "platform/inifile.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3)
        return 2;
    IniFile file(args[1]);
    for (int i = args[2].toInt();; ++i) {
        const QString section = QStringLiteral("S%1").arg(i % 3);
        file.writeString(section, QStringLiteral("k%1").arg(i), QStringLiteral("value %1").arg(i));
        std::printf("%d\n", i);
        std::fflush(stdout);
    }
}

#include <QCoreApplication>

// Until the main window exists the player starts, says what it is and ends cleanly.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Lurimo"));
    return 0;
}

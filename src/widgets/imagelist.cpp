#include "imagelist.h"

#include <QFile>

QString ImageList::path(int index)
{
    return QStringLiteral(":/icons/%1.png").arg(index, 2, 10, QLatin1Char('0'));
}

QIcon ImageList::icon(int index)
{
    initImageResources();
    const QString file = path(index);
    // QIcon of a missing file is not null and would paint nothing anyway; an explicitly empty icon
    // also keeps menus from reserving room for it.
    return QFile::exists(file) ? QIcon(file) : QIcon();
}

// Outside any namespace: the macro declares the resource's initialiser.
static void initImagesOnce() { Q_INIT_RESOURCE(images); }

void initImageResources()
{
    static const bool done = (initImagesOnce(), true);
    Q_UNUSED(done);
}

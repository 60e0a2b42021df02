#include "library/namefrompath.h"

#include <QStorageInfo>

std::optional<QString> MountedVolumeLabel(const QString& root)
{
    const QStorageInfo storage(root);
    if (!storage.isValid() || storage.rootPath() != root)
        return std::nullopt;
    return storage.name();
}

QString NameFromPath(const QString& path) { return NameFromPath(path, MountedVolumeLabel); }

QString NameFromPath(const QString& path, const VolumeLabelLookup& volumeLabel)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0 || slash + 1 < path.size())
        return path.mid(slash + 1);

    // Only a trailing "/" is left: the path names a folder, and for the root of a mounted volume
    // its label says more than the path does.
    const QString root = path.size() > 1 ? path.chopped(1) : path;
    const std::optional<QString> label = volumeLabel(root);
    return label && !label->isEmpty() ? *label : path;
}

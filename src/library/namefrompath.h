#pragma once

#include <QString>

#include <functional>
#include <optional>

// The label of the volume mounted at root (a path without a trailing "/", or "/" itself), empty
// when the volume has none; std::nullopt when root is not where a volume is mounted.
using VolumeLabelLookup = std::function<std::optional<QString>(const QString& root)>;

// The mounted volumes as QStorageInfo sees them.
std::optional<QString> MountedVolumeLabel(const QString& root);

// The playlist name that a folder or file path gives: the part after the last "/"
// ("/music/Pop" gives "Pop", "/music/Pop/a.mp3" gives "a.mp3"). A path ending in "/" gives the
// label of the volume when it is a mount root, and the path itself otherwise or when the label is
// empty, so that a name is never empty.
QString NameFromPath(const QString& path);
QString NameFromPath(const QString& path, const VolumeLabelLookup& volumeLabel);

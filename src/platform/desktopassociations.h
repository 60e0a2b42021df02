#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <stdexcept>

// Raised when a file of the associations cannot be written. The message is the one the error box
// shows: "Failed to create key <full path>" for a file that did not exist yet (or whose folder
// could not be made), "Failed to set data for '<full path>'" for an existing file that refused
// the new content.
class AssociationError : public std::runtime_error {
public:
    enum class Failure { CreateKey, SetData };

    AssociationError(Failure failure, const QString& path);
    Failure failure() const { return m_failure; }
    const QString& path() const { return m_path; }

private:
    Failure m_failure;
    QString m_path;
};

// Where the associations are kept and which program they start: values, so that tests can point
// them at temporary folders.
struct AssociationPlaces {
    QString dataHome; // $XDG_DATA_HOME: the desktop entries go to its "applications" folder
    QString configHome; // $XDG_CONFIG_HOME: holds mimeapps.list
    QString executablePath; // the running player

    // The user's folders by the XDG rules (an unset, empty or relative variable means the default
    // below $HOME) and this process's executable. Needs the QCoreApplication.
    static AssociationPlaces fromEnvironment();
};

// One row of the association check list.
struct AssociationRow {
    QString extension; // with its dot, as the list shows it
    QString description; // the desktop entry's name
    QString iconFile; // below the executable's folder
};

inline constexpr int kAssociationRowCount = 4;

// MP3, WMA, APE and FLAC in the check list's order. FLAC files show the MP3 icon.
const std::array<AssociationRow, kAssociationRowCount>& associationRows();

// Makes the player the desktop's program for its audio types. A type is registered with a desktop
// entry of the player's own ("lurimo-mp3.desktop") that lists the type's MIME types, plus the
// default-application lines of those types in the user's mimeapps.list. The files are the only
// record: nothing is held between calls. Every write replaces its file atomically and a write
// that would change nothing is skipped, so repeating a call leaves the same files.
//
// GUI thread only.
class DesktopAssociations {
public:
    // The real places of this user and process.
    DesktopAssociations();
    explicit DesktopAssociations(AssociationPlaces places);

    const AssociationPlaces& places() const { return m_places; }
    QString applicationsFolder() const;
    QString mimeAppsListPath() const;

    // The name of the player's entry for an extension, dots and letter case aside ("..MP3" gives
    // "lurimo-mp3.desktop"); empty when nothing but dots is left or the remainder holds anything
    // but letters, digits, "-", "_" and "+", which keeps every entry inside the folder.
    static QString entryName(const QString& extension);
    // Canonical names and aliases, because desktops look a file up under either. Types outside
    // the check list come from the MIME database.
    static QStringList mimeTypes(const QString& extension);

    // Whether the player's entry for the row's type exists and can be read. The default lines
    // are not looked at: a type that another program has taken back still shows as the player's.
    bool ClassKeyExists(int row) const;

    // Writes the entry (name = description, icon = iconPath when not empty, started as
    // executablePath with the file as its one argument), then makes it the default of each MIME
    // type, replacing whatever program was the default. Writes nothing when the extension is
    // empty or unusable or executablePath is empty. Raises AssociationError when a file cannot be
    // written, and also when executablePath holds a control character: no quoting makes a line
    // break in a command safe for every reader of the entry.
    void AssocFileType(const QString& extension, const QString& description,
        const QString& iconPath, const QString& executablePath);

    // Takes the player's entry out of the type's default lines, leaving other programs' defaults
    // alone, then deletes the entry. A deletion that fails is ignored. When mimeapps.list cannot
    // be read, or refuses the lines' removal, nothing is released: AssociationError is raised
    // with the entry left in place.
    void UnAssocFileType(const QString& extension);

    // The OK step of the options dialog: rows 0 to 3 in order, each registered when checked and
    // released otherwise, with the icon below the executable's folder; then notifyShell(). An
    // AssociationError stops it there: later rows are left as they were and no notification runs.
    void applyCheckList(const std::array<bool, kAssociationRowCount>& checked);

    // Rebuilds the MIME cache of the applications folder with update-desktop-database when it is
    // installed, so that menus and file managers see the change at once. A failure is ignored:
    // desktops that read mimeapps.list directly do not need the cache.
    void notifyShell() const;

private:
    QString entryPath(const QString& extension) const;

    AssociationPlaces m_places;
};

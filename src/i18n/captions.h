#pragma once

#include "i18n/languagetexts.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

// Which window a caption belongs to. The options dialog also renames two items of the main
// window's playlist menu, so its table names objects that live outside the dialog.
enum class CaptionWindow { Own, MainWindow };

// One row of a caption table: the texts of keys (joined with "/" when there are several) followed
// by suffix become the caption of every object named in objectNames.
struct CaptionRow {
    QStringList keys; // looked up exactly as written, blanks included
    QStringList objectNames;
    QString suffix;
    CaptionWindow window = CaptionWindow::Own;
};

using CaptionTable = QList<CaptionRow>;
// Object name and the caption it gets, in the order the table sets them.
using Captions = QList<std::pair<QString, QString>>;

// The 30 rows that caption the 36 items of the main window's popup menus, in the order they are
// set.
const CaptionTable& mainWindowCaptionTable();
// The 9 captions of the options dialog, in the order they are set.
const CaptionTable& optionsDialogCaptionTable();

// The captions of table's rows that belong to window, read from the language file of code. The file
// is read once for the whole table. A missing file, a missing key or a code without a file leaves
// the key's text empty; the separator and the suffix are still added, so the show/hide item reads
// "/" then.
Captions captionTexts(
    const CaptionTable& table, const LanguageTexts& texts, quint8 code, CaptionWindow window);

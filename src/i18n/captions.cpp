/*
 * Builds two caption tables that map language-file keys to object names, and turns one table into
 * (object name, caption) pairs for one window. Each table is a function-local static, built on the
 * first call and shared by reference after that. captionTexts opens the language file once, skips
 * rows that belong to the other window, joins each row's key texts with "/", adds the suffix, and
 * gives the result to every object the row names.
 */
#include "captions.h"

#include "platform/inifile.h"

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Blank, right arrow, blank: the labels of the colour rows point at their colour panels.
const QString kArrow = u" \u2192 "_s;

// A row with a single key and no suffix that captions objects of the table's own window.
CaptionRow row(const QString& key, QStringList objectNames)
{
    return { { key }, std::move(objectNames), QString(), CaptionWindow::Own };
}

} // namespace

const CaptionTable& mainWindowCaptionTable()
{
    // DELETE and CLEAR each appear twice here, captioning different objects: Delete1 and
    // MenuItem1, Clear1 and MenuItem2. The SHOW/HIDE row has two keys, so its caption is both
    // texts joined with "/".
    static const CaptionTable table {
        row(u"PLAY"_s, { u"PlayM1"_s }),
        row(u"DELETE"_s, { u"Delete1"_s }),
        row(u"CLEAR"_s, { u"Clear1"_s }),
        row(u"REPLAYONE"_s, { u"REPLAYONE"_s, u"REPLAYONE2"_s }),
        // The trailing blank is how the key has always been looked up; the lookup ignores blanks
        // around keys, so the files write it without.
        row(u"REPLAYALL "_s, { u"REPLAYALL"_s, u"REPLAYALL2"_s }),
        row(u"RandompLay"_s, { u"RandompLay"_s, u"RandompLay2"_s }),
        row(u"EQUALIZE"_s, { u"Equalizer1"_s }),
        row(u"EXIT"_s, { u"Exit1"_s }),
        row(u"ABOUT"_s, { u"About1"_s }),
        { { u"SHOW"_s, u"HIDE"_s }, { u"HideOrShow1"_s }, QString(), CaptionWindow::Own },
        row(u"OPTIONS"_s, { u"OPTIONS1"_s }),
        row(u"NEWLIST"_s, { u"NewList"_s, u"NewList1"_s }),
        row(u"ADDFILE"_s, { u"AddFile"_s, u"AddFile2"_s }),
        row(u"ADDFOLDER"_s, { u"AddFolder1"_s, u"AddFolder2"_s }),
        row(u"VISUALYZATION"_s, { u"Visualyzation1"_s }),
        row(u"CIRCLE"_s, { u"Circle1"_s }),
        row(u"OSCILLOSCOPE"_s, { u"Oscilloscope1"_s }),
        row(u"SPECTRUM"_s, { u"Spectrum1"_s }),
        row(u"DRAWMODE"_s, { u"Drawmode1"_s }),
        row(u"LINE"_s, { u"Line1"_s }),
        row(u"SOLID"_s, { u"Solid1"_s }),
        row(u"PIXEL"_s, { u"Pixel1"_s }),
        row(u"BACLCOLOR"_s, { u"Baclcolor1"_s }),
        row(u"PENCOLOR"_s, { u"Pencolor1"_s }),
        row(u"Peackcolor"_s, { u"Peackcolor1"_s }),
        row(u"Background_Image"_s, { u"Background1"_s }),
        row(u"AMFILE"_s, { u"AddMFile1"_s }),
        row(u"ShowallMusic"_s, { u"ShowallMusic1"_s }),
        row(u"DELETE"_s, { u"MenuItem1"_s }),
        row(u"CLEAR"_s, { u"MenuItem2"_s }),
    };
    return table;
}

const CaptionTable& optionsDialogCaptionTable()
{
    // The DELETE and CLEAR rows belong to the main window. A call for CaptionWindow::Own gets 7
    // rows from this table, and a call for MainWindow gets only MenuItem1 and MenuItem2.
    static const CaptionTable table {
        { { u"Background_COLOR"_s }, { u"ColorLab"_s }, kArrow, CaptionWindow::Own },
        { { u"Border_Color"_s }, { u"ColorFix"_s }, kArrow, CaptionWindow::Own },
        // The files carry these labels' arrows themselves, so nothing is added.
        row(u"LG"_s, { u"LANLEB"_s }),
        row(u"Association"_s, { u"AssociationLeb"_s }),
        row(u"EQUALIZE"_s, { u"chkEqualizer"_s }),
        { { u"DELETE"_s }, { u"MenuItem1"_s }, QString(), CaptionWindow::MainWindow },
        { { u"CLEAR"_s }, { u"MenuItem2"_s }, QString(), CaptionWindow::MainWindow },
        row(u"OK"_s, { u"OkBtn"_s }),
        row(u"Select_background_color"_s, { u"Item_SelectColor"_s }),
    };
    return table;
}

Captions captionTexts(
    const CaptionTable& table, const LanguageTexts& texts, quint8 code, CaptionWindow window)
{
    // One profile object for the whole table: the file is parsed once, not once per key.
    const QString path = texts.languageFile(code);
    // Left empty for a code without a file, so no IniFile is opened and every key reads as an
    // empty string.
    std::optional<IniFile> file;
    if (!path.isEmpty())
        file.emplace(path);
    const QString section = u"Language"_s;

    Captions captions;
    for (const CaptionRow& row : table) {
        if (row.window != window)
            continue;
        QStringList parts;
        // Each key gets a part even without a file, so the join still places its separators: two
        // empty parts give "/".
        for (const QString& key : row.keys)
            parts << (file ? file->readString(section, key, QString()) : QString());
        // Example: keys SHOW and HIDE with the texts "Show" and "Hide" give "Show/Hide". A single
        // key with the suffix kArrow gives its text followed by " → ".
        const QString caption = parts.join(u'/') + row.suffix;
        // The same caption goes to each named object in row order, so the REPLAYONE row yields two
        // pairs.
        for (const QString& name : row.objectNames)
            captions.append({ name, caption });
    }
    return captions;
}

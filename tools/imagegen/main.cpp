// Draws every picture of the player and writes it into the source tree:
//   imagegen REPOSITORY_ROOT [--sheet FILE]
// --sheet also renders all pictures onto one contact sheet for review. Exits non-zero when a
// file cannot be written or does not read back as drawn.

#include "backgrounds.h"
#include "contactsheet.h"
#include "imagestore.h"
#include "pictures.h"
#include "toolicons.h"

#include <QCommandLineParser>
#include <QGuiApplication>

#include <cstdio>

namespace {

void writeToolIcons(ImageStore& store)
{
    for (const ToolIcon& icon : toolIcons()) {
        const QString base = QStringLiteral("src/widgets/images/icons/%1")
                                 .arg(icon.index, 2, 10, QLatin1Char('0'));
        store.savePng(base + QStringLiteral(".png"), renderGlyph(icon.draw, 1));
        // Qt picks the @2x file on high-density screens for the same resource name.
        store.savePng(base + QStringLiteral("@2x.png"), renderGlyph(icon.draw, 2));
    }
}

void writeTitleButtons(ImageStore& store)
{
    // The name is the file stem: close gives title/close.png and title/close-hover.png.
    const struct {
        TitleButton button;
        const char* name;
    } buttons[] = {
        { TitleButton::Hide, "hide" },
        { TitleButton::Minimize, "minimize" },
        { TitleButton::Close, "close" },
    };
    for (const auto& entry : buttons) {
        const QString base
            = QStringLiteral("src/widgets/images/title/") + QLatin1String(entry.name);
        store.savePng(base + QStringLiteral(".png"), titleButton(entry.button, false));
        store.savePng(base + QStringLiteral("-hover.png"), titleButton(entry.button, true));
    }
}

void writeApplicationIcons(ImageStore& store)
{
    // Seven sizes; appIcon draws 16 and 24 with the small note-only layout and the rest with the
    // large one.
    for (int size : { 16, 24, 32, 48, 64, 128, 256 })
        store.savePng(
            QStringLiteral("src/widgets/images/app/lurimo-%1.png").arg(size), appIcon(size));
}

void writeResourcePictures(ImageStore& store)
{
    writeToolIcons(store);
    writeTitleButtons(store);
    writeApplicationIcons(store);
    store.savePng(QStringLiteral("src/widgets/images/cursor/down.png"), downCursor());
    store.savePng(QStringLiteral("src/widgets/images/flags/cn.png"), chinaFlag());
    store.savePng(QStringLiteral("src/widgets/images/flags/us.png"), unitedStatesFlag());
    // Runs last because saveQrc lists only files already stored under the folder; anything saved
    // after it would be left out of images.qrc.
    store.saveQrc(QStringLiteral("src/widgets/images"), QStringLiteral("images.qrc"));
}

void writeDataPictures(ImageStore& store)
{
    const QString icons = QStringLiteral("data/Images/Icons/");
    // Entries in ascending size, largest last, as saveIco expects.
    store.saveIco(icons + QStringLiteral("Music.ico"), { musicRowIcon(16), musicRowIcon(32) });
    const struct {
        const char* file;
        const char* label;
        QColor band;
    } types[] = {
        { "mp3.ico", "MP3", QColor(0, 128, 255) },
        { "wma.ico", "WMA", QColor(232, 120, 20) },
        { "ape.ico", "APE", QColor(20, 160, 120) },
    };
    // Three sizes per type; fileTypeIcon prints the label only at 32 and 48, so the 16-pixel entry
    // shows the band alone.
    for (const auto& type : types) {
        const QString label = QLatin1String(type.label);
        store.saveIco(icons + QLatin1String(type.file),
            { fileTypeIcon(label, type.band, 16), fileTypeIcon(label, type.band, 32),
                fileTypeIcon(label, type.band, 48) });
    }
    store.savePng(icons + QStringLiteral("lurimo.png"), appIcon(128));

    // saveBmp drops any alpha before encoding, so both BMPs hold opaque pixels.
    store.saveBmp(QStringLiteral("data/Images/Background.bmp"), visualizationBackground());
    store.savePng(QStringLiteral("data/Images/Background/Waves.png"), wavesPicture());
    // Quality 92 out of 100; as a lossy file it is checked on read-back only for its size.
    store.saveJpeg(QStringLiteral("data/Images/Background/Aurora.jpg"), auroraPicture(), 92);
    store.saveBmp(QStringLiteral("data/Images/Background/Dusk.bmp"), duskPicture());
}

// Flattens the stored files, so each .ico entry becomes its own panel on the sheet.
QList<QImage> everyImage(const ImageStore& store)
{
    QList<QImage> images;
    for (const StoredFile& file : store.files())
        images.append(file.images);
    return images;
}

}

int main(int argc, char* argv[])
{
    // QIcon needs a GUI application, never a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);

    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("root"), QStringLiteral("Repository root."));
    const QCommandLineOption sheetOption(QStringLiteral("sheet"),
        QStringLiteral("Also write a contact sheet of every picture to <file>."),
        QStringLiteral("file"));
    parser.addOption(sheetOption);
    parser.process(application);
    // Exactly one root is required; showHelp prints the usage and exits with code 2.
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(2);

    // Every stored path is resolved relative to this root.
    ImageStore store(parser.positionalArguments().first());
    writeResourcePictures(store);
    writeDataPictures(store);

    // The sheet is built from the images already stored, before verification; if it cannot be
    // saved the tool exits at once with 1 and skips verification. QImage::save picks the format
    // from the file's extension.
    if (parser.isSet(sheetOption)
        && !contactSheet(everyImage(store)).save(parser.value(sheetOption))) {
        std::fprintf(stderr, "imagegen: cannot write the contact sheet\n");
        return 1;
    }
    // Verification runs even after write errors, so every mismatch is reported; exit code 0 needs
    // both no write or encode errors and a full match.
    const bool verified = store.verify();
    // Counts stored files, so each .ico counts once and the .qrc, which is not recorded, not at
    // all.
    std::printf("imagegen: %lld files\n", static_cast<long long>(store.files().size()));
    return store.ok() && verified ? 0 : 1;
}

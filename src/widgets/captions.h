#pragma once

#include "i18n/captions.h"

class QObject;

// Sets each named object under root (root included, at any depth, menus owned by its widgets too)
// to its caption: a QAction's text (a submenu's item is its menu action), a QMenu's title, a group
// box's title, or the text of a label, a button or any object with a writable "text" property.
// Every object carrying the name is captioned; names with no object are skipped, as menus built
// later are captioned when they exist. GUI thread only.
void applyCaptions(QObject* root, const Captions& captions);

// The main window's menu items from the language file of code. Setting them again is harmless, so
// the window calls it once more after building a menu that did not exist yet (the tray menu).
void SetForm1Lag(QObject* mainWindowRoot, const LanguageTexts& texts, quint8 code);

// The options dialog's captions from the language file of code, plus the two items of the main
// window's playlist menu that the dialog renames. Those are searched under mainWindowRoot, or when
// it is null under the dialog's topmost owner (the dialog is owned by the main window).
void SetDlgLag(QObject* dialogRoot, const LanguageTexts& texts, quint8 code,
    QObject* mainWindowRoot = nullptr);

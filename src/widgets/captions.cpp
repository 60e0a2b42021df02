/*
 * Writes translated captions onto Qt objects found by object name under a root. applyCaptions
 * indexes the whole object tree by name in one pass, then hands each caption to setCaption, which
 * picks the setter from the object's type. SetForm1Lag and SetDlgLag build the caption list from a
 * table, the language texts and the language code before applying it. SetDlgLag applies one table
 * twice: the dialog's own entries under the dialog, and the main window's entries under a second
 * root.
 */
#include "captions.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QMetaProperty>

namespace {

void setCaption(QObject* object, const QString& caption)
{
    // The casts are tried in this order and the first match decides which setter receives the
    // caption.
    if (auto* action = qobject_cast<QAction*>(object)) {
        action->setText(caption);
    } else if (auto* menu = qobject_cast<QMenu*>(object)) {
        menu->setTitle(caption);
    } else if (auto* label = qobject_cast<QLabel*>(object)) {
        label->setText(caption);
    } else if (auto* button = qobject_cast<QAbstractButton*>(object)) {
        button->setText(caption);
    } else if (auto* box = qobject_cast<QGroupBox*>(object)) {
        box->setTitle(caption);
    } else {
        // Custom controls (a gradient button, say) publish their caption as "text".
        const QMetaObject* meta = object->metaObject();
        // A control with no "text" property, or a read-only one, is left unchanged and no error is
        // raised.
        const int index = meta->indexOfProperty("text");
        if (index >= 0 && meta->property(index).isWritable())
            meta->property(index).write(object, caption);
    }
}

QObject* topmostOwner(QObject* object)
{
    // Climbs parent links until an object with no parent; a null object gives back null.
    while (object && object->parent())
        object = object->parent();
    return object;
}

} // namespace

void applyCaptions(QObject* root, const Captions& captions)
{
    // A null root or an empty caption list changes nothing.
    if (!root || captions.isEmpty())
        return;
    // One walk over the tree instead of one per name: the main window holds some hundred objects
    // and a table names dozens of them.
    QMultiHash<QString, QObject*> byName;
    const auto add = [&byName](QObject* object) {
        // Unnamed objects cannot be looked up by name, so they stay out of the index.
        if (!object->objectName().isEmpty())
            byName.insert(object->objectName(), object);
    };
    add(root);
    for (QObject* object : root->findChildren<QObject*>())
        add(object);
    for (const auto& [name, caption] : captions) {
        // values() returns every object sharing the name, so duplicates are all captioned; a name
        // absent from the hash gives an empty list and is skipped.
        for (QObject* object : byName.values(name))
            setCaption(object, caption);
    }
}

void SetForm1Lag(QObject* mainWindowRoot, const LanguageTexts& texts, quint8 code)
{
    applyCaptions(
        mainWindowRoot, captionTexts(mainWindowCaptionTable(), texts, code, CaptionWindow::Own));
}

void SetDlgLag(
    QObject* dialogRoot, const LanguageTexts& texts, quint8 code, QObject* mainWindowRoot)
{
    const CaptionTable& table = optionsDialogCaptionTable();
    applyCaptions(dialogRoot, captionTexts(table, texts, code, CaptionWindow::Own));
    // The MainWindow entries name objects outside the dialog's tree, so they need a root of their
    // own.
    applyCaptions(mainWindowRoot ? mainWindowRoot : topmostOwner(dialogRoot),
        captionTexts(table, texts, code, CaptionWindow::MainWindow));
}

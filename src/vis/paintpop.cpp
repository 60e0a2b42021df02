/*
 * Builds the panel's right-click menu: two submenus of three mode items each, then three colour
 * items and a picture item, each action given its object name so a lookup by name finds it. The
 * mode items are kept as members and grouped into fixed triples by markVisMode and markDrawMode,
 * which pass them to mark. The check-mark icon is loaded once in the constructor and reused for
 * every mark.
 */
#include "paintpop.h"

#include "widgets/imagelist.h"

using namespace Qt::StringLiterals;

namespace {

QAction* addItem(QMenu* menu, const QString& name, const QString& caption, const QIcon& icon = {})
{
    QAction* action = menu->addAction(icon, caption);
    action->setObjectName(name);
    return action;
}

// The submenu's object name is the item's name plus "Menu", so for "Drawmode1" the action and its
// "Drawmode1Menu" submenu stay distinct by name; the outer menu is the submenu's parent.
QAction* addSubmenu(QMenu* menu, const QString& name, const QString& caption, const QIcon& icon)
{
    auto* submenu = new QMenu(caption, menu);
    submenu->setObjectName(name + u"Menu"_s);
    submenu->setIcon(icon);
    QAction* action = menu->addMenu(submenu);
    action->setObjectName(name);
    return action;
}

} // namespace

PaintPop::PaintPop(QWidget* parent)
    : QMenu(parent)
    , m_checkMark(ImageList::icon(ImageList::kCheckMark))
{
    setObjectName(u"PaintPop"_s);

    m_visualization = addSubmenu(
        this, u"Visualyzation1"_s, u"视觉"_s, ImageList::icon(ImageList::kVisualization));
    QMenu* modes = m_visualization->menu();
    m_circle = addItem(modes, u"Circle1"_s, u" 圆"_s);
    m_oscilloscope = addItem(modes, u"Oscilloscope1"_s, u"示波器"_s);
    m_spectrum = addItem(modes, u"Spectrum1"_s, u"光谱"_s);

    m_drawMode
        = addSubmenu(this, u"Drawmode1"_s, u"绘图模式"_s, ImageList::icon(ImageList::kDrawMode));
    QMenu* drawModes = m_drawMode->menu();
    m_line = addItem(drawModes, u"Line1"_s, u"线"_s);
    m_solid = addItem(drawModes, u"Solid1"_s, u"固体"_s);
    m_pixel = addItem(drawModes, u"Pixel1"_s, u"像素"_s);

    const QIcon colour = ImageList::icon(ImageList::kColour);
    m_backColor = addItem(this, u"Baclcolor1"_s, u"背景色"_s, colour);
    m_penColor = addItem(this, u"Pencolor1"_s, u"画刷色"_s, colour);
    m_peakColor = addItem(this, u"Peackcolor1"_s, u"顶峰色"_s, colour);
    m_backgroundPicture
        = addItem(this, u"Background1"_s, u"背景图片"_s, ImageList::icon(ImageList::kPicture));
}

void PaintPop::markVisMode(int mode) { mark({ m_circle, m_oscilloscope, m_spectrum }, mode); }

void PaintPop::markDrawMode(int drawMode) { mark({ m_line, m_solid, m_pixel }, drawMode); }

// Position in the array is the mode number: item i gets the check mark when i equals chosen and an
// empty icon otherwise, so chosen 1 marks the second item and clears the others.
void PaintPop::mark(const std::array<QAction*, 3>& items, int chosen)
{
    for (std::size_t i = 0; i < items.size(); ++i)
        items[i]->setIcon(static_cast<int>(i) == chosen ? m_checkMark : QIcon());
}

/*
 * Wraps the toolkit's modal colour picker, remembering the last confirmed colour between showings
 * and returning the result as 0x00BBGGRR.
 */
#include "colordialog.h"

#include "widgets/bgrcolor.h"

#include <QColorDialog>

std::optional<int> ColorDialog::execute(QWidget* parent)
{
    QColorDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("ColorDialog"));
    if (m_last)
        dialog.setCurrentColor(*m_last);
    if (dialog.exec() != QDialog::Accepted) {
        m_last.reset();
        return std::nullopt;
    }
    const QColor picked = dialog.selectedColor();
    m_last = picked;
    return bgrFromColor(picked);
}

#pragma once

#include "options/mdform.h"
#include "platform/desktopassociations.h"

// The options dialog's check list over the desktop's registry of file handlers: the player's own
// desktop entries and the default-application lines of mimeapps.list. GUI thread only.
class DesktopFileAssociations : public FileAssociations {
public:
    bool isAssociated(int row) const override { return m_layer.ClassKeyExists(row); }
    void apply(const std::array<bool, kRowCount>& checked) override
    {
        m_layer.applyCheckList(checked);
    }

private:
    DesktopAssociations m_layer;
};

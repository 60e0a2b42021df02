#pragma once

#include <QString>

// The rows the transport plays, as the file pane holds them: the transport reaches them only
// through this, so that it knows nothing of the pane. A row's index is its position in the pane.
// GUI thread only.
class PlayRows {
public:
    virtual int rowCount() const = 0;
    // The full path the row stores, as stored (untrimmed); empty for an index out of range.
    virtual QString rowPath(int row) const = 0;
    // The selected row, -1 when none is selected.
    virtual int selectedRow() const = 0;

protected:
    ~PlayRows() = default;
};

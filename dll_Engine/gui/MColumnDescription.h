#pragma once

namespace MsGUI {

// One list box column of a description ("COLUMNS"): its width in percent
// of the list's inner width, whether it shows, the header's and the rows'
// alignments (TEXT_ALIGMENT values) and whether its values identify rows.
struct MColumnDescription {
    int Width = 0;
    int Visible = 0;
    int HeaderVAlign = 4;
    int HeaderHAlign = 1;
    int RowVAlign = 4;
    int RowHAlign = 0;
    int Key = 0;
};

} // namespace MsGUI

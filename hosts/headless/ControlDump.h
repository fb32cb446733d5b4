// The `dump` line: a dialog's control state as one line of JSON.
#pragma once

#include <string>

class CWnd;

// {"texts": {id: text}, "checked": [ids], "selected": {id: index}, "focus": id, "readout":
// [lines]}. Controls without an id (labels and frames that never change) are left out; the
// readout is the plot's, as shown (none when it shows none).
std::string DumpControls(const CWnd& dialog);

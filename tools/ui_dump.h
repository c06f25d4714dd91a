#pragma once
// The widget tree as `tbotool ui` prints it: one line per widget, depth first,
//   DEPTH KEYWORD ID "NAME" LEFT TOP RIGHT BOTTOM [hidden] [disabled] [state=N] [text="..."]
// KEYWORD is MAIN for the root, the template keyword of a control, or WIDGET; the text is the
// caption in UTF-8, with \n for a line feed and \" and \\ for quotes and backslashes.
#include <string>

class CWidgetObjet;

namespace tools {

std::string DumpWidgetTree(const CWidgetObjet *root);

} // namespace tools

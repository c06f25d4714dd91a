/*
 * Builds the listing of a widget tree in one string, walking it in pre-order. A widget adds its
 * own line before those of its children, and the depth grows by one per level, so line order and
 * depth together give the shape of the tree. A null root yields an empty string.
 */
#include "tools/ui_dump.h"

#include "framework/utf8.h"
#include "ui/switch.h"
#include "ui/widget.h"
#include "ui/widget_interface.h"

#include <cstdio>

namespace tools {

namespace {

// Working byte by byte does not harm UTF-8: the bytes of a multi-byte character are all 0x80 or
// above, so none of them can match a quote, backslash or line feed.
std::string Escaped(const std::string &text) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += "\\n";
        else if (c == '"' || c == '\\')
            out += std::string("\\") + c;
        else
            out += c;
    }
    return out;
}

void DumpOne(const CWidgetObjet *widget, int depth, std::string &out) {
    const int32_t element = TemplateElementOf(widget);
    const char *keyword = widget->IsRoot() ? "MAIN" : TemplateElementKeyword(element);
    const CWidgetRect r = widget->GetRect();
    char line[512];
    std::snprintf(line, sizeof line, "%d %s %d \"%s\" %d %d %d %d", depth, keyword ? keyword : "WIDGET",
                  widget->GetId(), Escaped(AnsiToUtf8(widget->GetName())).c_str(), r.left, r.top, r.right,
                  r.bottom);
    out += line;
    if (!widget->IsVisible())
        out += " hidden";
    if (!widget->IsEnabled())
        out += " disabled";
    if (const auto *s = dynamic_cast<const CWidgetCommutateur *>(widget))
        out += " state=" + std::to_string(s->GetState());
    if (widget->hasCaption)
        out += " text=\"" + Escaped(WideToUtf8(widget->GetCaption().Text())) + "\"";
    out += "\n";
    for (const CWidgetObjet *c = widget->FirstChild(); c; c = CWidgetObjet::NextSibling(c))
        DumpOne(c, depth + 1, out);
}

} // namespace

std::string DumpWidgetTree(const CWidgetObjet *root) {
    std::string out;
    if (root)
        DumpOne(root, 0, out);
    return out;
}

} // namespace tools

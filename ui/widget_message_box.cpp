#include "ui/widget_message_box.h"

#include "framework/utf8.h"
#include "host/message_box.h"
#include "ui/interfaces.h"

namespace {

struct Labels {
    int32_t first;
    int32_t second; // 0: one button
};

Labels LabelsOf(uint32_t kind) {
    if (kind & CWidgetMessageBox::kOneButtonOk)
        return {501, 0};
    if (kind & CWidgetMessageBox::kOneButtonCancel)
        return {502, 0};
    if (kind & CWidgetMessageBox::kButtons503And504)
        return {503, 504};
    if (kind & CWidgetMessageBox::kButtons501And502)
        return {501, 502};
    if (kind & CWidgetMessageBox::kButtons503And502)
        return {503, 502};
    return {-1, -1}; // the template's own two buttons
}

host::BoxIcon IconOf(uint32_t kind) {
    if (kind & CWidgetMessageBox::kIconInformation)
        return host::BoxIcon::Information;
    if (kind & CWidgetMessageBox::kIconQuestion)
        return host::BoxIcon::Question;
    if (kind & CWidgetMessageBox::kIconError)
        return host::BoxIcon::Error;
    if (kind & CWidgetMessageBox::kIconWarning)
        return host::BoxIcon::Warning;
    return host::BoxIcon::None;
}

} // namespace

CWidgetMessageBox::CWidgetMessageBox(const char *name, const char16_t *boxText, uint32_t boxKind)
    : templateName(name), text(boxText), kind(boxKind) {}

CWStr CWidgetMessageBox::FirstLabel() const {
    Labels labels = LabelsOf(kind);
    return labels.first > 0 ? GetInterfaceText(labels.first) : CWStr();
}

CWStr CWidgetMessageBox::SecondLabel() const {
    Labels labels = LabelsOf(kind);
    return labels.second > 0 ? GetInterfaceText(labels.second) : CWStr();
}

bool CWidgetMessageBox::RunModal() {
    bool oneButton = LabelsOf(kind).second == 0;
    int answer =
        host::ShowMessageBox("Tamber's Oath", WideToUtf8(text.Text()),
                             oneButton ? host::BoxButtons::Ok : host::BoxButtons::OkCancel, IconOf(kind));
    return answer == host::kBoxOk;
}
